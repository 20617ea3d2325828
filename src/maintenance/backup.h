#pragma once

#include "maintenance/messages.h"
#include "maintenance/selected_database_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {
class Query;
}

namespace maintenance {

// The folder on the server's machine for backups until another is chosen (the window's edit box, quorvel-cli).
inline constexpr char16_t DefaultBackupFolder[] = u"D:\\SQLBAK";

// The kinds of backup the window offers, one per radio button.
enum TBackupKind { bkFull, bkDifferential, bkLog };

// The characters that Windows or Linux file systems take as a separator or refuse in a file name: \\ and / part
// folders, : opens an NTFS alternate data stream, and Windows refuses the rest.
inline const std::u16string FileNameForbidden = u"\\/:*?\"<>|";

// A T-SQL expression for the database name given by the expression name, as the file name holds it: every
// character of FileNameForbidden becomes "_", so that a name such as a\..\..\Windows\x, web/site or c:d still
// names a file in the chosen folder. A name without them stands unchanged.
std::u16string fileNamePart(std::u16string_view name);

// How the backup files of a kind end: "_FULL.bak", "_DIFF.bak" or "_LOG.bak".
std::u16string backupSuffix(TBackupKind kind);

// The kind's backup statement, naming the database and the file by the batch's variables @dbname and @fileName.
std::u16string backupStatement(TBackupKind kind);

// The one-line batch that backs up every database of the list into folder, one file each, named after the
// database and the server's clock, walking the databases with a server-side cursor. The folder text is taken as
// it stands. A name that an earlier backup in the server's history used is never written again: the batch waits
// for the next second and composes the name anew, where the login may read that history.
std::u16string BackupBatch(std::u16string_view selectedDatabaseList, std::u16string_view folder,
                           TBackupKind kind);

// Backs up the checked databases in one execution of query. Errors of the data-access layer pass through. The
// items are let go once the batch is composed: given as a temporary, the names are not held while the server works.
void runBackup(dataaccess::Query& query, std::vector<CheckListItem> items, std::u16string_view folder,
               TBackupKind kind);

// The window's backup: runBackup, and the text to show: BackupSucceeded, or, when the server has no database of
// some checked names, which they are (notBackedUp). Errors of the data-access layer pass through.
std::u16string backUp(dataaccess::Query& query, std::vector<CheckListItem> items, std::u16string_view folder,
                      TBackupKind kind);

}  // namespace maintenance
