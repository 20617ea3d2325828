#pragma once
// OLE DB initialization strings ("Provider=SQLOLEDB.1;Data Source=srv;…"): reading them into properties and
// writing properties back in the form the data link editor of Windows reads.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace dataaccess {

struct InitProperty {
  QString key;  // as written, with "==" read as "="; keys compare without regard to case
  QString value;
  bool operator==(const InitProperty&) const = default;
};
using InitProperties = std::vector<InitProperty>;

// The properties in the order written, or no value when the text breaks the grammar (an unclosed quote, text
// after a closing quote, a key without "=", an unquoted value ending in a quote).
std::optional<InitProperties> parseInitString(const QString& text);

// The value of the last property of that key (as OLE DB takes it), or no value when the key is absent.
std::optional<QString> findProperty(const InitProperties& properties, const QString& key);

// "key=value" pairs joined by ";", each value bare when it can be, else in quotes that the parser reads back.
QString composeInitString(const InitProperties& properties);

}  // namespace dataaccess
