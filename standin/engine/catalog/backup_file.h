#pragma once
// The stand-in's backup files. A file holds one backup set after another (WITH INIT starts it anew, NOINIT
// appends); each set is a line naming the length and the SHA-256 digest of what follows, and CHECKSUM when BACKUP
// WITH CHECKSUM wrote it, then the set itself as JSON: its kind, its log positions, and the database as it was,
// which is what RESTORE needs. Bytes that are not whole sets of this form, a set cut short included, are no backup
// file; a whole set whose content no longer matches its digest is a damaged one, which RESTORE refuses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/catalog.h"

namespace standin {

enum class BackupKind { Full, Differential, Log };

struct BackupSet {
  BackupKind kind = BackupKind::Full;
  int position = 1;  // its place in the file, from 1
  std::string server;
  std::string login;  // who made it
  int64_t start = 0;  // local milliseconds
  int64_t finish = 0;
  // The log positions RESTORE checks the chain by: the set covers firstLsn to lastLsn; a differential and a log
  // backup name the checkpoint of the full backup they build on (databaseBackupLsn).
  int64_t firstLsn = 0;
  int64_t lastLsn = 0;
  int64_t checkpointLsn = 0;
  int64_t databaseBackupLsn = 0;
  bool copyOnly = false;
  bool checksums = false;  // BACKUP WITH CHECKSUM wrote it
  bool damaged = false;    // its bytes changed since: the fields below its line may be what they were or defaults
  int64_t pages = 0;  // what it processed, in 8-KB pages
  Database database;  // as it was: its name, files, sizes, recovery model and users
};

// The statement that makes a set of that kind, as SQL Server names it in its messages: "BACKUP DATABASE",
// "BACKUP DATABASE WITH DIFFERENTIAL", "BACKUP LOG".
const char* backupStatementName(BackupKind kind);
// The letter msdb's history gives a set of that kind (backupset.type): D full, I differential, L log.
char historyType(BackupKind kind);

// The bytes of one set as the file holds it.
std::string encodeBackupSet(const BackupSet& set);

// The sets the bytes hold, in order; nothing when they are not one whole set or more.
std::optional<std::vector<BackupSet>> decodeBackupFile(std::string_view bytes);

}  // namespace standin
