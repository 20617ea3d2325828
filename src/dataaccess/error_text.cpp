#include "dataaccess/error_text.h"

namespace dataaccess {

QString cleanErrorText(const QString& diagnostic) {
  const QString text = withoutDriverPrefixes(diagnostic);
  qsizetype end = text.size();
  while (end > 0) {
    const QChar c = text[end - 1];
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'.') break;
    --end;
  }
  return text.left(end);
}

QString withoutDriverPrefixes(const QString& diagnostic) {
  qsizetype start = 0;
  while (start < diagnostic.size() && diagnostic[start] == u'[') {
    const qsizetype close = diagnostic.indexOf(u']', start);
    if (close < 0) break;
    start = close + 1;
  }
  return diagnostic.mid(start);
}

}  // namespace dataaccess
