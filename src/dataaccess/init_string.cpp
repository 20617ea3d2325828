#include "dataaccess/init_string.h"

#include <QStringList>

namespace dataaccess {
namespace {

bool isBlank(QChar c) { return c.isSpace(); }

// Reads one quoted value starting at text[pos] (the opening quote); a doubled quote stands for one.
std::optional<QString> readQuoted(const QString& text, qsizetype& pos) {
  const QChar quote = text[pos++];
  QString value;
  while (pos < text.size()) {
    const QChar c = text[pos++];
    if (c != quote) {
      value += c;
    } else if (pos < text.size() && text[pos] == quote) {
      value += quote;
      ++pos;
    } else {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<InitProperties> parseInitString(const QString& text) {
  InitProperties result;
  qsizetype pos = 0;
  const qsizetype n = text.size();
  while (true) {
    while (pos < n && (isBlank(text[pos]) || text[pos] == u';')) ++pos;
    if (pos >= n) break;

    QString key;
    while (true) {
      if (pos >= n) return std::nullopt;  // a key without "="
      const QChar c = text[pos];
      if (c == u'=') {
        if (pos + 1 < n && text[pos + 1] == u'=') {
          key += u'=';
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      if (c == u';') return std::nullopt;
      key += c;
      ++pos;
    }
    key = key.trimmed();
    if (key.isEmpty()) return std::nullopt;

    while (pos < n && isBlank(text[pos]) && text[pos] != u';') ++pos;
    QString value;
    if (pos < n && (text[pos] == u'"' || text[pos] == u'\'')) {
      auto quoted = readQuoted(text, pos);
      if (!quoted) return std::nullopt;
      value = *quoted;
      while (pos < n && isBlank(text[pos])) ++pos;
      if (pos < n && text[pos] != u';') return std::nullopt;
    } else {
      const qsizetype end = text.indexOf(u';', pos);
      value = text.mid(pos, end < 0 ? -1 : end - pos).trimmed();
      pos = end < 0 ? n : end;
      if (value.endsWith(u'"') || value.endsWith(u'\'')) return std::nullopt;
    }
    result.push_back({key, value});
  }
  return result;
}

std::optional<QString> findProperty(const InitProperties& properties, const QString& key) {
  for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
    if (it->key.compare(key, Qt::CaseInsensitive) == 0) return it->value;
  }
  return std::nullopt;
}

namespace {

QString quoteValue(const QString& value) {
  bool bare = !value.isEmpty();
  for (QChar c : value) {
    if (c == u'"' || c == u'\'' || c == u'=' || c == u';' || c.isSpace() || c.category() == QChar::Other_Control) {
      bare = false;
      break;
    }
  }
  if (bare) return value;
  if (value.contains(u'"') && !value.contains(u'\'')) return u'\'' + value + u'\'';
  QString doubled = value;
  doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + doubled + u'"';
}

}  // namespace

QString composeInitString(const InitProperties& properties) {
  QStringList pairs;
  for (const auto& p : properties) {
    QString key = p.key;
    key.replace(QStringLiteral("="), QStringLiteral("=="));
    pairs << key + u'=' + quoteValue(p.value);
  }
  return pairs.join(u';');
}

}  // namespace dataaccess
