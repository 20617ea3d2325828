#include "tds/tokens.h"

#include "engine/core/product.h"
#include "engine/core/text.h"
#include "engine/core/value.h"

#include <algorithm>
#include <stdexcept>

namespace standin::tds {
namespace {

constexpr size_t MaxNVarCharChars = 4000;
constexpr size_t MaxVarCharBytes = 8000;
constexpr uint16_t PlpMarker = 0xFFFF;
constexpr uint64_t PlpNull = ~uint64_t(0);
constexpr uint16_t NullableFlag = 0x0001;
constexpr size_t MaxMessageChars = 4000;

namespace type {
constexpr uint8_t IntN = 0x26;
constexpr uint8_t BitN = 0x68;
constexpr uint8_t DateTimeN = 0x6F;
constexpr uint8_t BigVarChar = 0xA7;
constexpr uint8_t NVarChar = 0xE7;
}  // namespace type

// Cuts UTF-16 text to at most max code units without splitting a surrogate pair.
std::u16string_view cut(std::u16string_view text, size_t max) {
  if (text.size() <= max) return text;
  if (max > 0 && text[max - 1] >= 0xD800 && text[max - 1] <= 0xDBFF) --max;
  return text.substr(0, max);
}

void putBVarChar(Bytes& out, std::string_view utf8) {
  const auto text = toUtf16(utf8);
  const auto part = cut(text, 255);
  putU8(out, uint8_t(part.size()));
  putUtf16LE(out, part);
}

void putUsVarChar(Bytes& out, std::string_view utf8, size_t max) {
  const auto text = toUtf16(utf8);
  const auto part = cut(text, max);
  putU16(out, uint16_t(part.size()));
  putUtf16LE(out, part);
}

// Starts a token whose USHORT length counts the bytes after it; returns where the length goes.
size_t beginToken(Bytes& out, uint8_t token) {
  putU8(out, token);
  const size_t at = out.size();
  putU16(out, 0);
  return at;
}

void endToken(Bytes& out, size_t lengthAt) { patchU16(out, lengthAt, uint16_t(out.size() - lengthAt - 2)); }

// Windows-1252, the code page of the collation, for varchar data; what it cannot show becomes '?', as on SQL Server.
std::string toCodePage1252(std::string_view utf8) {
  std::string out;
  for (const char16_t c : toUtf16(utf8)) {
    const auto byte = text::codePage1252Byte(c);
    out.push_back(byte ? char(*byte) : '?');
  }
  return out;
}

int intWidth(SqlType t) {
  switch (t) {
    case SqlType::TinyInt: return 1;
    case SqlType::SmallInt: return 2;
    case SqlType::Int: return 4;
    default: return 8;
  }
}

bool isPlp(Version version, const Column& c) {
  if (!version.atLeast72()) return false;
  if (c.type == SqlType::NVarChar) return c.length == 0 || size_t(c.length) > MaxNVarCharChars;
  if (c.type == SqlType::VarChar) return c.length == 0 || size_t(c.length) > MaxVarCharBytes;
  return false;
}

// The byte width declared for a string column that is not sent in chunks.
size_t stringBytes(const Column& c) {
  if (c.type == SqlType::NVarChar)
    return (c.length <= 0 || size_t(c.length) > MaxNVarCharChars) ? MaxNVarCharChars * 2 : size_t(c.length) * 2;
  return (c.length <= 0 || size_t(c.length) > MaxVarCharBytes) ? MaxVarCharBytes : size_t(c.length);
}

// A datetime in a string column reads as the client would read it from a datetime column: rounded to SQL Server's
// three-hundredths of a second first.
std::string asText(DateTime value) {
  const WireDateTime w = toWireDateTime(value);
  const int64_t millis = (int64_t(w.days) - DaysFrom1900To1970) * DayMillis + (int64_t(w.ticks) * 10 + 1) / 3;
  return formatDateTime(millis, 121);
}

std::string asText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  return asText(std::get<DateTime>(v));
}

void putString(Bytes& out, Version version, const Column& c, const Value& v) {
  const bool null = std::holds_alternative<std::monostate>(v);
  Bytes data;
  if (!null) {
    const std::string text = asText(v);
    if (c.type == SqlType::NVarChar) {
      const auto wide = toUtf16(text);
      putUtf16LE(data, isPlp(version, c) ? std::u16string_view(wide) : cut(wide, stringBytes(c) / 2));
    } else {
      const std::string narrow = toCodePage1252(text);
      const size_t keep = isPlp(version, c) ? narrow.size() : std::min(narrow.size(), stringBytes(c));
      data.assign(narrow.begin(), narrow.begin() + std::ptrdiff_t(keep));
    }
  }
  if (!isPlp(version, c)) {
    putU16(out, null ? 0xFFFF : uint16_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return;
  }
  if (null) {
    putU64(out, PlpNull);
    return;
  }
  putU64(out, data.size());
  if (!data.empty()) {
    putU32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  putU32(out, 0);
}

int64_t asInteger(const Value& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  throw std::invalid_argument("a value that is not a number in a numeric column");
}

void putValue(Bytes& out, Version version, const Column& c, const Value& v) {
  const bool null = std::holds_alternative<std::monostate>(v);
  switch (c.type) {
    case SqlType::NVarChar:
    case SqlType::VarChar:
      putString(out, version, c, v);
      return;
    case SqlType::Bit:
      if (null) return putU8(out, 0);
      putU8(out, 1);
      putU8(out, asInteger(v) != 0 ? 1 : 0);
      return;
    case SqlType::DateTime: {
      if (null) return putU8(out, 0);
      const auto* d = std::get_if<DateTime>(&v);
      if (!d) throw std::invalid_argument("a value that is not a date in a datetime column");
      const WireDateTime w = toWireDateTime(*d);
      putU8(out, 8);
      putU32(out, uint32_t(w.days));
      putU32(out, w.ticks);
      return;
    }
    default: {
      if (null) return putU8(out, 0);
      const int width = intWidth(c.type);
      const auto value = uint64_t(asInteger(v));
      putU8(out, uint8_t(width));
      for (int i = 0; i < width; ++i) putU8(out, uint8_t(value >> (8 * i)));
    }
  }
}

void putTypeInfo(Bytes& out, Version version, const Column& c) {
  switch (c.type) {
    case SqlType::NVarChar:
    case SqlType::VarChar:
      putU8(out, c.type == SqlType::NVarChar ? type::NVarChar : type::BigVarChar);
      putU16(out, isPlp(version, c) ? PlpMarker : uint16_t(stringBytes(c)));
      out.insert(out.end(), std::begin(Collation), std::end(Collation));
      return;
    case SqlType::Bit:
      putU8(out, type::BitN);
      putU8(out, 1);
      return;
    case SqlType::DateTime:
      putU8(out, type::DateTimeN);
      putU8(out, 8);
      return;
    default:
      putU8(out, type::IntN);
      putU8(out, uint8_t(intWidth(c.type)));
  }
}

}  // namespace

WireDateTime toWireDateTime(DateTime value) {
  int64_t days = value.millis / DayMillis;
  int64_t ms = value.millis % DayMillis;
  if (ms < 0) ms += DayMillis, --days;
  int64_t ticks = (ms * 3 + 5) / 10;
  if (ticks == DayMillis * 3 / 10) ticks = 0, ++days;
  return {int32_t(days + DaysFrom1900To1970), uint32_t(ticks)};
}

void writeEnvChange(Bytes& out, uint8_t type, std::string_view newValue, std::string_view oldValue) {
  const size_t at = beginToken(out, token::EnvChange);
  putU8(out, type);
  putBVarChar(out, newValue);
  putBVarChar(out, oldValue);
  endToken(out, at);
}

void writeCollationChange(Bytes& out) {
  const size_t at = beginToken(out, token::EnvChange);
  putU8(out, envchange::Collation);
  putU8(out, sizeof Collation);
  out.insert(out.end(), std::begin(Collation), std::end(Collation));
  putU8(out, 0);
  endToken(out, at);
}

void writeMessage(Bytes& out, Version version, const Message& message, std::string_view serverName) {
  const size_t at = beginToken(out, message.severity <= 10 ? token::Info : token::Error);
  putU32(out, uint32_t(message.number));
  putU8(out, uint8_t(message.state));
  putU8(out, uint8_t(message.severity));
  putUsVarChar(out, message.text, MaxMessageChars);
  putBVarChar(out, serverName);
  putBVarChar(out, message.procedure);
  if (version.atLeast72()) putU32(out, uint32_t(message.line));
  else putU16(out, uint16_t(message.line));
  endToken(out, at);
}

void writeLoginAck(Bytes& out, Version version) {
  const size_t at = beginToken(out, token::LoginAck);
  putU8(out, 1);  // T-SQL; FreeTDS counts a login as accepted only with this interface
  putU32BE(out, version.value);
  putBVarChar(out, "Microsoft SQL Server");
  putU8(out, product::Major);
  putU8(out, product::Minor);
  putU16BE(out, product::Build);
  endToken(out, at);
}

void writeSspi(Bytes& out, std::span<const uint8_t> token) {
  if (token.size() > 0xFFFF) throw std::invalid_argument("an SSPI token of 64 KB or more");
  putU8(out, token::Sspi);
  putU16(out, uint16_t(token.size()));
  out.insert(out.end(), token.begin(), token.end());
}

void writeColMetadata(Bytes& out, Version version, const std::vector<Column>& columns) {
  putU8(out, token::ColMetadata);
  putU16(out, uint16_t(columns.size()));
  for (const Column& c : columns) {
    if (version.atLeast72()) putU32(out, 0);
    else putU16(out, 0);
    putU16(out, NullableFlag);
    putTypeInfo(out, version, c);
    putBVarChar(out, c.name);
  }
}

void writeRow(Bytes& out, Version version, const std::vector<Column>& columns, const std::vector<Value>& values) {
  if (values.size() != columns.size()) throw std::invalid_argument("a row with a wrong number of values");
  Bytes row{token::Row};
  for (size_t i = 0; i < columns.size(); ++i) putValue(row, version, columns[i], values[i]);
  out.insert(out.end(), row.begin(), row.end());
}

void writeDone(Bytes& out, Version version, uint8_t doneToken, uint16_t status, uint16_t curCmd, uint64_t rowCount) {
  putU8(out, doneToken);
  putU16(out, status);
  putU16(out, curCmd);
  if (version.atLeast72()) putU64(out, rowCount);
  else putU32(out, uint32_t(rowCount));
}

void writeReturnStatus(Bytes& out, int32_t status) {
  putU8(out, token::ReturnStatus);
  putU32(out, uint32_t(status));
}

}  // namespace standin::tds
