// Feeds arbitrary bytes to the .udl reader and the init-string grammar. Whatever the reader accepts, the writer
// writes back and the reader reads the same again: the file as it stands, and the file the editor writes for its
// properties. A parsed string's written form parses back to the same properties.

#include "dataaccess/error_text.h"
#include "dataaccess/init_string.h"
#include "dataaccess/odbc_translation.h"
#include "dataaccess/udl_file.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
  std::abort();
}

void exercise(const QString& initString) {
  const auto properties = dataaccess::parseInitString(initString);
  if (!properties) return;
  const QString written = dataaccess::composeInitString(*properties);
  if (dataaccess::parseInitString(written) != properties) fail("written form does not read back", written);
  dataaccess::translateDataLink(*properties, {QStringLiteral("FreeTDS")});
}

void roundTrip(const dataaccess::UdlContent& content) {
  if (dataaccess::readUdl(dataaccess::writeUdl(content.initString)) != content)
    fail("the file written for an init string does not read back", content.initString);
  const auto properties = dataaccess::parseInitString(content.initString);
  if (!properties) return;
  const QString written = dataaccess::composeInitString(*properties);
  const dataaccess::UdlContent reread = dataaccess::readUdl(dataaccess::writeUdl(written));
  // A string of nothing but separators has no properties, and its file is an empty data link.
  const bool same = properties->empty() ? reread.kind == dataaccess::UdlContent::Kind::Empty
                                        : reread.kind == dataaccess::UdlContent::Kind::InitString &&
                                              dataaccess::parseInitString(reread.initString) == properties;
  if (!same) fail("the file written for the properties does not read back", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const dataaccess::UdlContent content = dataaccess::readUdl(bytes);
  if (content.kind == dataaccess::UdlContent::Kind::InitString) {
    roundTrip(content);
    exercise(content.initString);
  }
  const QString text = QString::fromUtf8(bytes);
  exercise(text);
  dataaccess::cleanErrorText(text);
  return 0;
}
