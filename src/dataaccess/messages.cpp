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

QString unknownPropertyValue(const QString& property, const QString& value, const QStringList& accepted) {
  return QStringLiteral("连接属性“%1”的值“%2”无效，它只能是 %3 之一，请在数据链接属性中修改它")
      .arg(property, value, accepted.join(QStringLiteral("、")));
}

QString strictUnavailable() {
  return QStringLiteral(
      "数据链接要求严格加密（“Use Encryption for Data”为 Strict），这需要 TDS 8.0，而本机的 FreeTDS 1.3 不支持，"
      "请在数据链接属性中把它改为 Mandatory");
}

QString uncheckableHostName(const QString& hostNameInCertificate) {
  return QStringLiteral(
             "数据链接中的“Host Name In Certificate”为“%1”，与服务器名称不同，而本机的 FreeTDS 只能按所连接的主机名"
             "核对服务器证书，请删除这个属性，或者直接用“%1”作为服务器名称连接")
      .arg(hostNameInCertificate);
}

QString unwritableServerName() {
  return QStringLiteral(
      "数据链接的服务器名称含有空白、换行、“;”、“#”或非 ASCII 字符，或者太长，或者端口不是 1 到 65535 之间的数字，"
      "无法照原样写入 FreeTDS 的连接配置，请在数据链接属性中改正服务器名称");
}

QString privateConfUnwritable(const QString& folder, const QString& reason) {
  return QStringLiteral("无法在“%1”中写入本次连接的 FreeTDS 配置（%2），请检查这个文件夹是否存在、是否可写")
      .arg(folder, reason);
}

QString privateConfFolderUnsafe(const QString& folder) {
  return QStringLiteral(
             "文件夹“%1”不是当前用户独有的（属于其他用户，或者其他用户也能访问），不能在其中写入连接配置，"
             "请删除它后重试，或者设置 XDG_RUNTIME_DIR")
      .arg(folder);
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

QString browserSilent(const QString& host, const QString& instance) {
  return QStringLiteral(
             "主机“%1”上的 SQL Server Browser 没有回应实例“%2”的端口查询：请确认该主机上有这个实例、"
             "SQL Server Browser 服务正在运行并且 UDP 端口 1434 没有被防火墙阻挡，"
             "或者在数据链接的服务器名称中写明实例的端口（%1\\%2,端口）")
      .arg(host, instance);
}

QString noEncryptionOffered(const QString& server) {
  return theServer(server) +
         QStringLiteral(
             "不提供加密，所以没有向它发送登录信息和密码（它可能不是要连接的 SQL Server，或者连接途中有人冒充它），"
             "请检查数据链接中的服务器名称和端口");
}

QString untrustedCertificate(const QString& server, const QString& subject, const QString& issuer,
                             const QString& reason) {
  return theServer(server) +
         QStringLiteral("的证书不受信任（使用者：%1；颁发者：%2；%3），请在数据链接属性中把“Trust Server Certificate”"
                        "设为 True，或者把颁发者的证书加入本机系统的受信任证书")
             .arg(subject, issuer, reason);
}

QString hostNameMismatch(const QString& server, const QString& host, const QStringList& names) {
  const QString held = names.isEmpty() ? QStringLiteral("证书上没有主机名")
                                       : QStringLiteral("证书是为“%1”颁发的").arg(names.join(QStringLiteral("”“")));
  return theServer(server) +
         QStringLiteral("的证书与连接的主机名“%1”不符（%2），请在数据链接中改用证书上的名称连接，或者把“Trust Server "
                        "Certificate”设为 True")
             .arg(host, held);
}

namespace {

QString asIdentity(const QString& client) {
  return client.isEmpty() ? QString() : QStringLiteral("（本机的 Kerberos 身份为 %1）").arg(client);
}

}  // namespace

QString noKerberosTicket(const QString& server, const QString& realm) {
  const QString kinit = realm.isEmpty() ? QStringLiteral("kinit 用户名@域") : QStringLiteral("kinit 用户名@%1").arg(realm);
  return QStringLiteral("没有 Kerberos 票据，无法以 Windows 身份（集成安全）登录") + theServer(server) +
         QStringLiteral("，请先用 %1 获取票据，再连接").arg(kinit);
}

QString kerberosTicketExpired(const QString& server, const QString& client) {
  const QString ticket = client.isEmpty() ? QStringLiteral("Kerberos 票据") : QStringLiteral("%1 的 Kerberos 票据").arg(client);
  return ticket + QStringLiteral("已过期，无法以 Windows 身份（集成安全）登录") + theServer(server) +
         QStringLiteral("，请用 kinit 重新获取票据，再连接");
}

QString unknownServicePrincipal(const QString& server, const QString& service) {
  return QStringLiteral("Kerberos 的 KDC 中没有") + theServer(server) + QStringLiteral("的服务主体 %1，无法为它取得票据，").arg(service) +
         QStringLiteral("请让域管理员为 SQL Server 的服务帐户注册这个服务主体名称（SPN），或者在数据链接中使用服务器注册时的完整名称和端口");
}

QString kerberosFailed(const QString& server, const QString& detail) {
  return withDetail(QStringLiteral("Kerberos 无法为登录") + theServer(server) +
                        QStringLiteral("取得票据，请用 klist 检查票据，并检查本机的 Kerberos 配置"),
                    detail);
}

QString windowsLoginRefused(const QString& server, const QString& client, const QString& serverText) {
  return theServer(server) + QStringLiteral("拒绝了 Windows 登录") + asIdentity(client) + QStringLiteral("：") +
         serverText + QStringLiteral("，请让服务器的管理员为这个 Windows 帐户创建登录（CREATE LOGIN … FROM WINDOWS）");
}

QString windowsLoginUntrusted(const QString& server, const QString& client, const QString& service,
                              const QString& serverText) {
  const QString principal = service.isEmpty() ? QStringLiteral("它的服务主体") : QStringLiteral("服务主体 %1 ").arg(service);
  return theServer(server) + QStringLiteral("不接受 Windows 登录") + asIdentity(client) + QStringLiteral("：") +
         serverText + QStringLiteral("，服务器无法验证这张票据：它可能没有") + principal +
         QStringLiteral("的当前密钥，或者不信任这个域，请让服务器的管理员检查它的 Kerberos 设置");
}

}  // namespace dataaccess::messages
