#pragma once
// The Qt programs' edge with the core: the core's UTF-16 text and lists of it as Qt's, and back. Both hold UTF-16,
// so nothing is lost either way.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace qtedge {

inline QString toQString(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

inline std::u16string toU16String(const QString& text) { return text.toStdU16String(); }

inline QStringList toQStringList(const std::vector<std::u16string>& texts) {
  QStringList list;
  list.reserve(qsizetype(texts.size()));
  for (const std::u16string& text : texts) list << toQString(text);
  return list;
}

inline std::vector<std::u16string> toU16Strings(const QStringList& texts) {
  std::vector<std::u16string> list;
  list.reserve(size_t(texts.size()));
  for (const QString& text : texts) list.push_back(toU16String(text));
  return list;
}

}  // namespace qtedge
