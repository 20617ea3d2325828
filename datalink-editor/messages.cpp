#include "datalink-editor/messages.h"

namespace datalinkeditor::messages {

QString title() { return QStringLiteral("数据链接属性"); }

QString unreadableFile(const QString& path, const QString& reason) {
  return QStringLiteral("无法读取数据链接文件“%1”：%2。\n各页显示的是空白设置；只有在您确认后，“确定”才会替换这个文件。")
      .arg(path, reason);
}

QString unparsableFile(const QString& path) {
  return QStringLiteral("文件“%1”不是可以识别的数据链接文件，无法读出其中的设置。\n"
                        "各页显示的是空白设置；只有在您确认后，“确定”才会替换这个文件。")
      .arg(path);
}

QString confirmReplace(const QString& path) {
  return QStringLiteral("文件“%1”原有的内容无法识别，保存将用现在的设置替换它。\n要替换吗？").arg(path);
}

QString plainTextPassword(const QString& path) {
  return QStringLiteral("密码将以明文形式保存在文件“%1”中，能读取这个文件的人都能看到它。"
                        "保存后只有文件的所有者可以读写这个文件。\n要保存密码吗？")
      .arg(path);
}

QString cannotSave(const QString& path, const QString& reason) {
  return QStringLiteral("无法保存数据链接文件“%1”：%2").arg(path, reason);
}

QString connectionSucceeded() { return QStringLiteral("测试连接成功。"); }

}  // namespace datalinkeditor::messages
