#pragma once
// The folder browser: a modal dialog titled "浏览文件夹" with the caller's instruction above a tree of the machine's
// folders, rooted at the top of the file system, no folder selected in advance, and OK available only while a
// folder is selected. It makes no folders and takes no typed path.

#include <QDialog>

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace platform {

class FolderDialog : public QDialog {
 public:
  // Centred on the screen of owner (the primary screen without one), modal over the whole application.
  FolderDialog(const QString& instruction, QWidget* owner);

  // The selected folder as a full path in the system's form, without a final separator except at the root; empty
  // while nothing is selected.
  QString selectedFolder() const;

 private:
  QFileSystemModel* model_;
  QTreeView* tree_;
  QPushButton* ok_;
};

}  // namespace platform
