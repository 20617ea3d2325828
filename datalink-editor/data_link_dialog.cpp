#include "datalink-editor/data_link_dialog.h"

#include "dataaccess/error.h"
#include "datalink-editor/messages.h"
#include "datalink-editor/on_demand_combo_box.h"
#include "datalink-editor/prompts.h"
#include "datalink-editor/providers.h"
#include "datalink-editor/saved_form.h"
#include "datalink-editor/server_checks.h"
#include "qt_edge/busy_cursor.h"
#include "qt_edge/qt_text.h"
#include "qt_edge/qt_wipe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace datalinkeditor {
namespace {

template <typename Widget>
Widget* named(Widget* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QLabel* stepLabel(const QString& text, QWidget* buddy = nullptr) {
  auto* label = new QLabel(text);
  if (buddy) label->setBuddy(buddy);
  return label;
}

}  // namespace

DataLinkDialog::DataLinkDialog(LoadedLink loaded, LinkStore& store, ServerChecks& checks, Prompts& prompts,
                               QWidget* parent)
    : QDialog(parent),
      store_(store),
      checks_(checks),
      prompts_(prompts),
      properties_(std::move(loaded.properties)),
      fileProvider_(properties_.provider()),
      loadProblem_(std::move(loaded.problem)),
      replaceNeedsConfirmation_(loadProblem_.has_value()) {
  setWindowTitle(messages::title());
  setObjectName(QStringLiteral("DataLinkDialog"));

  tabs_ = named(new QTabWidget, "tabs");
  tabs_->addTab(makeProviderPage(), QStringLiteral("提供程序"));
  tabs_->addTab(makeConnectionPage(), QStringLiteral("连接"));
  tabs_->addTab(makeAllPage(), QStringLiteral("所有"));
  // Like the Windows dialog, it opens on the connection page.
  tabs_->setCurrentIndex(1);
  connect(tabs_, &QTabWidget::currentChanged, this, &DataLinkDialog::showProperties);

  buttons_ = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttons");
  connect(buttons_, &QDialogButtonBox::accepted, this, &DataLinkDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &DataLinkDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons_);
  setFixedSize(370, 460);

  showProperties();
  serverBox_->setFocus();
}

void DataLinkDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!loadProblem_) return;
  // Queued, so that the box comes once the dialog is painted rather than before it is on the screen.
  QMetaObject::invokeMethod(
      this, [this, problem = *std::exchange(loadProblem_, std::nullopt)] { prompts_.showError(problem); },
      Qt::QueuedConnection);
}

QWidget* DataLinkDialog::makeProviderPage() {
  auto* page = new QWidget;
  providerList_ = named(new QListWidget, "providerList");
  nextButton_ = named(new QPushButton(QStringLiteral("下一步(&N) >>")), "nextButton");
  connect(providerList_, &QListWidget::currentRowChanged, this, &DataLinkDialog::chooseProvider);
  connect(nextButton_, &QPushButton::clicked, this, [this] { tabs_->setCurrentIndex(1); });

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(QStringLiteral("选择您要连接的数据：")));
  layout->addWidget(new QLabel(QStringLiteral("OLE DB 提供程序")));
  layout->addWidget(providerList_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(nextButton_);
  layout->addLayout(row);
  return page;
}

QWidget* DataLinkDialog::makeConnectionPage() {
  auto* page = new QWidget;
  connectionHeading_ = named(new QLabel, "connectionHeading");
  serverBox_ = named(new OnDemandComboBox, "serverBox");
  serverBox_->lineEdit()->setObjectName(QStringLiteral("serverEdit"));
  refreshButton_ = named(new QPushButton(QStringLiteral("刷新(&R)")), "refreshButton");
  integratedButton_ = named(new QRadioButton(QStringLiteral("使用 Windows NT 集成安全设置")), "integratedButton");
  specifiedButton_ = named(new QRadioButton(QStringLiteral("使用指定的用户名称和密码")), "specifiedButton");
  auto* loginGroup = new QButtonGroup(page);
  loginGroup->addButton(integratedButton_);
  loginGroup->addButton(specifiedButton_);
  userEdit_ = named(new QLineEdit, "userEdit");
  passwordEdit_ = named(new QLineEdit, "passwordEdit");
  passwordEdit_->setEchoMode(QLineEdit::Password);
  blankPasswordBox_ = named(new QCheckBox(QStringLiteral("空白密码")), "blankPasswordBox");
  savePasswordBox_ = named(new QCheckBox(QStringLiteral("允许保存密码")), "savePasswordBox");
  databaseBox_ = named(new OnDemandComboBox, "databaseBox");
  testButton_ = named(new QPushButton(QStringLiteral("测试连接")), "testButton");

  // Only what the user does changes the properties: a page being refreshed sets its controls without these.
  connect(serverBox_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { properties_.setServer(text); });
  connect(serverBox_, &QComboBox::textActivated, this, [this](const QString& text) { properties_.setServer(text); });
  serverBox_->setFill([this] { return serversCollected_ || fillServers(); });
  connect(refreshButton_, &QPushButton::clicked, this, &DataLinkDialog::refreshServers);
  connect(integratedButton_, &QRadioButton::clicked, this, [this] {
    properties_.setIntegratedSecurity(true);
    showConnection();
  });
  connect(specifiedButton_, &QRadioButton::clicked, this, [this] {
    properties_.setIntegratedSecurity(false);
    showConnection();
  });
  connect(userEdit_, &QLineEdit::textEdited, this, [this](const QString& text) { properties_.setUser(text); });
  connect(passwordEdit_, &QLineEdit::textEdited, this,
          [this](const QString& text) { properties_.setPassword(text); });
  connect(blankPasswordBox_, &QCheckBox::clicked, this, [this](bool on) {
    properties_.setBlankPassword(on);
    showConnection();
  });
  connect(savePasswordBox_, &QCheckBox::clicked, this, [this](bool on) { properties_.setSavePassword(on); });
  connect(databaseBox_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { properties_.setDatabase(text); });
  connect(databaseBox_, &QComboBox::textActivated, this,
          [this](const QString& text) { properties_.setDatabase(text); });
  databaseBox_->setFill([this] { return fillDatabases(); });
  connect(testButton_, &QPushButton::clicked, this, &DataLinkDialog::testConnection);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(connectionHeading_);
  layout->addWidget(stepLabel(QStringLiteral("1. 选择或输入服务器名称"), serverBox_));
  auto* server = new QHBoxLayout;
  server->addSpacing(16);
  server->addWidget(serverBox_, 1);
  server->addWidget(refreshButton_);
  layout->addLayout(server);
  layout->addWidget(stepLabel(QStringLiteral("2. 输入登录服务器的信息")));
  auto* login = new QGridLayout;
  login->setColumnMinimumWidth(0, 16);
  login->setColumnMinimumWidth(1, 16);
  login->addWidget(integratedButton_, 0, 1, 1, 3);
  login->addWidget(specifiedButton_, 1, 1, 1, 3);
  login->addWidget(stepLabel(QStringLiteral("用户名称"), userEdit_), 2, 2);
  login->addWidget(userEdit_, 2, 3);
  login->addWidget(stepLabel(QStringLiteral("密码"), passwordEdit_), 3, 2);
  login->addWidget(passwordEdit_, 3, 3);
  auto* passwordBoxes = new QHBoxLayout;
  passwordBoxes->addWidget(blankPasswordBox_);
  passwordBoxes->addWidget(savePasswordBox_);
  passwordBoxes->addStretch();
  login->addLayout(passwordBoxes, 4, 2, 1, 2);
  layout->addLayout(login);
  layout->addWidget(stepLabel(QStringLiteral("3. 在服务器上选择数据库"), databaseBox_));
  auto* database = new QHBoxLayout;
  database->addSpacing(16);
  database->addWidget(databaseBox_);
  layout->addLayout(database);
  layout->addStretch();
  auto* test = new QHBoxLayout;
  test->addStretch();
  test->addWidget(testButton_);
  layout->addLayout(test);
  return page;
}

QWidget* DataLinkDialog::makeAllPage() {
  auto* page = new QWidget;
  propertyTable_ = named(new QTableWidget(0, 2), "propertyTable");
  propertyTable_->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("值")});
  propertyTable_->horizontalHeader()->setStretchLastSection(true);
  propertyTable_->verticalHeader()->hide();
  propertyTable_->verticalHeader()->setDefaultSectionSize(propertyTable_->fontMetrics().height() + 6);
  propertyTable_->setWordWrap(false);
  propertyTable_->setColumnWidth(0, 170);
  propertyTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  propertyTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  addButton_ = named(new QPushButton(QStringLiteral("添加(&A)")), "addButton");
  removeButton_ = named(new QPushButton(QStringLiteral("删除(&D)")), "removeButton");
  connect(propertyTable_, &QTableWidget::cellChanged, this, &DataLinkDialog::changeTableItem);
  connect(addButton_, &QPushButton::clicked, this, &DataLinkDialog::addProperty);
  connect(removeButton_, &QPushButton::clicked, this, &DataLinkDialog::removeProperty);

  auto* layout = new QVBoxLayout(page);
  auto* note = new QLabel(QStringLiteral("这些是该数据的初始化属性。要编辑值，请双击它。"));
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addWidget(propertyTable_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(addButton_);
  row->addWidget(removeButton_);
  layout->addLayout(row);
  return page;
}

void DataLinkDialog::showProperties() {
  showProviders();
  showConnection();
  showAll();
}

void DataLinkDialog::showProviders() {
  const QSignalBlocker blocker(providerList_);
  providerList_->clear();
  for (const auto& provider : knownProviders()) providerList_->addItem(provider.name);
  // A provider the editor does not know is shown by its name and kept unless the user picks another.
  if (!fileProvider_.isEmpty() && !knownProviderIndex(fileProvider_)) providerList_->addItem(fileProvider_);
  const QString current = properties_.provider();
  if (const auto known = knownProviderIndex(current)) {
    providerList_->setCurrentRow(int(*known));
  } else if (!current.isEmpty() && current == fileProvider_) {
    providerList_->setCurrentRow(providerList_->count() - 1);
  }
}

void DataLinkDialog::chooseProvider(int row) {
  if (row < 0) return;
  const auto& known = knownProviders();
  properties_.setProvider(size_t(row) < known.size() ? known[size_t(row)].id : fileProvider_);
}

void DataLinkDialog::showConnection() {
  const bool odbc = knownProviderIndex(properties_.provider()) == knownProviderIndex(QStringLiteral("MSDASQL"));
  connectionHeading_->setText(odbc ? QStringLiteral("指定下列设置以连接到 ODBC 数据：")
                                  : QStringLiteral("指定下列设置以连接到 SQL Server 数据："));
  serverBox_->setEditText(properties_.server());
  const bool integrated = properties_.integratedSecurity();
  integratedButton_->setChecked(integrated);
  specifiedButton_->setChecked(!integrated);
  userEdit_->setText(properties_.user());
  const bool blank = properties_.blankPassword();
  passwordEdit_->setText(blank ? QString() : properties_.password());
  blankPasswordBox_->setChecked(blank);
  savePasswordBox_->setChecked(properties_.savePassword());
  for (QWidget* login : std::initializer_list<QWidget*>{userEdit_, blankPasswordBox_, savePasswordBox_}) {
    login->setEnabled(!integrated);
  }
  passwordEdit_->setEnabled(!integrated && !blank);
  databaseBox_->setEditText(properties_.database());
}

void DataLinkDialog::showAll() {
  const QSignalBlocker blocker(propertyTable_);
  listed_ = properties_.listed();
  propertyTable_->setRowCount(int(listed_.size()));
  for (size_t row = 0; row < listed_.size(); ++row) {
    auto* key = new QTableWidgetItem(qtedge::toQString(listed_[row].property.key));
    // A provider's property keeps its name: only its value is the user's to set.
    if (!listed_[row].index) key->setFlags(key->flags() & ~Qt::ItemIsEditable);
    propertyTable_->setItem(int(row), 0, key);
    propertyTable_->setItem(int(row), 1, new QTableWidgetItem(qtedge::toQString(listed_[row].property.value)));
  }
}

void DataLinkDialog::changeTableItem(int row, int column) {
  const QString text = propertyTable_->item(row, column)->text();
  ListedProperty& listed = listed_.at(size_t(row));
  if (!listed.index) {
    // A default the user changes becomes the link's own, and is saved. The table is not listed again here: that
    // would delete the item whose change is being reported; the row moves among the link's next time.
    properties_.append({listed.property.key, qtedge::toU16String(text)});
    listed.index = properties_.all().size() - 1;
    return;
  }
  if (column == 0) {
    properties_.setKey(*listed.index, text);
  } else {
    properties_.setValue(*listed.index, text);
  }
}

void DataLinkDialog::addProperty() {
  properties_.append({});
  showAll();
  // The new row is the link's last, before the provider's defaults.
  const int row = int(properties_.all().size()) - 1;
  propertyTable_->setCurrentCell(row, 0);
  propertyTable_->editItem(propertyTable_->item(row, 0));
}

void DataLinkDialog::removeProperty() {
  const int row = propertyTable_->currentRow();
  // A default is not the link's to remove: the provider knows the property whatever the link holds.
  if (row < 0 || !listed_.at(size_t(row)).index) return;
  properties_.remove(*listed_[size_t(row)].index);
  showAll();
}

bool DataLinkDialog::askServer(const std::function<void()>& check) {
  std::optional<QString> failure;
  {
    const platform::BusyCursor busy;
    try {
      check();
      return true;
    } catch (const dataaccess::Error& error) {
      failure = qtedge::toQString(error.message());
    } catch (const dataaccess::SilentAbort&) {
      // The user cancelled the login: there is nothing to tell them.
    }
  }
  if (failure) prompts_.showError(*failure);
  return false;
}

void DataLinkDialog::testConnection() {
  if (askServer([this] {
        // It holds the typed password.
        QString connectionString = properties_.connectionString();
        const qtedge::WipeOnExit wipe(connectionString);
        checks_.testConnection(connectionString);
      })) {
    prompts_.showInformation(messages::connectionSucceeded());
  }
}

bool DataLinkDialog::fillDatabases() {
  QStringList names;
  if (!askServer([&] {
        QString connectionString = properties_.databaseListConnectionString();
        const qtedge::WipeOnExit wipe(connectionString);
        names = checks_.listDatabases(connectionString);
      }))
    return false;
  const QString typed = databaseBox_->currentText();
  databaseBox_->clear();
  databaseBox_->addItems(names);
  databaseBox_->setEditText(typed);
  return true;
}

bool DataLinkDialog::fillServers() {
  QStringList servers;
  askServer([&] { servers = checks_.findServers(); });
  const QString typed = serverBox_->currentText();
  serverBox_->clear();
  serverBox_->addItems(servers);
  serverBox_->setEditText(typed);
  serversCollected_ = true;
  return true;
}

void DataLinkDialog::refreshServers() {
  fillServers();
  serverBox_->showPopup();
}

void DataLinkDialog::accept() {
  if (replaceNeedsConfirmation_ && !prompts_.confirm(messages::confirmReplace(store_.path()))) return;
  const auto saved = savedProperties(properties_.all());
  if (holdsPassword(saved) && !prompts_.confirm(messages::plainTextPassword(store_.path()))) return;
  if (const auto error = store_.save(saved)) {
    prompts_.showError(messages::cannotSave(store_.path(), *error));
    return;
  }
  QDialog::accept();
}

}  // namespace datalinkeditor
