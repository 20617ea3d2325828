#include "dataaccess/kerberos_check.h"

#include "text/strings.h"
#include "text/unicode.h"

#include <arpa/inet.h>
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <krb5/krb5.h>
#include <netdb.h>
#include <sys/socket.h>

#include <vector>

namespace dataaccess {
namespace {

constexpr int DefaultInstancePort = 1433;

// GSS-API's words for a status, the routine's and then Kerberos's own ("Server not found in Kerberos database").
std::u16string statusText(OM_uint32 major, OM_uint32 minor) {
  std::vector<std::u16string> parts;
  for (const auto& [code, type] : {std::pair{major, GSS_C_GSS_CODE}, std::pair{minor, GSS_C_MECH_CODE}}) {
    if (code == 0) continue;
    OM_uint32 context = 0;
    do {
      OM_uint32 ignored = 0;
      gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
      if (GSS_ERROR(gss_display_status(&ignored, code, type, GSS_C_NO_OID, &context, &message))) break;
      parts.push_back(
          text::trimmed(text::fromUtf8(std::string_view(static_cast<const char*>(message.value), message.length))));
      gss_release_buffer(&ignored, &message);
    } while (context != 0);
  }
  return text::join(parts, u"; ");
}

std::u16string displayName(gss_name_t name) {
  OM_uint32 minor = 0;
  gss_buffer_desc shown = GSS_C_EMPTY_BUFFER;
  if (GSS_ERROR(gss_display_name(&minor, name, &shown, nullptr))) return {};
  std::u16string out = text::fromUtf8(std::string_view(static_cast<const char*>(shown.value), shown.length));
  gss_release_buffer(&minor, &shown);
  return out;
}

// The resolver's canonical name of a host, as FreeTDS asks for it; empty when there is none.
std::u16string canonicalName(std::u16string_view host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_V4MAPPED | AI_ADDRCONFIG | AI_CANONNAME;
  addrinfo* found = nullptr;
  if (getaddrinfo(text::toUtf8(host).c_str(), nullptr, &hints, &found) != 0) return {};
  std::u16string name = found->ai_canonname ? text::fromUtf8(found->ai_canonname) : std::u16string();
  freeaddrinfo(found);
  return name;
}

struct Credential {
  gss_cred_id_t handle = GSS_C_NO_CREDENTIAL;
  ~Credential() {
    OM_uint32 minor = 0;
    if (handle != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &handle);
  }
};

struct Name {
  gss_name_t handle = GSS_C_NO_NAME;
  ~Name() {
    OM_uint32 minor = 0;
    if (handle != GSS_C_NO_NAME) gss_release_name(&minor, &handle);
  }
};

struct Context {
  gss_ctx_id_t handle = GSS_C_NO_CONTEXT;
  ~Context() {
    OM_uint32 minor = 0;
    if (handle != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &handle, GSS_C_NO_BUFFER);
  }
};

// The default ticket cache's principal, also when its tickets have expired (GSS-API then names none); empty when
// there is no cache.
std::u16string cachePrincipal() {
  krb5_context context = nullptr;
  if (krb5_init_context(&context) != 0) return {};
  std::u16string name;
  krb5_ccache cache = nullptr;
  if (krb5_cc_default(context, &cache) == 0) {
    krb5_principal principal = nullptr;
    if (krb5_cc_get_principal(context, cache, &principal) == 0) {
      char* unparsed = nullptr;
      if (krb5_unparse_name(context, principal, &unparsed) == 0) name = text::fromUtf8(unparsed);
      krb5_free_unparsed_name(context, unparsed);
      krb5_free_principal(context, principal);
    }
    krb5_cc_close(context, cache);
  }
  krb5_free_context(context);
  return name;
}

KerberosFinding failed(KerberosFinding finding, OM_uint32 major, OM_uint32 minor) {
  finding.kind = kerberosFindingKind(major, minor);
  if (finding.kind == KerberosFinding::Kind::Usable) finding.kind = KerberosFinding::Kind::Failed;
  finding.detail = statusText(major, minor);
  if (finding.client.empty()) finding.client = cachePrincipal();
  return finding;
}

}  // namespace

std::u16string servicePrincipalName(std::u16string_view host, std::u16string_view canonicalName, int port) {
  const bool dotted = host.find(u'.') != host.npos;
  const std::u16string_view name = !dotted && canonicalName.find(u'.') != canonicalName.npos ? canonicalName : host;
  return text::format(u"MSSQLSvc/%1:%2", {name, text::number(port)});
}

int servicePort(const ServerAddress& address) {
  if (address.port.empty()) return address.instance.empty() ? DefaultInstancePort : 0;
  const auto port = text::toInt(address.port);
  return port && *port > 0 && *port <= 65535 ? *port : 0;
}

std::u16string impliedRealm(std::u16string_view host) {
  const std::string name = text::toUtf8(host);
  unsigned char address[sizeof(in6_addr)];
  if (inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1) return {};
  const size_t dot = host.find(u'.');
  if (dot == host.npos || dot == 0 || dot + 1 >= host.size()) return {};
  // Realms are written in upper case; a domain's name is ASCII (an international one in its Punycode form).
  return text::toUpperAscii(host.substr(dot + 1));
}

KerberosFinding::Kind kerberosFindingKind(uint32_t major, uint32_t minor) {
  using Kind = KerberosFinding::Kind;
  if (minor == uint32_t(KRB5KDC_ERR_S_PRINCIPAL_UNKNOWN)) return Kind::UnknownService;
  if (minor == uint32_t(KRB5KRB_AP_ERR_TKT_EXPIRED) || GSS_ROUTINE_ERROR(major) == GSS_S_CREDENTIALS_EXPIRED)
    return Kind::TicketExpired;
  if (minor == uint32_t(KRB5_FCC_NOFILE) || minor == uint32_t(KRB5_CC_NOTFOUND) ||
      GSS_ROUTINE_ERROR(major) == GSS_S_NO_CRED)
    return Kind::NoTicket;
  return GSS_ERROR(major) ? Kind::Failed : Kind::Usable;
}

KerberosFinding examineKerberos(const ServerAddress& address) {
  KerberosFinding finding;
  finding.realm = impliedRealm(address.host);
  OM_uint32 minor = 0;
  gss_OID_set_desc kerberos = {1, const_cast<gss_OID>(gss_mech_krb5)};
  Credential credential;
  OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &kerberos, GSS_C_INITIATE,
                                     &credential.handle, nullptr, nullptr);
  if (GSS_ERROR(major)) return failed(finding, major, minor);
  // The lifetime first and alone: asked for the name of a credential that has expired, MIT's GSS-API (1.20) loses
  // the copy it makes.
  OM_uint32 lifetime = 0;
  major = gss_inquire_cred(&minor, credential.handle, nullptr, &lifetime, nullptr, nullptr);
  if (GSS_ERROR(major)) return failed(finding, major, minor);
  if (lifetime == 0) {
    finding.kind = KerberosFinding::Kind::TicketExpired;
    finding.client = cachePrincipal();
    return finding;
  }
  Name client;
  if (!GSS_ERROR(gss_inquire_cred(&minor, credential.handle, &client.handle, nullptr, nullptr, nullptr)))
    finding.client = displayName(client.handle);

  const int port = servicePort(address);
  if (port == 0) return finding;
  const std::u16string& host = address.host;
  finding.service =
      servicePrincipalName(host, host.find(u'.') != host.npos ? std::u16string() : canonicalName(host), port);
  std::string spn = text::toUtf8(finding.service);
  gss_buffer_desc spnText{spn.size(), spn.data()};
  Name service;
  major = gss_import_name(&minor, &spnText, GSS_KRB5_NT_PRINCIPAL_NAME, &service.handle);
  if (GSS_ERROR(major)) return failed(finding, major, minor);
  // With its realm, as the KDC is asked for it.
  Name canonical;
  if (!GSS_ERROR(gss_canonicalize_name(&minor, service.handle, const_cast<gss_OID>(gss_mech_krb5), &canonical.handle)))
    finding.service = displayName(canonical.handle);

  Context context;
  gss_buffer_desc token = GSS_C_EMPTY_BUFFER;
  major = gss_init_sec_context(&minor, credential.handle, &context.handle, service.handle,
                               const_cast<gss_OID>(gss_mech_krb5), GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG, 0,
                               GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, nullptr, &token, nullptr, nullptr);
  OM_uint32 ignored = 0;
  gss_release_buffer(&ignored, &token);
  if (GSS_ERROR(major)) return failed(finding, major, minor);
  return finding;
}

}  // namespace dataaccess
