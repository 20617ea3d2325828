#pragma once
// The OLE DB providers the editor offers: those the data-access layer can connect through.

#include "dataaccess/init_string.h"

#include <QString>

#include <optional>
#include <vector>

namespace datalinkeditor {

struct Provider {
  QString id;    // as written into the file ("SQLOLEDB.1")
  QString name;  // as the list shows it
  // The encryption properties it knows, each with the value it takes when a link does not set it.
  dataaccess::InitProperties defaults;
};

// In the order of the Windows list, which sorts by name.
const std::vector<Provider>& knownProviders();

// What an empty or new data link starts with: SQL Server's own provider.
const Provider& defaultProvider();

// The known provider a file's value names, matched without regard to case or to the version after the first "."
// ("SQLOLEDB" and "sqloledb.1" both name SQLOLEDB.1); no value for any other provider.
std::optional<size_t> knownProviderIndex(const QString& provider);

// The properties with defaults that the provider a file's value names knows; none for a provider the editor does
// not know.
dataaccess::InitProperties providerDefaults(const QString& provider);

}  // namespace datalinkeditor
