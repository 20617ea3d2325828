#include "windows/demo_actions.h"

#include "windows/shell_services.h"
#include "windows/text.h"

namespace win32 {

void DemoActions::chooseDataLink() { shellOpen(owner_, dataLinkFile_); }

void DemoActions::listDatabases(DatabaseNames& names) {
  names.clear();
  for (const char16_t* name : {u"master", u"model", u"msdb", u"O'Neil", u"Sales", u"tempdb", u"销售数据"})
    names.append(name);
}

std::u16string DemoActions::cleanLogs(const std::vector<CheckListItem>&) { return u"删除日志成功！！"; }

std::u16string DemoActions::backUp(const std::vector<CheckListItem>&, const std::u16string&, BackupKind) {
  return u"备份成功！！";
}

std::optional<std::u16string> DemoActions::errorMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fromUtf8(e.what());
  } catch (...) {
    return u"未知错误";
  }
}

}  // namespace win32
