#pragma once
// Qt's own texts in Chinese: the standard buttons ("确定", "取消") and the captions of Qt's dialogs.

class QCoreApplication;

namespace platform {

// Loads Qt's Chinese translation (qtbase_zh_CN from Qt's translations folder) into the application, whatever the
// system's language, since every other text of the program is Chinese. False when it is not installed; Qt's
// English texts stay then.
bool installQtTranslation(QCoreApplication& application);

}  // namespace platform
