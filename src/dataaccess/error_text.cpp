#include "dataaccess/error_text.h"

namespace dataaccess {

QString cleanErrorText(const QString& diagnostic) {
  qsizetype start = 0;
  while (start < diagnostic.size() && diagnostic[start] == u'[') {
    const qsizetype close = diagnostic.indexOf(u']', start);
    if (close < 0) break;
    start = close + 1;
  }
  qsizetype end = diagnostic.size();
  while (end > start) {
    const QChar c = diagnostic[end - 1];
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'.') break;
    --end;
  }
  return diagnostic.mid(start, end - start);
}

}  // namespace dataaccess
