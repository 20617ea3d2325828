#include "server_databases.h"

#include "tsql_quoting.h"

namespace testsupport {

void createDatabase(OdbcClient& admin, const std::string& name) { admin.run("CREATE DATABASE " + bracketed(name)); }

void createDatabase(OdbcClient& admin, const std::string& name, const SizedFiles& files) {
  const std::string logName = files.logName.empty() ? name + "_log" : files.logName;
  std::string sql = "CREATE DATABASE " + bracketed(name) + " ON (NAME = " + bracketed(name + "_data") +
                    ", SIZE = 8MB) LOG ON (NAME = " + bracketed(logName) + ", SIZE = 8MB)";
  if (files.secondLog) sql += ", (NAME = " + bracketed(name + "_log2") + ", SIZE = 8MB)";
  admin.run(sql);
}

void growLog(OdbcClient& admin, const std::string& name, int pages) {
  admin.run("DBCC STANDIN_GROWLOG(" + quoted(name) + ", " + std::to_string(pages) + ")");
}

std::string recovery(OdbcClient& admin, const std::string& name) {
  return admin.scalar("select recovery_model_desc from sys.databases where name = " + quoted(name));
}

long fileSize(OdbcClient& admin, const std::string& name, int fileId) {
  return std::stol(admin.scalar("select size from " + bracketed(name) + ".sys.database_files where file_id = " +
                                std::to_string(fileId)));
}

long logSize(OdbcClient& admin, const std::string& name) { return fileSize(admin, name, 2); }

}  // namespace testsupport
