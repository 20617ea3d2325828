#pragma once
// The bytes of a data link (.udl) file: a UTF-16LE text with a byte-order mark, the line "[oledb]", a comment line
// and one OLE DB initialization string.

#include <string>
#include <string_view>

namespace dataaccess {

struct UdlContent {
  enum class Kind {
    InitString,   // the file holds a data link; initString is its text
    Empty,        // no bytes, or nothing after the header: created but never saved from the editor
    NotDataLink,  // something else
  };
  Kind kind = Kind::NotDataLink;
  std::u16string initString;
  bool operator==(const UdlContent&) const = default;
};

// Reads what the Windows editor writes, and also UTF-8 files (with or without a mark) written by hand or by other
// tools. Lines starting with ";" after the header are comments; several lines of properties are joined by ";".
UdlContent readUdl(std::string_view bytes);

// The file as the Windows editor writes it.
std::string writeUdl(std::u16string_view initString);

}  // namespace dataaccess
