// standin: a SQL Server stand-in for tests and the demo, on 127.0.0.1 unless told another address.

#include "command_line.h"
#include "engine/core/text.h"
#include "kerberos/acceptor.h"
#include "tds/journal.h"
#include "tds/listener.h"
#include "tds/self_signed_certificate.h"
#include "tds/tls_context.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <pthread.h>
#include <thread>

int main(int argc, char** argv) {
  using namespace standin;
  CommandLine line;
  try {
    line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "standin: %s\n%s", e.what(), usage().c_str());
    return 2;
  }

  standin::text::setCaseSensitive(line.caseSensitive);

  // SIGTERM and SIGINT are taken by one thread that stops the listener; every other thread has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    const auto server = Server::open(line.server);
    tds::Journal journal(line.server.stateDir / "journal.log");
    std::unique_ptr<tds::TlsContext> tls;
    if (line.encryption != tds::EncryptionMode::Unavailable) {
      const tds::CertificateFiles files = line.certificate.empty()
                                              ? tds::selfSignedCertificate(line.server.stateDir)
                                              : tds::CertificateFiles{line.certificate, line.privateKey};
      tls = std::make_unique<tds::TlsContext>(files.certificate, files.privateKey);
    }
    if (!line.keytab.empty()) kerberos::checkKeytab(line.keytab);
    tds::Listener listener(*server, journal, line.listenAddress, line.port, line.packetSize, line.loginFault,
                           {tls.get(), line.encryption, line.strict},
                           {line.keytab, line.server.stateDir / "kerberos-replay-cache", line.domain,
                            line.server.instanceName},
                           line.closeAtBatch);
    // An IPv6 address in brackets, so that the port is told from it.
    const bool v6 = line.listenAddress.find(':') != std::string::npos;
    std::printf(v6 ? "listening on [%s]:%u\n" : "listening on %s:%u\n", line.listenAddress.c_str(),
                unsigned(listener.port()));
    std::fflush(stdout);

    std::thread signals([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      listener.stop();
    });
    try {
      listener.run();
    } catch (...) {
      signals.detach();
      throw;
    }
    signals.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "standin: %s\n", e.what());
    return 1;
  }
  return 0;
}
