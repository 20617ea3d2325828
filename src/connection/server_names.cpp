#include "connection/server_names.h"

#include "text/strings.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

namespace connection {
namespace {

constexpr size_t LongestLabel = 63;
constexpr size_t LongestHostName = 253;
constexpr size_t LongestInstanceName = 16;

// Transact-SQL's reserved keywords of 16 characters or fewer, sorted; setup refuses them as instance names.
constexpr std::u16string_view ReservedKeywords[] = {
    u"ADD", u"ALL", u"ALTER", u"AND", u"ANY", u"AS", u"ASC", u"AUTHORIZATION", u"BACKUP", u"BEGIN", u"BETWEEN",
    u"BREAK", u"BROWSE", u"BULK", u"BY", u"CASCADE", u"CASE", u"CHECK", u"CHECKPOINT", u"CLOSE", u"CLUSTERED",
    u"COALESCE", u"COLLATE", u"COLUMN", u"COMMIT", u"COMPUTE", u"CONSTRAINT", u"CONTAINS", u"CONTAINSTABLE",
    u"CONTINUE", u"CONVERT", u"CREATE", u"CROSS", u"CURRENT", u"CURRENT_DATE", u"CURRENT_TIME", u"CURRENT_USER",
    u"CURSOR", u"DATABASE", u"DBCC", u"DEALLOCATE", u"DECLARE", u"DEFAULT", u"DELETE", u"DENY", u"DESC", u"DISK",
    u"DISTINCT", u"DISTRIBUTED", u"DOUBLE", u"DROP", u"DUMP", u"ELSE", u"END", u"ERRLVL", u"ESCAPE", u"EXCEPT",
    u"EXEC", u"EXECUTE", u"EXISTS", u"EXIT", u"EXTERNAL", u"FETCH", u"FILE", u"FILLFACTOR", u"FOR", u"FOREIGN",
    u"FREETEXT", u"FREETEXTTABLE", u"FROM", u"FULL", u"FUNCTION", u"GOTO", u"GRANT", u"GROUP", u"HAVING",
    u"HOLDLOCK", u"IDENTITY", u"IDENTITYCOL", u"IDENTITY_INSERT", u"IF", u"IN", u"INDEX", u"INNER", u"INSERT",
    u"INTERSECT", u"INTO", u"IS", u"JOIN", u"KEY", u"KILL", u"LEFT", u"LIKE", u"LINENO", u"LOAD", u"MERGE",
    u"NATIONAL", u"NOCHECK", u"NONCLUSTERED", u"NOT", u"NULL", u"NULLIF", u"OF", u"OFF", u"OFFSETS", u"ON", u"OPEN",
    u"OPENDATASOURCE", u"OPENQUERY", u"OPENROWSET", u"OPENXML", u"OPTION", u"OR", u"ORDER", u"OUTER", u"OVER",
    u"PERCENT", u"PIVOT", u"PLAN", u"PRECISION", u"PRIMARY", u"PRINT", u"PROC", u"PROCEDURE", u"PUBLIC",
    u"RAISERROR", u"READ", u"READTEXT", u"RECONFIGURE", u"REFERENCES", u"REPLICATION", u"RESTORE", u"RESTRICT",
    u"RETURN", u"REVERT", u"REVOKE", u"RIGHT", u"ROLLBACK", u"ROWCOUNT", u"ROWGUIDCOL", u"RULE", u"SAVE", u"SCHEMA",
    u"SECURITYAUDIT", u"SELECT", u"SESSION_USER", u"SET", u"SETUSER", u"SHUTDOWN", u"SOME", u"STATISTICS",
    u"SYSTEM_USER", u"TABLE", u"TABLESAMPLE", u"TEXTSIZE", u"THEN", u"TO", u"TOP", u"TRAN", u"TRANSACTION",
    u"TRIGGER", u"TRUNCATE", u"TRY_CONVERT", u"TSEQUAL", u"UNION", u"UNIQUE", u"UNPIVOT", u"UPDATE", u"UPDATETEXT",
    u"USE", u"USER", u"VALUES", u"VARYING", u"VIEW", u"WAITFOR", u"WHEN", u"WHERE", u"WHILE", u"WITH", u"WRITETEXT",
};

// The characters of the text, or no value when it holds a lone surrogate.
std::optional<std::u32string> codePoints(std::u16string_view text) {
  std::u32string points;
  for (size_t at = 0; at < text.size(); ++at) {
    const char16_t c = text[at];
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[++at]) - 0xDC00));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::nullopt;
    } else {
      points.push_back(c);
    }
  }
  return points;
}

// Letters and decimal digits in Unicode's sense, as both rules mean them: the names of machines and instances are
// written in every script.
bool isLetter(char32_t c) { return u_isalpha(UChar32(c)); }
bool isDigit(char32_t c) { return u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER; }

size_t utf8Size(std::u32string_view points) {
  size_t size = 0;
  for (const char32_t c : points) size += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  return size;
}

bool isLabel(std::u32string_view label) {
  const auto letterOrDigit = [](char32_t c) { return isLetter(c) || isDigit(c); };
  return !label.empty() && utf8Size(label) <= LongestLabel && letterOrDigit(label.front()) &&
         letterOrDigit(label.back()) &&
         std::all_of(label.begin(), label.end(), [&](char32_t c) { return letterOrDigit(c) || c == U'-'; });
}

}  // namespace

bool isHostName(std::u16string_view name) {
  const auto points = codePoints(name);
  if (!points || points->empty() || utf8Size(*points) > LongestHostName) return false;
  const std::u32string_view all(*points);
  for (size_t begin = 0;;) {
    const size_t dot = all.find(U'.', begin);
    if (!isLabel(all.substr(begin, dot == std::u32string_view::npos ? dot : dot - begin))) return false;
    if (dot == std::u32string_view::npos) return true;
    begin = dot + 1;
  }
}

bool isInstanceName(std::u16string_view name) {
  const auto points = codePoints(name);
  if (!points || points->empty() || points->size() > LongestInstanceName || !isLetter(points->front()) ||
      points->back() == U'_') {
    return false;
  }
  if (!std::all_of(points->begin(), points->end(),
                   [](char32_t c) { return isLetter(c) || isDigit(c) || c == U'$' || c == U'_'; })) {
    return false;
  }
  return !std::binary_search(std::begin(ReservedKeywords), std::end(ReservedKeywords), text::toUpperAscii(name));
}

}  // namespace connection
