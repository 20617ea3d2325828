// Feeds arbitrary bytes to the .udl reader and the init-string grammar, and checks that what the writer makes of a
// parsed string parses back to the same properties.

#include "dataaccess/error_text.h"
#include "dataaccess/init_string.h"
#include "dataaccess/odbc_translation.h"
#include "dataaccess/udl_file.h"

#include <cstdio>
#include <cstdlib>

namespace {

void exercise(const QString& initString) {
  const auto properties = dataaccess::parseInitString(initString);
  if (!properties) return;
  const QString written = dataaccess::composeInitString(*properties);
  if (dataaccess::parseInitString(written) != properties) {
    std::fprintf(stderr, "written form does not read back: %s\n", written.toUtf8().constData());
    std::abort();
  }
  dataaccess::translateDataLink(*properties, {QStringLiteral("FreeTDS")});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const dataaccess::UdlContent content = dataaccess::readUdl(bytes);
  if (content.kind == dataaccess::UdlContent::Kind::initString) exercise(content.initString);
  const QString text = QString::fromUtf8(bytes);
  exercise(text);
  dataaccess::cleanErrorText(text);
  return 0;
}
