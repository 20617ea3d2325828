#pragma once
// The SQL Server Browser ([MC-SQLR], UDP 1434), which tells a client the TCP port of each instance of its machine:
// the requests the tool sends, the answers it reads, and asking one browser for one instance's port.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace dataaccess {

// Clients send to this port and no other.
inline constexpr quint16 SqlBrowserPort = 1434;

struct BrowsedInstance {
  QString serverName;
  QString instanceName;
  QString tcpPort;  // as the answer gives it; empty when it names none
  bool operator==(const BrowsedInstance&) const = default;
};

// CLNT_BCAST_EX (every server that hears it, all its instances) and CLNT_UCAST_EX (one server, all its instances).
QByteArray broadcastRequest();
QByteArray unicastRequest();
// CLNT_UCAST_INST: 0x04, the instance's name, 0x00. No value for a name the request cannot carry: empty, holding a
// NUL, or past the protocol's 32 bytes.
std::optional<QByteArray> instanceRequest(const QString& instance);

// The instances an SVR_RESP datagram names, in its order; none for a datagram that is not one. An entry without a
// server or an instance name is left out.
std::vector<BrowsedInstance> readBrowserAnswer(const QByteArray& datagram);

// The TCP port that the browser at host gives for the instance (its name compared without regard to case, as SQL
// Server compares instance names), asked a few times within the time given. No value when no answer with a port
// from 1 to 65535 came for it: the host has no such instance, no browser runs there, or UDP 1434 does not reach it.
std::optional<quint16> askInstancePort(const QString& host, const QString& instance, std::chrono::milliseconds within);

}  // namespace dataaccess
