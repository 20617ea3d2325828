#include "datalink-editor/saved_form.h"

#include "dataaccess/udl_file.h"
#include "datalink-editor/link_properties.h"

#include <QStringList>

#include <algorithm>

namespace datalinkeditor {
namespace {

const QStringList WindowsOrder{
    QStringLiteral("provider"),      QStringLiteral("password"),        QStringLiteral("integrated security"),
    QStringLiteral("persist security info"), QStringLiteral("user id"), QStringLiteral("initial catalog"),
    QStringLiteral("data source"),
};

qsizetype rank(const dataaccess::InitProperty& property) {
  const qsizetype index = WindowsOrder.indexOf(property.key.trimmed().toLower());
  return index < 0 ? WindowsOrder.size() : index;
}

bool isPassword(const dataaccess::InitProperty& property) { return rank(property) == 1; }

}  // namespace

dataaccess::InitProperties savedProperties(const dataaccess::InitProperties& all) {
  const bool persist = LinkProperties(all).savePassword();
  dataaccess::InitProperties saved;
  for (const auto& property : all) {
    if (property.key.trimmed().isEmpty()) continue;
    if (isPassword(property) && !persist) continue;
    saved.push_back(property);
  }
  std::stable_sort(saved.begin(), saved.end(), [](const auto& a, const auto& b) { return rank(a) < rank(b); });
  return saved;
}

bool holdsPassword(const dataaccess::InitProperties& saved) {
  return std::any_of(saved.begin(), saved.end(), [](const auto& p) { return isPassword(p) && !p.value.isEmpty(); });
}

QByteArray fileBytes(const dataaccess::InitProperties& saved) {
  return dataaccess::writeUdl(dataaccess::composeInitString(saved));
}

}  // namespace datalinkeditor
