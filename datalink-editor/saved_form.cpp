#include "datalink-editor/saved_form.h"

#include "dataaccess/udl_file.h"
#include "datalink-editor/link_properties.h"
#include "text/strings.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace datalinkeditor {
namespace {

constexpr std::u16string_view WindowsOrder[] = {
    u"provider", u"password", u"integrated security", u"persist security info", u"user id", u"initial catalog",
    u"data source",
};

size_t rank(const dataaccess::InitProperty& property) {
  const std::u16string key = text::trimmed(property.key);
  const auto found = std::find_if(std::begin(WindowsOrder), std::end(WindowsOrder),
                                  [&](std::u16string_view known) { return text::equalsIgnoringCase(key, known); });
  return size_t(found - std::begin(WindowsOrder));
}

bool isPassword(const dataaccess::InitProperty& property) { return rank(property) == 1; }

}  // namespace

dataaccess::InitProperties savedProperties(const dataaccess::InitProperties& all) {
  const bool persist = LinkProperties(all).savePassword();
  dataaccess::InitProperties saved;
  for (const auto& property : all) {
    if (text::trimmed(property.key).empty()) continue;
    if (isPassword(property) && !persist) continue;
    saved.push_back(property);
  }
  std::stable_sort(saved.begin(), saved.end(), [](const auto& a, const auto& b) { return rank(a) < rank(b); });
  return saved;
}

bool holdsPassword(const dataaccess::InitProperties& saved) {
  return std::any_of(saved.begin(), saved.end(), [](const auto& p) { return isPassword(p) && !p.value.empty(); });
}

QByteArray fileBytes(const dataaccess::InitProperties& saved) {
  return QByteArray::fromStdString(dataaccess::writeUdl(dataaccess::composeInitString(saved)));
}

}  // namespace datalinkeditor
