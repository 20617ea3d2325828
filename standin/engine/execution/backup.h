#pragma once
// BACKUP DATABASE and BACKUP LOG: SQL Server's refusals, a real file under the server's disks, the history in
// msdb and the log chain.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/backup_file.h"
#include "engine/execution/statement_context.h"

namespace standin {

void backup(const BackupS& statement, const StatementContext& context);

// SQL Server's 3014 for a backup or a restore: what was done ("BACKUP LOG", "RESTORE DATABASE"), the pages, the
// seconds with three decimals and the rate.
Message transferSucceeded(const std::string& what, int64_t pages, int64_t millis);

// What each file of the database gives a backup or a restore of that kind, by its logical name: a full one its
// used data pages, a differential the changed ones (an eighth here), a log one the active log.
std::vector<std::pair<std::string, int64_t>> pagesProcessed(const Database& db, BackupKind kind);

// The bytes of a backup device on the server's disks; nothing when it cannot be read.
std::optional<std::string> readBackupDevice(const std::filesystem::path& local);

}  // namespace standin
