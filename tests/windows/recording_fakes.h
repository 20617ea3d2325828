#pragma once
// Actions and services that answer in place of the core and of a person, and record what the window asked for.

#include "windows/actions.h"
#include "windows/services.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct RecordedBackup {
  std::vector<maintenance::CheckListItem> items;
  std::u16string folder;
  maintenance::TBackupKind kind;
};

class RecordingActions : public win32::Actions {
 public:
  std::vector<std::u16string> databases{u"master", u"Sales", u"销售数据"};
  // Run at the start of every action; a test makes the actions fail by throwing from it.
  std::function<void()> before = [] {};

  int dataLinkChoices = 0;
  int listings = 0;
  std::vector<std::vector<maintenance::CheckListItem>> cleanups;
  std::vector<RecordedBackup> backups;

  void chooseDataLink() override {
    before();
    ++dataLinkChoices;
  }
  void listDatabases(connection::DatabaseNames& names) override {
    ++listings;
    names.clear();
    before();
    for (const std::u16string& name : databases) names.append(name);
  }
  std::u16string cleanLogs(const std::vector<maintenance::CheckListItem>& items) override {
    before();
    cleanups.push_back(items);
    return u"删除日志成功！！";
  }
  std::u16string backUp(const std::vector<maintenance::CheckListItem>& items, std::u16string_view folder,
                        maintenance::TBackupKind kind) override {
    before();
    backups.push_back({items, std::u16string(folder), kind});
    return u"备份成功！！";
  }
};

class RecordingServices : public win32::Messages, public win32::FolderBrowser, public win32::WebBrowser {
 public:
  std::vector<std::u16string> messages;
  std::vector<std::u16string> errors;
  std::vector<std::u16string> browserCaptions;
  std::optional<std::u16string> chosenFolder;  // the browser's answer; none: cancelled
  std::vector<std::u16string> openedAddresses;

  void showMessage(const std::u16string& text) override { messages.push_back(text); }
  void showError(const std::u16string& text) override { errors.push_back(text); }
  std::optional<std::u16string> chooseFolder(const std::u16string& caption) override {
    browserCaptions.push_back(caption);
    return chosenFolder;
  }
  void openUrl(const std::u16string& address) override { openedAddresses.push_back(address); }

  win32::Services services() { return {*this, *this, *this}; }
};
