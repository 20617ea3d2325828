#pragma once
// What the window's buttons do, behind one small interface: the window reads its controls, calls one of these and
// shows what it returns; the work itself is the core's (core_actions.h), and the window's tests answer in its place.

#include "connection/database_list.h"
#include "maintenance/backup.h"
#include "maintenance/selected_database_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

class Actions {
 public:
  virtual ~Actions() = default;
  // "选择数据库": the data link file made sure of, then opened in the data link editor.
  virtual void chooseDataLink() = 0;
  // "连接数据库": the server's databases, unchecked.
  virtual void listDatabases(connection::DatabaseNames& names) = 0;
  // "清理数据库日志" and "备份数据库": the work on the checked items; the text to show when it is done.
  virtual std::u16string cleanLogs(const std::vector<maintenance::CheckListItem>& items) = 0;
  virtual std::u16string backUp(const std::vector<maintenance::CheckListItem>& items, std::u16string_view folder,
                                maintenance::TBackupKind kind) = 0;
};

}  // namespace win32
