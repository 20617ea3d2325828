#include "dataaccess/messages.h"

#include "text/strings.h"

namespace dataaccess::messages {

using text::format;

// The query object's own text, which the tool's users know from the original.
std::u16string missingConnection() { return u"Missing Connection or ConnectionString"; }

std::u16string noDataLinkFile(std::u16string_view path) {
  return format(u"找不到数据链接文件“%1”，请先点击“选择数据库”，在数据链接属性中设置服务器并保存", {path});
}

std::u16string unreadableDataLinkFile(std::u16string_view path, std::u16string_view reason) {
  return format(u"无法读取数据链接文件“%1”（%2），请检查它的访问权限", {path, reason});
}

std::u16string emptyDataLinkFile(std::u16string_view path) {
  return format(u"数据链接文件“%1”是空的，还没有保存过连接设置，请点击“选择数据库”，设置服务器后保存", {path});
}

std::u16string notDataLinkFile(std::u16string_view path) {
  return format(u"文件“%1”不是数据链接文件，请点击“选择数据库”重新设置连接并保存", {path});
}

std::u16string unsupportedProvider(std::u16string_view provider, std::u16string_view source) {
  if (source.empty()) return format(u"连接字符串中的提供程序“%1”不受支持，请改用 SQL Server 的提供程序", {provider});
  return format(u"数据链接文件“%2”中的提供程序“%1”不受支持，请点击“选择数据库”，改选 SQL Server 的提供程序",
                {provider, source});
}

std::u16string noSqlServerDriver() {
  return u"没有注册 SQL Server 的 ODBC 驱动程序（FreeTDS，或 ODBC Driver 18/17 for SQL Server），"
         u"请安装 tdsodbc 软件包并在 odbcinst.ini 中注册 FreeTDS";
}

std::u16string unrepresentableValue(std::u16string_view property, std::u16string_view character) {
  if (character.empty()) {
    return format(u"连接属性“%1”的值中含有无法原样传给 ODBC 驱动程序的字符（如“}”或“Ž”），请在数据链接属性中修改它",
                  {property});
  }
  static constexpr char16_t hex[] = u"0123456789ABCDEF";
  std::u16string code = u"U+";
  for (int shift = 12; shift >= 0; shift -= 4) code += hex[(character.front() >> shift) & 0xF];
  // A control character, or half of a surrogate pair, is named by its code alone.
  const char16_t unit = character.front();
  const bool printable = unit >= 0x20 && (unit < 0xD800 || unit > 0xDFFF);
  const std::u16string shown = printable ? u"“" + std::u16string(character) + u"”（" + code + u"）" : code;
  return format(u"连接属性“%1”的值中的字符%2无法原样传给 ODBC 驱动程序，请在数据链接属性中修改它", {property, shown});
}

std::u16string unknownPropertyValue(std::u16string_view property, std::u16string_view value,
                                    const std::vector<std::u16string>& accepted) {
  return format(u"连接属性“%1”的值“%2”无效，它只能是 %3 之一，请在数据链接属性中修改它",
                {property, value, text::join(accepted, u"、")});
}

std::u16string strictUnavailable() {
  return u"数据链接要求严格加密（“Use Encryption for Data”为 Strict），这需要 TDS 8.0，而本机的 FreeTDS 1.3 不支持，"
         u"请在数据链接属性中把它改为 Mandatory";
}

std::u16string uncheckableHostName(std::u16string_view hostNameInCertificate) {
  return format(u"数据链接中的“Host Name In Certificate”为“%1”，与服务器名称不同，而本机的 FreeTDS 只能按所连接的主机名"
                u"核对服务器证书，请删除这个属性，或者直接用“%1”作为服务器名称连接",
                {hostNameInCertificate});
}

std::u16string unwritableServerName() {
  return u"数据链接的服务器名称含有空白、换行、“;”、“#”或非 ASCII 字符，或者太长，或者端口不是 1 到 65535 之间的数字，"
         u"无法照原样写入 FreeTDS 的连接配置，请在数据链接属性中改正服务器名称";
}

std::u16string notOverTcp(std::u16string_view dataSource) {
  return format(u"数据链接的服务器“%1”要通过命名管道（np:）、共享内存（lpc:）或 LocalDB 连接，而本平台只能通过 TCP "
                u"连接 SQL Server，请在数据链接属性中改写服务器名称：主机名或 IP 地址，命名实例写成“主机\\实例”，"
                u"需要时在后面加“,端口”",
                {dataSource});
}

std::u16string privateConfUnwritable(std::u16string_view folder, std::u16string_view reason) {
  return format(u"无法在“%1”中写入本次连接的 FreeTDS 配置（%2），请检查这个文件夹是否存在、是否可写", {folder, reason});
}

std::u16string privateFolderUnavailable(std::u16string_view runtime, std::u16string_view temporary,
                                        std::u16string_view reason) {
  const std::u16string runtimeState =
      runtime.empty() ? u"没有设置 XDG_RUNTIME_DIR"
                      : format(u"XDG_RUNTIME_DIR 所指的“%1”不是当前用户独有的、权限为 0700 的文件夹，不能使用", {runtime});
  return format(u"%1，而在临时文件夹“%2”中也无法为本次连接建立只属于当前用户的文件夹（%3），因此无法写入核对服务器证书"
                u"所需的 FreeTDS 配置，请检查临时文件夹是否存在、是否可写，或者把 XDG_RUNTIME_DIR 设为当前用户独有的、"
                u"权限为 0700 的文件夹",
                {runtimeState, temporary, reason});
}

std::u16string privateConfFolderUnsafe(std::u16string_view folder) {
  return format(u"为本次连接建立的文件夹“%1”已被换成其他用户的文件夹，不能在其中写入连接配置，"
                u"请检查临时文件夹是否只有可信的用户能改动，或者把 XDG_RUNTIME_DIR 设为当前用户独有的、权限为 0700 的文件夹",
                {folder});
}

std::u16string privateConfUnreadable(std::u16string_view path, std::u16string_view reason) {
  return format(u"FreeTDS 无法通过“%1”读取本次连接的配置（%2），为免它改用其他的 freetds.conf，连接没有进行，"
                u"请确认 /proc 已经挂载",
                {path, reason});
}

std::u16string privateConfUnavailable() {
  return u"数据链接要求加密并核对服务器证书，而本机通过 FreeTDS 连接，在这个系统上无法为它写入核对证书所需的连接配置，"
         u"请安装 Microsoft 的 ODBC Driver 18 for SQL Server，或者在数据链接属性中把“Trust Server Certificate”设为 True";
}

std::u16string notOpen() { return u"查询没有打开，无法读取数据"; }
std::u16string isOpen() { return u"查询已打开，不能更改连接字符串"; }
std::u16string noResultSet() { return u"CommandText does not return a result set"; }
std::u16string noSuchField(std::u16string_view name) { return format(u"结果中没有名为“%1”的列", {name}); }
std::u16string noCurrentRow() { return u"已经读过最后一行，没有当前行"; }
std::u16string errorWithoutText() { return u"服务器报告了错误，但没有给出说明"; }

namespace {

std::u16string theServer(std::u16string_view server) {
  return server.empty() ? u"服务器" : format(u"服务器“%1”", {server});
}

std::u16string withDetail(std::u16string_view text, std::u16string_view detail) {
  std::u16string out(text);
  if (!detail.empty()) out += u"（" + std::u16string(detail) + u"）";
  return out;
}

}  // namespace

std::u16string connectionLost(std::u16string_view driverText) {
  return withDetail(u"与服务器的连接已断开，再次操作时会重新连接", driverText);
}

std::u16string closedByServerDuringBatch() {
  return u"服务器在执行过程中关闭了连接：已报告完成的操作已经执行，其余的操作可能执行了，也可能没有，请查看服务器上的结果；"
         u"再次操作时会重新连接";
}

std::u16string closedByServerAtLogin(std::u16string_view server) {
  return theServer(server) + u"在登录后随即关闭了连接，没有在它上面执行任何语句，请确认它是正常运行的 SQL Server";
}

std::u16string reconnectFailed(std::u16string_view reason) {
  return u"与服务器的连接已断开，重新连接失败：" + std::u16string(reason);
}

std::u16string serverUnreachable(std::u16string_view server, std::u16string_view detail) {
  return withDetail(u"无法访问" + theServer(server) +
                        u"：找不到它，或者它没有运行、不接受连接，请检查数据链接中的服务器名称和端口",
                    detail);
}

std::u16string closedDuringLogin(std::u16string_view server, std::u16string_view detail) {
  return withDetail(theServer(server) + u"在登录过程中关闭了连接，请确认它是正常运行的 SQL Server", detail);
}

std::u16string loginTimedOut(std::u16string_view server, int seconds, std::u16string_view detail) {
  return withDetail(theServer(server) +
                        format(u"在 %1 秒内没有回应登录（数据链接的连接超时），请检查它是否正常运行", {text::number(seconds)}),
                    detail);
}

std::u16string browserSilent(std::u16string_view host, std::u16string_view instance) {
  return format(u"主机“%1”上的 SQL Server Browser 没有回应实例“%2”的端口查询：请确认该主机上有这个实例、"
                u"SQL Server Browser 服务正在运行并且 UDP 端口 1434 没有被防火墙阻挡，"
                u"或者在数据链接的服务器名称中写明实例的端口（%1\\%2,端口）",
                {host, instance});
}

std::u16string noEncryptionOffered(std::u16string_view server) {
  return theServer(server) +
         u"不提供加密，所以没有向它发送登录信息和密码（它可能不是要连接的 SQL Server，或者连接途中有人冒充它），"
         u"请检查数据链接中的服务器名称和端口";
}

std::u16string sessionNotEncrypted(std::u16string_view server) {
  return theServer(server) +
         u"表示这个连接除了登录以外都没有加密，所以没有在它上面发送任何语句就断开了（连接途中可能有人改动了加密协商），"
         u"请检查本机到服务器之间的网络";
}

std::u16string untrustedCertificate(std::u16string_view server, std::u16string_view subject,
                                    std::u16string_view issuer, std::u16string_view reason) {
  return theServer(server) +
         format(u"的证书不受信任（使用者：%1；颁发者：%2；%3），请在数据链接属性中把“Trust Server Certificate”"
                u"设为 True，或者把颁发者的证书加入本机系统的受信任证书",
                {subject, issuer, reason});
}

std::u16string hostNameMismatch(std::u16string_view server, std::u16string_view host,
                                const std::vector<std::u16string>& names) {
  const std::u16string held =
      names.empty() ? u"证书上没有主机名" : format(u"证书是为“%1”颁发的", {text::join(names, u"”“")});
  return theServer(server) +
         format(u"的证书与连接的主机名“%1”不符（%2），请在数据链接中改用证书上的名称连接，或者把“Trust Server "
                u"Certificate”设为 True",
                {host, held});
}

namespace {

std::u16string asIdentity(std::u16string_view client) {
  return client.empty() ? std::u16string() : format(u"（本机的 Kerberos 身份为 %1）", {client});
}

}  // namespace

std::u16string noKerberosTicket(std::u16string_view server, std::u16string_view realm) {
  const std::u16string kinit = realm.empty() ? u"kinit 用户名@域" : format(u"kinit 用户名@%1", {realm});
  return u"没有 Kerberos 票据，无法以 Windows 身份（集成安全）登录" + theServer(server) +
         format(u"，请先用 %1 获取票据，再连接", {kinit});
}

std::u16string kerberosTicketExpired(std::u16string_view server, std::u16string_view client) {
  const std::u16string ticket = client.empty() ? u"Kerberos 票据" : format(u"%1 的 Kerberos 票据", {client});
  return ticket + u"已过期，无法以 Windows 身份（集成安全）登录" + theServer(server) + u"，请用 kinit 重新获取票据，再连接";
}

std::u16string unknownServicePrincipal(std::u16string_view server, std::u16string_view service) {
  return u"Kerberos 的 KDC 中没有" + theServer(server) + format(u"的服务主体 %1，无法为它取得票据，", {service}) +
         u"请让域管理员为 SQL Server 的服务帐户注册这个服务主体名称（SPN），或者在数据链接中使用服务器注册时的完整名称和端口";
}

std::u16string kerberosFailed(std::u16string_view server, std::u16string_view detail) {
  return withDetail(u"Kerberos 无法为登录" + theServer(server) + u"取得票据，请用 klist 检查票据，并检查本机的 Kerberos 配置",
                    detail);
}

std::u16string windowsLoginRefused(std::u16string_view server, std::u16string_view client,
                                   std::u16string_view serverText) {
  return theServer(server) + u"拒绝了 Windows 登录" + asIdentity(client) + u"：" + std::u16string(serverText) +
         u"，请让服务器的管理员为这个 Windows 帐户创建登录（CREATE LOGIN … FROM WINDOWS）";
}

std::u16string windowsLoginUntrusted(std::u16string_view server, std::u16string_view client,
                                     std::u16string_view service, std::u16string_view serverText) {
  const std::u16string principal = service.empty() ? u"它的服务主体" : format(u"服务主体 %1 ", {service});
  return theServer(server) + u"不接受 Windows 登录" + asIdentity(client) + u"：" + std::u16string(serverText) +
         u"，服务器无法验证这张票据：它可能没有" + principal +
         u"的当前密钥，或者不信任这个域，请让服务器的管理员检查它的 Kerberos 设置";
}

}  // namespace dataaccess::messages
