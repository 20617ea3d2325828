#include "dataaccess/udl_file.h"

#include <QStringConverter>
#include <QStringList>

namespace dataaccess {
namespace {

const char16_t Header[] = u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n";

std::optional<QString> decode(const QByteArray& bytes) {
  const bool utf16Mark = bytes.startsWith("\xFF\xFE");
  // A UTF-16LE file whose mark was lost still starts with "[" followed by a zero byte.
  const bool utf16Bare = bytes.size() >= 2 && bytes[0] == '[' && bytes[1] == '\0';
  if (utf16Mark || utf16Bare) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes.mid(utf16Mark ? 2 : 0));
    if (decoder.hasError()) return std::nullopt;
    return text;
  }
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace

UdlContent readUdl(const QByteArray& bytes) {
  using Kind = UdlContent::Kind;
  if (bytes.isEmpty()) return {Kind::Empty, {}};
  const auto text = decode(bytes);
  if (!text) return {Kind::NotDataLink, {}};

  QStringList lines = text->split(u'\n');
  qsizetype index = 0;
  while (index < lines.size() && lines[index].trimmed().isEmpty()) ++index;
  if (index == lines.size()) return {Kind::Empty, {}};
  if (lines[index].trimmed().compare(u"[oledb]", Qt::CaseInsensitive) != 0) return {Kind::NotDataLink, {}};

  QStringList properties;
  for (++index; index < lines.size(); ++index) {
    const QString line = lines[index].trimmed();
    if (!line.isEmpty() && !line.startsWith(u';')) properties << line;
  }
  if (properties.isEmpty()) return {Kind::Empty, {}};
  return {Kind::InitString, properties.join(u';')};
}

QByteArray writeUdl(const QString& initString) {
  const QString text = QString::fromUtf16(Header) + initString;
  QByteArray bytes("\xFF\xFE", 2);
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    bytes.append(char(unit & 0xFF));
    bytes.append(char(unit >> 8));
  }
  return bytes;
}

}  // namespace dataaccess
