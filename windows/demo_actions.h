#pragma once
// Actions that answer without a server: a fixed list of databases and the texts of success, for running the
// window before it is joined to the core.

#include "windows/actions.h"

#include <windows.h>

namespace win32 {

class DemoActions : public Actions {
 public:
  explicit DemoActions(std::u16string dataLinkFile) : dataLinkFile_(std::move(dataLinkFile)) {}
  void setOwner(HWND owner) { owner_ = owner; }

  void chooseDataLink() override;
  void listDatabases(DatabaseNames& names) override;
  std::u16string cleanLogs(const std::vector<CheckListItem>& items) override;
  std::u16string backUp(const std::vector<CheckListItem>& items, const std::u16string& folder,
                        BackupKind kind) override;
  std::optional<std::u16string> errorMessage(std::exception_ptr error) override;

 private:
  std::u16string dataLinkFile_;
  HWND owner_ = nullptr;
};

}  // namespace win32
