#pragma once
// The verify batch: each database's last restorable chain, read from the server's own backup history, proven by
// RESTORE VERIFYONLY, or restored into a scratch database and checked by DBCC CHECKDB.

#include "maintenance/selected_database_list.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {
class Query;
}

namespace maintenance {

// The lines the batch prints of its own, which tell a reader where each database begins and what the history held.
// Each stands at the start of its message; those with a name hold it whole between the opening and the closing.
namespace verifylines {
// Once, first: the server's clock as CONVERT style 121 writes it (yyyy-mm-dd hh:mi:ss.mmm), against which the
// history's times, which are the server's, can be measured.
inline constexpr std::u16string_view ServerClock = u"Server clock: ";
// Before anything else of a database.
inline constexpr std::u16string_view DatabaseOpening = u"Verifying the backups of database '";
inline constexpr std::u16string_view DatabaseClosing = u"'.";
// One for each backup of the chain, before it is verified or restored: the history's type (D, I or L), its finish
// time in style 121, its position in the file, and the file, which runs to the end of the message.
inline constexpr std::u16string_view BackupFile = u"Backup file: ";
inline constexpr std::u16string_view NoFullBackup = u"The server's backup history holds no full backup of the database.";
inline constexpr std::u16string_view ChainBroken =
    u"The log backup chain is broken: the server's backup history holds no log backup that continues it.";
// The restore test's scratch database, named after the database's id, exists: nothing was restored.
inline constexpr std::u16string_view ScratchExists = u"The scratch database '";
inline constexpr std::u16string_view ScratchExistsClosing = u"' exists already: nothing was restored.";
inline constexpr std::u16string_view ScratchDropped = u"The scratch database was dropped.";
// Last: the batch ran to its end.
inline constexpr std::u16string_view Ended = u"Verification ended.";
}  // namespace verifylines

// The prefix of each restore test's scratch database; the database's id follows it.
inline constexpr std::u16string_view ScratchPrefix = u"quorvel_restore_test_";

// The one-line batch that verifies every database of the list, walking them with a server-side cursor. For each:
// the last full backup in msdb's history, the last differential based on it, and the log backups that continue
// from there in the order of their LSNs, until the history holds none that follows on (a log backup that begins
// after the chain's end breaks it). Without restoreFolder each backup gets RESTORE VERIFYONLY, WITH CHECKSUM where
// the history says the set has checksums. With it, once the chain is known to be whole, it is restored in order
// into a scratch database whose files go into restoreFolder (a folder on the server) under the logical names the
// history's backupfile gives, recovered, checked with DBCC CHECKDB, and dropped whatever became of the steps
// before; a scratch database of that name already there is left alone and nothing is restored.
std::u16string VerifyBatch(std::u16string_view selectedDatabaseList, std::optional<std::u16string_view> restoreFolder);

// Verifies the checked databases in one execution of query. Errors of the data-access layer pass through; the
// outcome of each database is in the server's messages, which the query's observer reads.
void verifyBackups(dataaccess::Query& query, std::vector<CheckListItem> items,
                   std::optional<std::u16string_view> restoreFolder);

}  // namespace maintenance
