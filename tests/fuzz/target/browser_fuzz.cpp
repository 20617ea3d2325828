// Feeds arbitrary bytes to both ends of the SQL Server Browser protocol: the stand-in browser's request reader, and
// the tool's reader of answers, which any machine of the network may send it. A request the browser takes is
// answered within the protocol's limits, and the tool reads that answer back as the instances it names. An answer's
// entries in the server list hold no character that a connection string, a conf file or a list's line reads as
// more than a name's, but the one "\" between host and instance.

#include "browser/ssrp.h"
#include "connection/server_list.h"
#include "dataaccess/sql_browser.h"
#include "text/strings.h"
#include "text/unicode.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

const std::vector<standin::browser::Instance> Instances = {{"SQLEXPRESS", 14330}, {"MSSQLSERVER", 1433}};

bool isPlainEntry(const std::u16string& entry) {
  size_t backslashes = 0;
  for (const char16_t c : entry) {
    if (c < 0x21 || c == 0x7F || std::u16string_view(u"{}=;/,:'\"&@[]()#%*?<>|").find(c) != std::u16string_view::npos)
      return false;
    if (c == u'\\') ++backslashes;
  }
  return backslashes <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : connection::serverList(dataaccess::readBrowserAnswer(datagram))) {
    if (!isPlainEntry(entry)) fail("the server list holds an entry that is more than a name");
  }
  dataaccess::instancePort(datagram, u"SQLEXPRESS");

  const auto request = standin::browser::parseRequest(std::span(data, size));
  if (!request) return 0;
  const auto answer = standin::browser::answer(*request, "DB01", Instances);
  if (!answer) return 0;
  const size_t limit = request->kind == standin::browser::Request::Kind::UnicastInstance ? 1024 : 65535;
  if (answer->size() < 3 || answer->size() - 3 > limit) fail("an answer past the protocol's limit");
  const auto read =
      dataaccess::readBrowserAnswer(std::string_view(reinterpret_cast<const char*>(answer->data()), answer->size()));
  if (read.empty()) fail("the tool reads no instance from the browser's answer");
  for (const auto& instance : read) {
    if (instance.serverName != u"DB01" || text::toInt(instance.tcpPort).value_or(0) <= 0)
      fail("an instance read otherwise than sent");
    if (request->kind == standin::browser::Request::Kind::UnicastInstance &&
        !text::equalsIgnoringCase(instance.instanceName, text::fromUtf8(request->instance)))
      fail("the answer names another instance than the one asked for");
  }
  return 0;
}
