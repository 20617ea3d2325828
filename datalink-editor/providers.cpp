#include "datalink-editor/providers.h"

namespace datalinkeditor {
namespace {

QString baseName(const QString& provider) {
  const QString trimmed = provider.trimmed();
  return trimmed.left(trimmed.indexOf(u'.')).toLower();
}

}  // namespace

const std::vector<Provider>& knownProviders() {
  static const std::vector<Provider> providers{
      {QStringLiteral("MSOLEDBSQL.1"), QStringLiteral("Microsoft OLE DB Driver for SQL Server")},
      {QStringLiteral("MSDASQL.1"), QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers")},
      {QStringLiteral("SQLOLEDB.1"), QStringLiteral("Microsoft OLE DB Provider for SQL Server")},
      {QStringLiteral("SQLNCLI11.1"), QStringLiteral("SQL Server Native Client 11.0")},
  };
  return providers;
}

const Provider& defaultProvider() { return knownProviders()[2]; }

std::optional<size_t> knownProviderIndex(const QString& provider) {
  const QString base = baseName(provider);
  const auto& providers = knownProviders();
  for (size_t i = 0; i < providers.size(); ++i) {
    if (baseName(providers[i].id) == base) return i;
  }
  return std::nullopt;
}

}  // namespace datalinkeditor
