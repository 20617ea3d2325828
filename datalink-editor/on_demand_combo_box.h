#pragma once
// An editable drop-down whose items are fetched when the user opens it, as the Windows dialog asks the server for
// its databases, and the network for its servers, only then.

#include <QComboBox>

#include <functional>

namespace datalinkeditor {

class OnDemandComboBox : public QComboBox {
 public:
  explicit OnDemandComboBox(QWidget* parent = nullptr);

  // Runs before the list opens; the list opens only when it returns true.
  void setFill(std::function<bool()> fill) { fill_ = std::move(fill); }

  void showPopup() override;

 private:
  std::function<bool()> fill_;
};

}  // namespace datalinkeditor
