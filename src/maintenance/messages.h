#pragma once
// The texts the window shows when a maintenance action returns. Like the window's other texts they end in "！！":
// the error display adds nothing to them.

#include <cstddef>
#include <string>
#include <string_view>

namespace maintenance {

inline const std::u16string LogCleanupSucceeded = u"删除日志成功！！";
inline const std::u16string BackupSucceeded = u"备份成功！！";

// In place of the success message when the server has no database of some of the checked names: the first of
// them, and how many there are.
std::u16string logsNotCleaned(std::u16string_view first, size_t count);
std::u16string notBackedUp(std::u16string_view first, size_t count);

}  // namespace maintenance
