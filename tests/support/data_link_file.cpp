#include "data_link_file.h"

#include "standin_server.h"

#include "dataaccess/udl_file.h"
#include "text/unicode.h"

#include <fstream>

namespace testsupport {

std::string sqlLoginInitString(const StandinServer& server, const std::string& user, const std::string& password) {
  const std::string pw = user == "sa" && password.empty() ? server.saPassword() : password;
  return "Provider=SQLOLEDB.1;Password=" + pw + ";Persist Security Info=True;User ID=" + user +
         ";Initial Catalog=master;Data Source=127.0.0.1," + std::to_string(server.port());
}

void writeDataLinkFile(const std::filesystem::path& path, const std::string& initString) {
  const std::string bytes = dataaccess::writeUdl(text::fromUtf8(initString));
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace testsupport
