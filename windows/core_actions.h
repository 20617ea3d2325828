#pragma once
// The window's actions over the core: the query object qry1 that every database action goes through, the data
// link file, and the same functions and texts as the Qt window's handlers.

#include "windows/actions.h"

#include "dataaccess/query.h"
#include "platform/services.h"

namespace win32 {

class CoreActions : public Actions {
 public:
  // dataLinkFile: the machine's data link file; editor: what opens it; prompt: asked for a password the data link
  // does not save.
  CoreActions(std::u16string dataLinkFile, platform::DataLinkEditor& editor, dataaccess::PasswordPrompt prompt);

  void chooseDataLink() override;
  void listDatabases(connection::DatabaseNames& names) override;
  std::u16string cleanLogs(const std::vector<maintenance::CheckListItem>& items) override;
  std::u16string backUp(const std::vector<maintenance::CheckListItem>& items, std::u16string_view folder,
                        maintenance::TBackupKind kind) override;

  dataaccess::Query qry1;

 private:
  std::u16string dataLinkFile_;
  platform::DataLinkEditor& editor_;
};

}  // namespace win32
