#include "dataaccess/freetds_section.h"

#include <algorithm>

namespace dataaccess {
namespace {

// The longest value that keeps every entry's line, with its key and line break, within the reader's 255 bytes.
constexpr qsizetype LongestValue = 200;

bool fitsAsValue(const QString& value) {
  return !value.isEmpty() && value.size() <= LongestValue && std::all_of(value.begin(), value.end(), [](QChar c) {
           return c.unicode() > u' ' && c.unicode() < 0x7f && c != u';' && c != u'#';
         });
}

bool isPort(const QString& port) {
  bool ok = false;
  const int number = port.toInt(&ok);
  return ok && number >= 1 && number <= 65535 &&
         std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

bool fitsFreeTdsSection(const ServerAddress& address) {
  return fitsAsValue(address.host) && (address.instance.isEmpty() || fitsAsValue(address.instance)) &&
         (address.port.isEmpty() || isPort(address.port));
}

QByteArray freeTdsSection(const QString& name, const ServerAddress& address) {
  QByteArray text = '[' + name.toLatin1() + "]\n";
  const auto entry = [&](const char* key, const QString& value) {
    text += '\t' + QByteArray(key) + " = " + value.toLatin1() + '\n';
  };
  entry("host", address.host);
  if (!address.port.isEmpty()) entry("port", address.port);
  if (!address.instance.isEmpty()) entry("instance", address.instance);
  entry("tds version", QLatin1String(FreeTdsVersion));
  entry("encryption", QStringLiteral("require"));
  entry("ca file", QStringLiteral("system"));
  entry("check certificate hostname", QStringLiteral("yes"));
  return text;
}

}  // namespace dataaccess
