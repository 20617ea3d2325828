#include "datalink-editor/providers.h"

namespace datalinkeditor {
namespace {

QString baseName(const QString& provider) {
  const QString trimmed = provider.trimmed();
  return trimmed.left(trimmed.indexOf(u'.')).toLower();
}

const std::u16string UseEncryption = u"Use Encryption for Data";
const std::u16string TrustCertificate = u"Trust Server Certificate";

// SQLOLEDB, Native Client and the OLE DB Driver up to 18 encrypt only when asked to.
const dataaccess::InitProperties EncryptionWhenAsked{
    {UseEncryption, u"False"},
    {TrustCertificate, u"False"},
};

// Driver 19 encrypts unless told otherwise and can check the certificate for another name than the server's.
const dataaccess::InitProperties EncryptionMandatory{
    {UseEncryption, u"Mandatory"},
    {TrustCertificate, u"False"},
    {u"Host Name In Certificate", {}},
};

}  // namespace

const std::vector<Provider>& knownProviders() {
  static const std::vector<Provider> providers{
      {QStringLiteral("MSOLEDBSQL19.1"), QStringLiteral("Microsoft OLE DB Driver 19 for SQL Server"),
       EncryptionMandatory},
      {QStringLiteral("MSOLEDBSQL.1"), QStringLiteral("Microsoft OLE DB Driver for SQL Server"), EncryptionWhenAsked},
      // ODBC's provider passes the connection on to a driver, whose own settings decide.
      {QStringLiteral("MSDASQL.1"), QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers"), {}},
      {QStringLiteral("SQLOLEDB.1"), QStringLiteral("Microsoft OLE DB Provider for SQL Server"), EncryptionWhenAsked},
      {QStringLiteral("SQLNCLI11.1"), QStringLiteral("SQL Server Native Client 11.0"), EncryptionWhenAsked},
  };
  return providers;
}

const Provider& defaultProvider() { return knownProviders()[*knownProviderIndex(QStringLiteral("SQLOLEDB"))]; }

std::optional<size_t> knownProviderIndex(const QString& provider) {
  const QString base = baseName(provider);
  const auto& providers = knownProviders();
  for (size_t i = 0; i < providers.size(); ++i) {
    if (baseName(providers[i].id) == base) return i;
  }
  return std::nullopt;
}

dataaccess::InitProperties providerDefaults(const QString& provider) {
  const auto index = knownProviderIndex(provider);
  return index ? knownProviders()[*index].defaults : dataaccess::InitProperties{};
}

}  // namespace datalinkeditor
