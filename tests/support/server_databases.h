#pragma once
// The databases a test makes on a server through a plain client, and what it reads back of them: their recovery
// model and the sizes of their files, as the server's catalog reports them.

#include "odbc_client.h"

#include <string>

namespace testsupport {

// 8-MB files: a data file NAME_data and a log file (file_id 2) of the logical name given, NAME_log when none is;
// with secondLog, another log file NAME_log2 (file_id 3), which the cleanup must leave alone.
struct SizedFiles {
  std::string logName;
  bool secondLog = false;
};

// With the server's default files, which take any name a database may have.
void createDatabase(OdbcClient& admin, const std::string& name);
void createDatabase(OdbcClient& admin, const std::string& name, const SizedFiles& files);

// Grows the log past its size by that many 8-KB pages (the stand-in's DBCC STANDIN_GROWLOG), so that a cleanup has
// something to shrink.
void growLog(OdbcClient& admin, const std::string& name, int pages);

// sys.databases' recovery_model_desc: "FULL", "SIMPLE" or "BULK_LOGGED".
std::string recovery(OdbcClient& admin, const std::string& name);

// A file's size in 8-KB pages; the log is file_id 2, the file the cleanup shrinks.
long fileSize(OdbcClient& admin, const std::string& name, int fileId);
long logSize(OdbcClient& admin, const std::string& name);

}  // namespace testsupport
