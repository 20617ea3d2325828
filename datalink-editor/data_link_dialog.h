#pragma once
// The "数据链接属性" dialog: one data link on three pages, written back by "确定". The pages show and change a
// LinkProperties; the file, the server and the message boxes are reached through LinkStore, ServerChecks and
// Prompts.

#include "datalink-editor/link_properties.h"
#include "datalink-editor/link_store.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

namespace datalinkeditor {

class OnDemandComboBox;
class Prompts;
class ServerChecks;

class DataLinkDialog : public QDialog {
  Q_OBJECT
 public:
  // loaded is what store holds. What stood in the way of reading it is shown through prompts once the dialog is on
  // the screen, so that the box has the dialog to stand over.
  DataLinkDialog(LoadedLink loaded, LinkStore& store, ServerChecks& checks, Prompts& prompts,
                 QWidget* parent = nullptr);

  const LinkProperties& properties() const { return properties_; }

  // "确定": writes the link and closes, or says why not and stays open with what the user typed.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makeProviderPage();
  QWidget* makeConnectionPage();
  QWidget* makeAllPage();

  // Each page shows what properties_ holds; every page is refreshed when the user goes to another.
  void showProperties();
  void showProviders();
  void showConnection();
  void showAll();

  void chooseProvider(int row);
  void changeTableItem(int row, int column);
  void addProperty();
  void removeProperty();
  void testConnection();
  bool fillDatabases();
  // The servers are collected when the list first opens and again on "刷新", which then opens it.
  bool fillServers();
  void refreshServers();
  // Runs a server check under the busy cursor; an error it throws is shown once the cursor is back, a cancelled
  // login prompt is no error. True when the check got through.
  bool askServer(const std::function<void()>& check);

  // Found by their object names in tests, which is each one's name here without the final "_".
  QTabWidget* tabs_;
  // "提供程序"
  QListWidget* providerList_;
  QPushButton* nextButton_;
  // "连接"
  QLabel* connectionHeading_;
  OnDemandComboBox* serverBox_;  // its line edit is "serverEdit"
  QPushButton* refreshButton_;
  QRadioButton* integratedButton_;
  QRadioButton* specifiedButton_;
  QLineEdit* userEdit_;
  QLineEdit* passwordEdit_;
  QCheckBox* blankPasswordBox_;
  QCheckBox* savePasswordBox_;
  OnDemandComboBox* databaseBox_;
  QPushButton* testButton_;
  // "所有"
  QTableWidget* propertyTable_;
  QPushButton* addButton_;
  QPushButton* removeButton_;
  QDialogButtonBox* buttons_;

  LinkStore& store_;
  ServerChecks& checks_;
  Prompts& prompts_;
  LinkProperties properties_;
  // The rows "所有" shows, as it last listed them.
  std::vector<ListedProperty> listed_;
  // Whether the server list holds what the last collection found.
  bool serversCollected_ = false;
  // The provider the file named, offered in the list even when the editor does not know it.
  QString fileProvider_;
  // Why the link could not be read, until the dialog has told it.
  std::optional<QString> loadProblem_;
  // The file held something that could not be read; replacing it takes the user's word.
  bool replaceNeedsConfirmation_ = false;
};

}  // namespace datalinkeditor
