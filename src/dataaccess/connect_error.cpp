#include "dataaccess/connect_error.h"

#include "dataaccess/error_text.h"
#include "dataaccess/messages.h"

#include <algorithm>
#include <iterator>

namespace dataaccess {
namespace {

bool hasState(const std::vector<DiagRecord>& records, std::u16string_view state) {
  return std::any_of(records.begin(), records.end(), [&](const DiagRecord& r) { return r.state == state; });
}

bool hasNative(const std::vector<DiagRecord>& records, SQLINTEGER native) {
  return std::any_of(records.begin(), records.end(), [&](const DiagRecord& r) { return r.native == native; });
}

// SQL Server's refusal of a login, which it sends last and with every cause; for a Windows login, a ticket it
// cannot verify or trust.
constexpr SQLINTEGER LoginFailed = 18456;
constexpr SQLINTEGER UntrustedDomain = 18452;

// The server answered the login itself (a refused login is class 28, a database it cannot open class 42): its
// text is what the user needs, as it stands, before the driver's generic records. SQL Server sends the message
// that names the cause (4060 a database it cannot open, 4064 the login's default database, 18470 a disabled
// login, 18487/18488 a password expired or to be changed) and then 18456 "Login failed for user", which says no
// more than that; FreeTDS hands 18456 over first, so the others are put before it.
std::vector<DiagRecord> serverAnswers(const std::vector<DiagRecord>& records) {
  std::vector<DiagRecord> answers;
  std::copy_if(records.begin(), records.end(), std::back_inserter(answers),
               [](const DiagRecord& r) { return r.state.starts_with(u"28") || r.state.starts_with(u"42"); });
  std::stable_partition(answers.begin(), answers.end(), [](const DiagRecord& r) { return r.native != LoginFailed; });
  return answers;
}

std::vector<ServerMessage> messagesOf(const std::vector<DiagRecord>& answers) {
  std::vector<ServerMessage> messages;
  for (const DiagRecord& r : answers) messages.push_back({r.native, r.state, withoutDriverPrefixes(r.text), true});
  return messages;
}

// FreeTDS's words for a connection it could not make, which name another product's server and add nothing to the
// layer's own sentence: the user reads them as part of the reason.
bool isGeneric(const DiagRecord& record) {
  static constexpr std::u16string_view generic[] = {
      u"Unable to connect to data source",
      u"Unable to connect: Adaptive Server is unavailable or does not exist",
      u"Adaptive Server connection failed",
  };
  const std::u16string text = cleanErrorText(record.text);
  return std::find(std::begin(generic), std::end(generic), text) != std::end(generic);
}

template <typename Predicate>
const DiagRecord* firstWhere(const std::vector<DiagRecord>& records, Predicate predicate) {
  const auto found = std::find_if(records.begin(), records.end(), predicate);
  return found == records.end() ? nullptr : &*found;
}

// The driver's most telling record: one that says more than the generic words, with a number of its own if there
// is one (the driver manager's and the driver's "Unable to connect to data source" has none); failing that, the
// first with a number, for its SQLSTATE and number.
const DiagRecord* detailRecord(const std::vector<DiagRecord>& records) {
  const auto numbered = [](const DiagRecord& r) { return r.native != 0; };
  const auto telling = [](const DiagRecord& r) { return !isGeneric(r); };
  if (const auto* r = firstWhere(records, [&](const DiagRecord& d) { return numbered(d) && telling(d); })) return r;
  if (const auto* r = firstWhere(records, telling)) return r;
  if (const auto* r = firstWhere(records, numbered)) return r;
  return records.empty() ? nullptr : &records.front();
}

// FreeTDS's numbers for a server that took the connection and then closed it before the login was answered:
// 20017 "Unexpected EOF from the server", 20002 "Adaptive Server connection failed".
constexpr SQLINTEGER FreeTdsUnexpectedEof = 20017;
constexpr SQLINTEGER FreeTdsConnectionFailed = 20002;

// A Windows login the server refused, in the layer's words around the server's own, with the ticket's principal.
// Only when the cause is the login itself: a database it cannot open is said in the server's words.
std::optional<Error> windowsLoginRefusal(const std::vector<DiagRecord>& answers, std::u16string_view server,
                                         const KerberosFinding& kerberos) {
  const DiagRecord& r = answers.front();
  const std::u16string text = cleanErrorText(r.text);
  if (r.native == LoginFailed)
    return Error(messages::windowsLoginRefused(server, kerberos.client, text), r.state, r.native, messagesOf(answers));
  if (r.native == UntrustedDomain)
    return Error(messages::windowsLoginUntrusted(server, kerberos.client, kerberos.service, text), r.state, r.native,
                 messagesOf(answers));
  return std::nullopt;
}

std::u16string kerberosMessage(const KerberosFinding& kerberos, std::u16string_view server) {
  switch (kerberos.kind) {
    case KerberosFinding::Kind::NoTicket: return messages::noKerberosTicket(server, kerberos.realm);
    case KerberosFinding::Kind::TicketExpired: return messages::kerberosTicketExpired(server, kerberos.client);
    case KerberosFinding::Kind::UnknownService: return messages::unknownServicePrincipal(server, kerberos.service);
    case KerberosFinding::Kind::Failed:
    case KerberosFinding::Kind::Usable: break;
  }
  return messages::kerberosFailed(server, kerberos.detail);
}

}  // namespace

bool asksAboutKerberos(const std::vector<DiagRecord>& records) {
  return givesNoReason(records) || hasNative(records, LoginFailed) || hasNative(records, UntrustedDomain);
}

bool givesNoReason(const std::vector<DiagRecord>& records) {
  const auto ended = [](const DiagRecord& r) {
    return r.native == FreeTdsUnexpectedEof || r.native == FreeTdsConnectionFailed;
  };
  return std::any_of(records.begin(), records.end(), ended) &&
         std::all_of(records.begin(), records.end(), [&](const DiagRecord& r) { return ended(r) || (r.native == 0 && isGeneric(r)); });
}

bool couldNotReach(const std::vector<DiagRecord>& records) {
  return serverAnswers(records).empty() && !hasState(records, u"HYT00") && !hasNative(records, FreeTdsUnexpectedEof) &&
         !hasNative(records, FreeTdsConnectionFailed) && (hasState(records, u"08001") || hasState(records, u"08S01"));
}

Error connectError(const std::vector<DiagRecord>& records, std::u16string_view server, int loginTimeoutSeconds,
                   const std::optional<ProbeFinding>& finding, const std::optional<ServerAddress>& silentBrowser,
                   const std::optional<KerberosFinding>& kerberos) {
  if (records.empty()) return stepError(records);
  if (const auto answers = serverAnswers(records); !answers.empty()) {
    if (kerberos)
      if (auto refusal = windowsLoginRefusal(answers, server, *kerberos)) return *refusal;
    const Error cause = stepError(answers);
    return Error(cause.message(), cause.sqlState(), cause.nativeError(), messagesOf(answers));
  }
  // HYT00: the login time-out ran out before the server answered the login.
  const auto timedOut =
      std::find_if(records.begin(), records.end(), [](const DiagRecord& r) { return r.state == u"HYT00"; });
  const DiagRecord* detail = timedOut != records.end() ? &*timedOut : detailRecord(records);
  const std::u16string detailText = isGeneric(*detail) ? std::u16string() : cleanErrorText(detail->text);
  const auto raise = [&](std::u16string message) { return Error(std::move(message), detail->state, detail->native); };

  if (finding) {
    switch (finding->kind) {
      case ProbeFinding::Kind::NoEncryption:
        return raise(messages::noEncryptionOffered(server));
      case ProbeFinding::Kind::UntrustedCertificate:
        return raise(messages::untrustedCertificate(server, finding->subject, finding->issuer, finding->reason));
      case ProbeFinding::Kind::HostNameMismatch:
        return raise(messages::hostNameMismatch(server, finding->host, finding->names));
    }
  }
  if (timedOut != records.end()) return raise(messages::loginTimedOut(server, loginTimeoutSeconds, detailText));
  if (kerberos && kerberos->kind != KerberosFinding::Kind::Usable && givesNoReason(records))
    return raise(kerberosMessage(*kerberos, server));
  if (hasNative(records, FreeTdsUnexpectedEof) || hasNative(records, FreeTdsConnectionFailed))
    return raise(messages::closedDuringLogin(server, detailText));
  // 08001: the client could not make the connection; 08S01: the link failed while it tried.
  if (hasState(records, u"08001") || hasState(records, u"08S01")) {
    // A driver that says more than its generic words (an unknown host) is left to say it.
    if (silentBrowser && detailText.empty())
      return raise(messages::browserSilent(silentBrowser->host, silentBrowser->instance));
    return raise(messages::serverUnreachable(server, detailText));
  }
  return stepError(records);
}

}  // namespace dataaccess
