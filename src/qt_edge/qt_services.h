#pragma once
// The services as the desktop provides them: Qt's dialogs, the data link editor installed beside the tool, and the
// desktop's handler for web addresses.

#include "platform/services.h"

#include <QString>

namespace platform {

class QtMessageBox : public MessageBox {
 public:
  explicit QtMessageBox(QString title) : title_(std::move(title)) {}
  void showMessage(const std::u16string& text) override;

 private:
  QString title_;
};

class QtErrorBox : public ErrorBox {
 public:
  explicit QtErrorBox(QString title) : title_(std::move(title)) {}
  void showError(const std::u16string& text) override;

 private:
  QString title_;
};

class QtFolderBrowser : public FolderBrowser {
 public:
  std::optional<std::u16string> chooseFolder(const std::u16string& caption) override;
};

class DetachedDataLinkEditor : public DataLinkEditor {
 public:
  void open(const std::u16string& file) override;
};

class DesktopWebBrowser : public WebBrowser {
 public:
  void openUrl(const std::u16string& address) override;
};

// The password dialog for a data link that names a login without a saved password; no value on cancel.
std::optional<QString> askPassword(const QString& title, const QString& login, const QString& server);

}  // namespace platform
