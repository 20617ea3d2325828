// Feeds arbitrary bytes to the .udl reader and the init-string grammar. Whatever the reader accepts, the writer
// writes back and the reader reads the same again: the file as it stands, and the file the editor writes for its
// properties. A parsed string's written form parses back to the same properties.

#include "dataaccess/error_text.h"
#include "dataaccess/init_string.h"
#include "dataaccess/odbc_translation.h"
#include "dataaccess/udl_file.h"
#include "text/unicode.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, const std::u16string& text) {
  std::fprintf(stderr, "%s: %s\n", what, text::toUtf8(text).c_str());
  std::abort();
}

void exercise(const std::u16string& initString) {
  const auto properties = dataaccess::parseInitString(initString);
  if (!properties) return;
  const std::u16string written = dataaccess::composeInitString(*properties);
  if (dataaccess::parseInitString(written) != properties) fail("written form does not read back", written);
  dataaccess::translateDataLink(*properties, {u"FreeTDS"});
}

void roundTrip(const dataaccess::UdlContent& content) {
  if (dataaccess::readUdl(dataaccess::writeUdl(content.initString)) != content)
    fail("the file written for an init string does not read back", content.initString);
  const auto properties = dataaccess::parseInitString(content.initString);
  if (!properties) return;
  const std::u16string written = dataaccess::composeInitString(*properties);
  const dataaccess::UdlContent reread = dataaccess::readUdl(dataaccess::writeUdl(written));
  // A string of nothing but separators has no properties, and its file is an empty data link.
  const bool same = properties->empty() ? reread.kind == dataaccess::UdlContent::Kind::Empty
                                        : reread.kind == dataaccess::UdlContent::Kind::InitString &&
                                              dataaccess::parseInitString(reread.initString) == properties;
  if (!same) fail("the file written for the properties does not read back", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const dataaccess::UdlContent content = dataaccess::readUdl(bytes);
  if (content.kind == dataaccess::UdlContent::Kind::InitString) {
    roundTrip(content);
    exercise(content.initString);
  }
  const std::u16string decoded = text::fromUtf8(bytes);
  exercise(decoded);
  dataaccess::cleanErrorText(decoded);
  // Whatever UTF-8 decodes to, UTF-8 holds again as it was when it was well formed.
  if (text::decodeUtf8(bytes) && text::toUtf8(decoded) != bytes) fail("well-formed UTF-8 does not read back", decoded);
  return 0;
}
