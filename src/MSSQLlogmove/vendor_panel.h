#pragma once
// The vendor panel: the vendor's logo, its name and line of business, a link to its website and a QR code of it
// with a vertical caption. Nothing in it changes while the program runs.

#include <QFrame>
#include <QUrl>

class QLabel;

namespace ui {

class ClickLabel;
class Picture;

// The vendor's website, which the link of the vendor panel opens; chosen when the tool is built.
QUrl vendorWebsite();

// The panel and its five children at their design places; the window reaches them by their design names.
class VendorPanel : public QFrame {
 public:
  explicit VendorPanel(QWidget* parent);

  Picture* logo() const { return logo_; }
  ClickLabel* link() const { return link_; }
  QLabel* vendorName() const { return vendorName_; }
  Picture* qrCode() const { return qrCode_; }
  QLabel* qrCaption() const { return qrCaption_; }

 private:
  Picture* logo_;
  ClickLabel* link_;
  QLabel* vendorName_;
  Picture* qrCode_;
  QLabel* qrCaption_;
};

}  // namespace ui
