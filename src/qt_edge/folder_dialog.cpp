#include "qt_edge/folder_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

namespace platform {

FolderDialog::FolderDialog(const QString& instruction, QWidget* owner)
    : QDialog(owner), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)) {
  setWindowTitle(QStringLiteral("浏览文件夹"));
  setWindowModality(Qt::ApplicationModal);

  // Folders only, as the shell's browser shows them: no files, no hidden folders.
  model_->setFilter(QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
  model_->setReadOnly(true);
  model_->setRootPath(QDir::rootPath());
  tree_->setModel(model_);
  // The model's own top: the root "/" (the drives on Windows) is itself a folder one may choose.
  tree_->setRootIndex(QModelIndex());
  tree_->setHeaderHidden(true);
  for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->expand(model_->index(QDir::rootPath()));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  ok_->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ok_->setEnabled(!selectedFolder().isEmpty()); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(instruction, this));
  layout->addWidget(tree_, 1);
  layout->addWidget(buttons);

  resize(QSize(320, 400).expandedTo(minimumSizeHint()));
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) move(screen->availableGeometry().center() - rect().center());
}

QString FolderDialog::selectedFolder() const {
  const QModelIndexList selected = tree_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return {};
  // The model gives "/" for the root and no final separator elsewhere ("C:/" for a drive on Windows).
  return QDir::toNativeSeparators(model_->filePath(selected.front()));
}

}  // namespace platform
