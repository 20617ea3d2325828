#include "windows/core_actions.h"

#include "connection/data_link_file.h"
#include "maintenance/log_cleanup.h"

namespace win32 {

CoreActions::CoreActions(std::u16string dataLinkFile, platform::DataLinkEditor& editor,
                         dataaccess::PasswordPrompt prompt)
    : qry1(std::move(prompt)), dataLinkFile_(std::move(dataLinkFile)), editor_(editor) {
  qry1.addSql(connection::DatabaseListQuery);
}

void CoreActions::chooseDataLink() { connection::openDataLinkFile(dataLinkFile_, editor_); }

void CoreActions::listDatabases(connection::DatabaseNames& names) {
  connection::listDatabases(qry1, names, dataLinkFile_);
}

std::u16string CoreActions::cleanLogs(const std::vector<maintenance::CheckListItem>& items) {
  return maintenance::cleanLogs(qry1, items);
}

std::u16string CoreActions::backUp(const std::vector<maintenance::CheckListItem>& items, std::u16string_view folder,
                                   maintenance::TBackupKind kind) {
  return maintenance::backUp(qry1, items, folder, kind);
}

}  // namespace win32
