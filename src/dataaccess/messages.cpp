#include "dataaccess/messages.h"

namespace dataaccess::messages {

// The query object's own text, which the tool's users know from the original.
QString missingConnection() { return QStringLiteral("Missing Connection or ConnectionString"); }

QString noDataLinkFile(const QString& path) {
  return QStringLiteral("找不到数据链接文件“%1”，请先点击“选择数据库”，在数据链接属性中设置服务器并保存").arg(path);
}

QString unreadableDataLinkFile(const QString& path, const QString& reason) {
  return QStringLiteral("无法读取数据链接文件“%1”（%2），请检查它的访问权限").arg(path, reason);
}

QString emptyDataLinkFile(const QString& path) {
  return QStringLiteral("数据链接文件“%1”是空的，还没有保存过连接设置，请点击“选择数据库”，设置服务器后保存").arg(path);
}

QString notDataLinkFile(const QString& path) {
  return QStringLiteral("文件“%1”不是数据链接文件，请点击“选择数据库”重新设置连接并保存").arg(path);
}

QString unsupportedProvider(const QString& provider, const QString& source) {
  if (source.isEmpty()) {
    return QStringLiteral("连接字符串中的提供程序“%1”不受支持，请改用 SQL Server 的提供程序").arg(provider);
  }
  return QStringLiteral("数据链接文件“%2”中的提供程序“%1”不受支持，请点击“选择数据库”，改选 SQL Server 的提供程序")
      .arg(provider, source);
}

QString noSqlServerDriver() {
  return QStringLiteral(
      "没有注册 SQL Server 的 ODBC 驱动程序（FreeTDS，或 ODBC Driver 18/17 for SQL Server），"
      "请安装 tdsodbc 软件包并在 odbcinst.ini 中注册 FreeTDS");
}

QString unrepresentableValue(const QString& property) {
  return QStringLiteral("连接属性“%1”的值中含有“};”，无法传给 ODBC 驱动程序，请在数据链接属性中修改它").arg(property);
}

QString notOpen() { return QStringLiteral("查询没有打开，无法读取数据"); }
QString isOpen() { return QStringLiteral("查询已打开，不能更改连接字符串"); }
QString noResultSet() { return QStringLiteral("CommandText does not return a result set"); }
QString noSuchField(const QString& name) { return QStringLiteral("结果中没有名为“%1”的列").arg(name); }
QString noCurrentRow() { return QStringLiteral("已经读过最后一行，没有当前行"); }
QString errorWithoutText() { return QStringLiteral("服务器报告了错误，但没有给出说明"); }

namespace {

QString theServer(const QString& server) {
  return server.isEmpty() ? QStringLiteral("服务器") : QStringLiteral("服务器“%1”").arg(server);
}

QString withDetail(const QString& text, const QString& detail) {
  return detail.isEmpty() ? text : text + QStringLiteral("（") + detail + QStringLiteral("）");
}

}  // namespace

QString connectionLost(const QString& driverText) {
  const QString lost = QStringLiteral("与服务器的连接已断开，再次操作时会重新连接");
  return withDetail(lost, driverText);
}

QString reconnectFailed(const QString& reason) {
  return QStringLiteral("与服务器的连接已断开，重新连接失败：") + reason;
}

QString serverUnreachable(const QString& server, const QString& detail) {
  return withDetail(QStringLiteral("无法访问") + theServer(server) +
                        QStringLiteral("：找不到它，或者它没有运行、不接受连接，请检查数据链接中的服务器名称和端口"),
                    detail);
}

QString closedDuringLogin(const QString& server, const QString& detail) {
  return withDetail(theServer(server) + QStringLiteral("在登录过程中关闭了连接，请确认它是正常运行的 SQL Server"),
                    detail);
}

QString loginTimedOut(const QString& server, int seconds, const QString& detail) {
  return withDetail(theServer(server) + QStringLiteral("在 %1 秒内没有回应登录（数据链接的连接超时），请检查它是否正常运行")
                                            .arg(seconds),
                    detail);
}

}  // namespace dataaccess::messages
