#pragma once
// What the window's buttons do, behind one small interface: the window reads its controls, calls one of these and
// shows the result; the work itself is the core's.

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

// One item of the database check list: its text and whether it is checked.
struct CheckListItem {
  std::u16string text;
  bool checked = false;
};

// Where the database listing puts the names: emptied first, then filled in the server's order.
class DatabaseNames {
 public:
  virtual ~DatabaseNames() = default;
  virtual void clear() = 0;
  virtual void append(const std::u16string& name) = 0;
};

enum class BackupKind { Full, Differential, Log };

class Actions {
 public:
  virtual ~Actions() = default;
  // "选择数据库": the data link file made sure of, then opened in the data link editor.
  virtual void chooseDataLink() = 0;
  // "连接数据库": the server's databases, unchecked.
  virtual void listDatabases(DatabaseNames& names) = 0;
  // "清理数据库日志" and "备份数据库": the work on the checked items; the text to show when it is done.
  virtual std::u16string cleanLogs(const std::vector<CheckListItem>& items) = 0;
  virtual std::u16string backUp(const std::vector<CheckListItem>& items, const std::u16string& folder,
                                BackupKind kind) = 0;
  // The text the error box shows for an error that left one of the above; no value for the silent abort.
  virtual std::optional<std::u16string> errorMessage(std::exception_ptr error) = 0;
};

}  // namespace win32
