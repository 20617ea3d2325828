#include "kerberos/acceptor.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace standin::kerberos {
namespace {

// GSS-API's texts for a status: the routine's, then the mechanism's (Kerberos's own words, "Key version number
// for principal in key table is incorrect"), each message of a status in turn.
std::string statusText(OM_uint32 major, OM_uint32 minor, gss_OID mechanism) {
  std::string text;
  const auto append = [&](OM_uint32 code, int type, gss_OID mech) {
    OM_uint32 context = 0;
    do {
      OM_uint32 ignored = 0;
      gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
      if (GSS_ERROR(gss_display_status(&ignored, code, type, mech, &context, &message))) return;
      if (!text.empty()) text += ": ";
      text.append(static_cast<const char*>(message.value), message.length);
      gss_release_buffer(&ignored, &message);
    } while (context != 0);
  };
  append(major, GSS_C_GSS_CODE, GSS_C_NO_OID);
  if (minor != 0) append(minor, GSS_C_MECH_CODE, mechanism);
  return text;
}

std::string displayName(gss_name_t name) {
  OM_uint32 minor = 0;
  gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
  if (GSS_ERROR(gss_display_name(&minor, name, &text, nullptr))) return {};
  std::string out(static_cast<const char*>(text.value), text.length);
  gss_release_buffer(&minor, &text);
  return out;
}

}  // namespace

void checkKeytab(const std::filesystem::path& keytab) {
  std::ifstream in(keytab, std::ios::binary);
  if (!std::filesystem::is_regular_file(keytab) || !in) throw std::runtime_error("cannot read the keytab " + keytab.string());
}

struct SecurityContext::Handles {
  gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;

  ~Handles() {
    OM_uint32 minor = 0;
    if (context != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    if (credential != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &credential);
  }
};

SecurityContext::SecurityContext(const AcceptorSettings& settings)
    : port_(settings.port), instance_(settings.instance), handles_(std::make_unique<Handles>()) {
  const std::string keytab = "FILE:" + settings.keytab.string();
  const std::string replayCache = "file2:" + settings.replayCache.string();
  gss_key_value_element_desc elements[] = {{"keytab", keytab.c_str()}, {"rcache", replayCache.c_str()}};
  const gss_key_value_set_desc store = {2, elements};
  OM_uint32 minor = 0;
  // No name: the keytab's keys for every principal, since the server cannot know under which host name its clients
  // ask for it; the principal a ticket was for is checked once the context is accepted.
  const OM_uint32 major = gss_acquire_cred_from(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET,
                                                GSS_C_ACCEPT, &store, &handles_->credential, nullptr, nullptr);
  if (GSS_ERROR(major))
    unusable_ = "the keytab " + settings.keytab.string() + " gives no key: " + statusText(major, minor, GSS_C_NO_OID);
}

SecurityContext::~SecurityContext() = default;

Leg SecurityContext::refused(const std::string& reason) {
  finished_ = true;
  Leg leg;
  leg.reason = reason;
  return leg;
}

Leg SecurityContext::accept(std::span<const uint8_t> token) {
  if (finished_) return refused("a token after the context was settled");
  if (!unusable_.empty()) return refused(unusable_);
  if (token.empty()) return refused("an empty token");
  gss_buffer_desc input{token.size(), const_cast<uint8_t*>(token.data())};
  gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
  gss_name_t client = GSS_C_NO_NAME;
  gss_OID mechanism = GSS_C_NO_OID;
  OM_uint32 minor = 0;
  const OM_uint32 major = gss_accept_sec_context(&minor, &handles_->context, handles_->credential, &input,
                                                 GSS_C_NO_CHANNEL_BINDINGS, &client, &mechanism, &output, nullptr,
                                                 nullptr, nullptr);
  Leg leg;
  if (output.length > 0) {
    const auto* bytes = static_cast<const uint8_t*>(output.value);
    leg.reply.assign(bytes, bytes + output.length);
  }
  OM_uint32 ignored = 0;
  gss_release_buffer(&ignored, &output);
  const std::unique_ptr<gss_name_struct, void (*)(gss_name_t)> clientName(client, [](gss_name_t name) {
    OM_uint32 ignoredStatus = 0;
    if (name != GSS_C_NO_NAME) gss_release_name(&ignoredStatus, &name);
  });
  if (GSS_ERROR(major)) return refused(statusText(major, minor, mechanism));
  if (major & GSS_S_CONTINUE_NEEDED) {
    leg.outcome = Leg::Outcome::Continue;
    return leg;
  }
  finished_ = true;
  gss_name_t target = GSS_C_NO_NAME;
  if (GSS_ERROR(gss_inquire_context(&minor, handles_->context, nullptr, &target, nullptr, nullptr, nullptr, nullptr,
                                    nullptr)))
    return refused("the accepted context names no service principal");
  const std::string service = displayName(target);
  gss_release_name(&ignored, &target);
  leg.service = parsePrincipal(service);
  if (!isServerPrincipal(leg.service, port_, instance_))
    return refused("a ticket for " + service + ", which is not a service principal of this server");
  leg.client = parsePrincipal(displayName(client));
  leg.outcome = Leg::Outcome::Complete;
  return leg;
}

}  // namespace standin::kerberos
