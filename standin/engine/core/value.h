#pragma once
// Typed values as T-SQL computes with them: the declared type of a variable or an expression, conversion between
// types (cutting strings to their length, narrowing varchar to the code page), comparison under the collation.

#include <optional>
#include <string>

#include "engine/core/types.h"

namespace standin {

struct TypeSpec {
  SqlType type = SqlType::Int;
  int length = 0;      // characters for the string types; 0 = max
  bool fixed = false;  // char / nchar: padded with blanks

  bool isString() const { return type == SqlType::NVarChar || type == SqlType::VarChar; }
  bool isInteger() const {
    return type == SqlType::Int || type == SqlType::SmallInt || type == SqlType::TinyInt || type == SqlType::BigInt ||
           type == SqlType::Bit;
  }
};

TypeSpec nvarcharType(int length);
TypeSpec varcharType(int length);
TypeSpec intType();
TypeSpec datetimeType();

std::string typeName(const TypeSpec& type);  // "nvarchar(128)", "int", …

struct Datum {
  Value value;  // monostate: NULL
  TypeSpec type;

  bool isNull() const { return std::holds_alternative<std::monostate>(value); }
  const std::string& str() const { return std::get<std::string>(value); }
  int64_t integer() const { return std::get<int64_t>(value); }
};

Datum nullOf(TypeSpec type);
Datum stringDatum(std::string text, bool unicode);
Datum intDatum(int64_t value, SqlType type = SqlType::Int);

// A conversion SQL Server refuses: the number and text of its error. Such errors end the batch.
struct ConversionError {
  Message message;
};

// Converts as assignment, CAST and CONVERT do: strings are cut to the length silently, varchar narrows to the code
// page, datetime formats by style (0 default, 20/120, 21/121, 112, 23). Throws ConversionError.
Datum convert(const Datum& datum, const TypeSpec& target, int codePage, int style = 0);

// The type that wins when two values meet in an operator (SQL Server's type precedence).
TypeSpec dominantType(const TypeSpec& left, const TypeSpec& right);

// -1, 0, 1; both sides non-NULL. Converts to the dominant type first. Throws ConversionError.
int compareValues(const Datum& left, const Datum& right, int codePage);

std::string formatDateTime(int64_t millis, int style);
// "YYYY-MM-DD hh:mm:ss[.mmm]" and the other forms SQL Server accepts; nullopt when it is none.
std::optional<int64_t> parseDateTime(const std::string& text);
// The value that a run of decimal digits writes, negated when asked; nothing for anything but digits, or for a
// value that does not fit in 64 bits.
std::optional<int64_t> decimalInteger(std::string_view digits, bool negative = false);

}  // namespace standin
