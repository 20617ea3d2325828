#pragma once
// The bytes of a data link (.udl) file: a UTF-16LE text with a byte-order mark, the line "[oledb]", a comment line
// and one OLE DB initialization string.

#include <QByteArray>
#include <QString>

#include <optional>

namespace dataaccess {

struct UdlContent {
  enum class Kind {
    InitString,   // the file holds a data link; initString is its text
    Empty,        // no bytes, or nothing after the header: created but never saved from the editor
    NotDataLink,  // something else
  };
  Kind kind = Kind::NotDataLink;
  QString initString;
  bool operator==(const UdlContent&) const = default;
};

// Reads what the Windows editor writes, and also UTF-8 files (with or without a mark) written by hand or by other
// tools. Lines starting with ";" after the header are comments; several lines of properties are joined by ";".
UdlContent readUdl(const QByteArray& bytes);

// The file as the Windows editor writes it.
QByteArray writeUdl(const QString& initString);

}  // namespace dataaccess
