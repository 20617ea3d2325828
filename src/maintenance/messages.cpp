#include "maintenance/messages.h"

#include "text/strings.h"

namespace maintenance {
namespace {

// "服务器上找不到数据库“gone”" and, for more than one, "… 等 3 个数据库".
std::u16string notFoundPart(std::u16string_view first, size_t count) {
  if (count == 1) return text::format(u"服务器上找不到数据库“%1”", {first});
  return text::format(u"服务器上找不到数据库“%1”等 %2 个数据库", {first, text::number((long long)count)});
}

}  // namespace

std::u16string logsNotCleaned(std::u16string_view first, size_t count) {
  return notFoundPart(first, count) + (count == 1 ? u"，未清理它的日志！！" : u"，未清理它们的日志！！");
}

std::u16string notBackedUp(std::u16string_view first, size_t count) {
  return notFoundPart(first, count) + (count == 1 ? u"，未备份它！！" : u"，未备份它们！！");
}

}  // namespace maintenance
