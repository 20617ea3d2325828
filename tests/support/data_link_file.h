#pragma once
// Data link (.udl) files for tests, written by the tool's own writer as the Windows editor writes them: UTF-16LE
// with a byte-order mark, the "[oledb]" line, the comment line and one OLE DB init string.

#include <filesystem>
#include <string>

namespace testsupport {

class StandinServer;

// "Provider=SQLOLEDB.1;Password=…;Persist Security Info=True;User ID=…;Initial Catalog=master;Data Source=127.0.0.1,PORT"
std::string sqlLoginInitString(const StandinServer& server, const std::string& user = "sa",
                               const std::string& password = {});

void writeDataLinkFile(const std::filesystem::path& path, const std::string& initString);

}  // namespace testsupport
