#include "engine/core/value.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "engine/core/messages.h"
#include "engine/core/text.h"

namespace standin {

TypeSpec nvarcharType(int length) { return {SqlType::NVarChar, length, false}; }
TypeSpec varcharType(int length) { return {SqlType::VarChar, length, false}; }
TypeSpec intType() { return {SqlType::Int, 0, false}; }
TypeSpec datetimeType() { return {SqlType::DateTime, 0, false}; }

std::string typeName(const TypeSpec& type) {
  auto withLength = [&](const char* base) {
    return std::string(base) + "(" + (type.length == 0 ? std::string("max") : std::to_string(type.length)) + ")";
  };
  switch (type.type) {
    case SqlType::NVarChar: return withLength(type.fixed ? "nchar" : "nvarchar");
    case SqlType::VarChar: return withLength(type.fixed ? "char" : "varchar");
    case SqlType::Int: return "int";
    case SqlType::SmallInt: return "smallint";
    case SqlType::TinyInt: return "tinyint";
    case SqlType::BigInt: return "bigint";
    case SqlType::Bit: return "bit";
    case SqlType::DateTime: return "datetime";
  }
  return "int";
}

Datum nullOf(TypeSpec type) { return {std::monostate{}, type}; }

Datum stringDatum(std::string text, bool unicode) {
  int len = static_cast<int>(text::length(text));
  if (len == 0) len = 1;
  if (len > (unicode ? 4000 : 8000)) len = 0;
  return {std::move(text), unicode ? nvarcharType(len) : varcharType(len)};
}

Datum intDatum(int64_t value, SqlType type) { return {value, {type, 0, false}}; }

std::optional<int64_t> decimalInteger(std::string_view digits, bool negative) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  const uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

namespace {

// Days since 1970-01-01 for a civil date, and back (Howard Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int precedence(SqlType t) {
  switch (t) {
    case SqlType::DateTime: return 10;
    case SqlType::BigInt: return 8;
    case SqlType::Int: return 7;
    case SqlType::SmallInt: return 6;
    case SqlType::TinyInt: return 5;
    case SqlType::Bit: return 4;
    case SqlType::NVarChar: return 3;
    case SqlType::VarChar: return 2;
  }
  return 0;
}

std::string sqlTypeLabel(const TypeSpec& t) {
  switch (t.type) {
    case SqlType::NVarChar: return t.fixed ? "nchar" : "nvarchar";
    case SqlType::VarChar: return t.fixed ? "char" : "varchar";
    default: return typeName(t);
  }
}

std::optional<int64_t> parseInteger(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t')) i++;
  while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t')) n--;
  if (i == n) return 0;  // an empty or blank string converts to 0, as in SQL Server
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') negative = s[i++] == '-';
  return decimalInteger(std::string_view(s).substr(i, n - i), negative);
}

void checkRange(int64_t v, const TypeSpec& target) {
  int64_t lo = 0, hi = 0;
  switch (target.type) {
    case SqlType::TinyInt: lo = 0; hi = 255; break;
    case SqlType::SmallInt: lo = -32768; hi = 32767; break;
    case SqlType::Int: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); break;
    default: return;
  }
  if (v < lo || v > hi) {
    if (target.type == SqlType::Int)
      throw ConversionError{message(messages::IntOverflow)};
    throw ConversionError{message(messages::TypeOverflow, {typeName(target), v})};
  }
}

std::string cutString(std::string s, const TypeSpec& target) {
  if (target.length > 0) {
    size_t len = text::length(s);
    if (len > static_cast<size_t>(target.length)) s = text::substring(s, 0, static_cast<size_t>(target.length));
    else if (target.fixed) s.append(static_cast<size_t>(target.length) - len, ' ');
  }
  return s;
}

}  // namespace

std::string formatDateTime(int64_t millis, int style) {
  int64_t days = floorDiv(millis, DayMillis);
  int64_t rest = millis - days * DayMillis;
  int64_t y;
  unsigned mo, d;
  civilFromDays(days, y, mo, d);
  int h = static_cast<int>(rest / 3600000), mi = static_cast<int>(rest / 60000 % 60),
      sec = static_cast<int>(rest / 1000 % 60), ms = static_cast<int>(rest % 1000);
  char buf[64];
  switch (style) {
    case 20:
    case 120:
      std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y), mo, d, h, mi, sec);
      break;
    case 21:
    case 121:
      std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d.%03d", static_cast<long long>(y), mo, d, h, mi,
                    sec, ms);
      break;
    case 112:
      std::snprintf(buf, sizeof buf, "%04lld%02u%02u", static_cast<long long>(y), mo, d);
      break;
    case 23:
      std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), mo, d);
      break;
    case 108:
    case 8:
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, sec);
      break;
    default: {
      static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      int h12 = h % 12 == 0 ? 12 : h % 12;
      std::snprintf(buf, sizeof buf, "%s %2u %04lld %2d:%02d%s", months[mo - 1], d, static_cast<long long>(y), h12, mi,
                    h < 12 ? "AM" : "PM");
    }
  }
  return buf;
}

std::optional<int64_t> parseDateTime(const std::string& raw) {
  std::string s = raw;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  int consumed = 0;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) == 3 ||
      std::sscanf(s.c_str(), "%4d/%2d/%2d%n", &y, &mo, &d, &consumed) == 3) {
  } else if (s.size() >= 8 && std::sscanf(s.c_str(), "%4d%2d%2d%n", &y, &mo, &d, &consumed) == 3) {
  } else {
    return std::nullopt;
  }
  std::string rest = s.substr(static_cast<size_t>(consumed));
  if (!rest.empty()) {
    if (rest[0] == 'T') rest[0] = ' ';
    int n = 0;
    if (std::sscanf(rest.c_str(), " %2d:%2d:%2d%n", &h, &mi, &sec, &n) == 3) {
      rest = rest.substr(static_cast<size_t>(n));
      if (!rest.empty() && rest[0] == '.') {
        std::string frac = rest.substr(1, 3);
        while (frac.size() < 3) frac.push_back('0');
        for (char c : frac)
          if (c < '0' || c > '9') return std::nullopt;
        ms = std::stoi(frac);
        size_t k = 1;
        while (k < rest.size() && std::isdigit(static_cast<unsigned char>(rest[k]))) k++;
        rest = rest.substr(k);
      }
    } else if (std::sscanf(rest.c_str(), " %2d:%2d%n", &h, &mi, &n) == 2) {
      rest = rest.substr(static_cast<size_t>(n));
    } else {
      return std::nullopt;
    }
    if (!rest.empty()) return std::nullopt;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59 || y < 1753 || y > 9999)
    return std::nullopt;
  static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > monthDays[mo - 1] || (mo == 2 && d == 29 && !leap)) return std::nullopt;
  return daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * DayMillis +
         ((h * 60 + mi) * 60 + sec) * 1000LL + ms;
}

Datum convert(const Datum& datum, const TypeSpec& target, int codePage, int style) {
  if (datum.isNull()) return nullOf(target);
  if (target.isString()) {
    std::string s;
    if (auto* str = std::get_if<std::string>(&datum.value)) {
      s = *str;
    } else if (auto* i = std::get_if<int64_t>(&datum.value)) {
      s = std::to_string(*i);
    } else {
      s = formatDateTime(std::get<DateTime>(datum.value).millis, style);
    }
    if (target.type == SqlType::VarChar) s = text::toCodePage(s, codePage);
    return {cutString(std::move(s), target), target};
  }
  if (target.type == SqlType::DateTime) {
    if (auto* dt = std::get_if<DateTime>(&datum.value)) return {*dt, target};
    if (auto* str = std::get_if<std::string>(&datum.value)) {
      auto parsed = parseDateTime(*str);
      if (!parsed) throw ConversionError{message(messages::DateConversionFailed)};
      return {DateTime{*parsed}, target};
    }
    // Integers count days from 1900-01-01.
    return {DateTime{(std::get<int64_t>(datum.value) - DaysFrom1900To1970) * DayMillis}, target};
  }
  // The integer types.
  int64_t v = 0;
  if (auto* i = std::get_if<int64_t>(&datum.value)) {
    v = *i;
  } else if (auto* str = std::get_if<std::string>(&datum.value)) {
    auto parsed = parseInteger(*str);
    if (!parsed && target.type == SqlType::Bit) {
      if (text::equal(*str, "true")) parsed = 1;
      else if (text::equal(*str, "false")) parsed = 0;
    }
    if (!parsed)
      throw ConversionError{message(messages::ConversionFailed, {sqlTypeLabel(datum.type), *str, typeName(target)})};
    v = *parsed;
  } else {
    throw ConversionError{message(messages::ConversionNotAllowed, {typeName(target)})};
  }
  if (target.type == SqlType::Bit) v = v != 0;
  checkRange(v, target);
  return {v, target};
}

TypeSpec dominantType(const TypeSpec& left, const TypeSpec& right) {
  if (left.isString() && right.isString()) {
    TypeSpec t = (left.type == SqlType::NVarChar || right.type == SqlType::NVarChar) ? nvarcharType(0) : varcharType(0);
    t.length = (left.length == 0 || right.length == 0) ? 0 : std::max(left.length, right.length);
    return t;
  }
  return precedence(left.type) >= precedence(right.type) ? left : right;
}

int compareValues(const Datum& left, const Datum& right, int codePage) {
  TypeSpec t = dominantType(left.type, right.type);
  if (t.isString()) return text::compare(left.str(), right.str());
  Datum x = convert(left, t, codePage), y = convert(right, t, codePage);
  int64_t l = t.type == SqlType::DateTime ? std::get<DateTime>(x.value).millis : x.integer();
  int64_t r = t.type == SqlType::DateTime ? std::get<DateTime>(y.value).millis : y.integer();
  return l < r ? -1 : l > r ? 1 : 0;
}

}  // namespace standin
