#include "kerberos_realm.h"

#include "child_process.h"

#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

const char* const Variables[] = {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5CCNAME"};

// A port that nothing on 127.0.0.1 holds for TCP or UDP at this moment; the KDC listens on both.
int freeTcpAndUdpPort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(tcp);
      continue;
    }
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    const bool udpFree = ::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(udp);
    ::close(tcp);
    if (udpFree) return ntohs(address.sin_port);
  }
  throw std::runtime_error("no free loopback port for the KDC");
}

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The database's master key: made afresh for each realm, never written anywhere but the KDC's stash file.
std::string randomSecret() {
  std::random_device random;
  std::string secret;
  for (int i = 0; i < 32; ++i) secret += "0123456789abcdef"[random() % 16];
  return secret;
}

void write(const fs::path& file, const std::string& text) {
  std::ofstream out(file);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

bool KerberosRealm::available() {
  for (const char* tool : {"/usr/sbin/krb5kdc", "/usr/sbin/kdb5_util", "/usr/sbin/kadmin.local", "/usr/bin/kinit"}) {
    if (::access(tool, X_OK) != 0) return false;
  }
  return true;
}

KerberosRealm::KerberosRealm(RealmOptions options)
    : options_(std::move(options)), dir_(std::make_unique<QTemporaryDir>()) {
  if (!dir_->isValid()) throw std::runtime_error("cannot make a folder for the realm");
  folder_ = dir_->path().toStdString();
  for (const char* name : Variables) {
    const char* value = std::getenv(name);
    savedEnvironment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  port_ = freeTcpAndUdpPort();
  const std::string kdc = "127.0.0.1:" + std::to_string(port_);
  write(folder_ / "krb5.conf", "[libdefaults]\n"
                               "  default_realm = " + name() + "\n"
                               "  dns_lookup_kdc = false\n"
                               "  dns_lookup_realm = false\n"
                               "  rdns = false\n"
                               "  clockskew = " + std::to_string(options_.clockSkew.count()) + "\n"
                               "[realms]\n"
                               "  " + name() + " = {\n"
                               "    kdc = " + kdc + "\n"
                               "  }\n");
  write(folder_ / "kdc.conf", "[kdcdefaults]\n"
                              "  kdc_listen = " + kdc + "\n"
                              "  kdc_tcp_listen = " + kdc + "\n"
                              "[realms]\n"
                              "  " + name() + " = {\n"
                              "    database_name = " + (folder_ / "principal").string() + "\n"
                              "    key_stash_file = " + (folder_ / "stash").string() + "\n"
                              "    acl_file = " + (folder_ / "kadm5.acl").string() + "\n"
                              "    max_life = 10h\n"
                              "  }\n"
                              "[logging]\n"
                              "  kdc = FILE:" + (folder_ / "kdc.log").string() + "\n");
  ::setenv("KRB5_CONFIG", (folder_ / "krb5.conf").c_str(), 1);
  ::setenv("KRB5_KDC_PROFILE", (folder_ / "kdc.conf").c_str(), 1);
  ::setenv("KRB5CCNAME", ("FILE:" + credentialCache().string()).c_str(), 1);
  try {
    // On its standard input, twice, where no other process sees it.
    const std::string secret = randomSecret();
    run("kdb5_util", {"create", "-s", "-r", name()}, secret + "\n" + secret + "\n");
    startKdc();
  } catch (...) {
    stopKdc();
    for (const auto& [variable, value] : savedEnvironment_) {
      if (value) ::setenv(variable.c_str(), value->c_str(), 1);
      else ::unsetenv(variable.c_str());
    }
    throw;
  }
}

KerberosRealm::~KerberosRealm() {
  stopKdc();
  for (const auto& [variable, value] : savedEnvironment_) {
    if (value) ::setenv(variable.c_str(), value->c_str(), 1);
    else ::unsetenv(variable.c_str());
  }
}

void KerberosRealm::startKdc() {
  kdc_ = std::make_unique<QProcess>();
  kdc_->setProcessChannelMode(QProcess::MergedChannels);
  kdc_->setStandardOutputFile(QString::fromStdString((folder_ / "krb5kdc.out").string()));
  // A test that dies takes its KDC with it.
  kdc_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // -n: in the foreground, as a child of this process.
  kdc_->start("krb5kdc", {"-n", "-r", QString::fromStdString(name())});
  if (!kdc_->waitForStarted(10000)) throw std::runtime_error("krb5kdc did not start");
  for (int i = 0; i < 500 && kdc_->state() == QProcess::Running; ++i) {
    if (accepts(port_)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream log(folder_ / "kdc.log");
  const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  throw std::runtime_error("the KDC did not come up on port " + std::to_string(port_) + ": " + said);
}

void KerberosRealm::stopKdc() { stopChild(kdc_); }

void KerberosRealm::run(const std::string& program, const std::vector<std::string>& args,
                        const std::string& input) const {
  QStringList arguments;
  for (const auto& a : args) arguments << QString::fromStdString(a);
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QString::fromStdString(program), arguments);
  process.write(input.data(), qint64(input.size()));
  process.closeWriteChannel();
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    throw std::runtime_error(program + " failed: " + process.readAll().toStdString());
}

void KerberosRealm::kadmin(const std::string& query) const { run("kadmin.local", {"-q", query}); }

void KerberosRealm::addPrincipal(const std::string& principal) { kadmin("addprinc -randkey " + principal); }

void KerberosRealm::exportKeys(const std::string& principal, const fs::path& keytab) {
  kadmin("ktadd -norandkey -k " + keytab.string() + " " + principal);
}

void KerberosRealm::rekey(const std::string& principal) { kadmin("cpw -randkey " + principal); }

void KerberosRealm::writeEmptyKeytab(const fs::path& keytab) {
  // The file keytab's format version, 0x0502, and no entry.
  std::ofstream out(keytab, std::ios::binary);
  out.write("\x05\x02", 2);
  if (!out) throw std::runtime_error("cannot write " + keytab.string());
}

void KerberosRealm::obtainTicket(const std::string& principal, const fs::path& keytab,
                                 std::optional<std::chrono::seconds> lifetime) {
  std::vector<std::string> args{"-k", "-t", keytab.string()};
  if (lifetime) args.insert(args.end(), {"-l", std::to_string(lifetime->count()) + "s"});
  args.push_back(principal);
  run("kinit", args);
}

fs::path KerberosRealm::addUserWithTicket(const std::string& user) {
  const fs::path keytab = folder_ / (user + ".keytab");
  addPrincipal(user);
  exportKeys(user, keytab);
  obtainTicket(user, keytab);
  return keytab;
}

void KerberosRealm::destroyTickets() { run("kdestroy", {"-q"}); }

void KerberosRealm::addSqlService(int port, const fs::path& keytab) {
  const std::string principal = "MSSQLSvc/127.0.0.1:" + std::to_string(port);
  addPrincipal(principal);
  exportKeys(principal, keytab);
}

}  // namespace testsupport
