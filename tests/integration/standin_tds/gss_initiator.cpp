#include "gss_initiator.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

#include <stdexcept>

namespace wiretest {
namespace {

gss_OID_desc SpnegoOid = {6, const_cast<char*>("\x2b\x06\x01\x05\x05\x02")};

std::string statusText(OM_uint32 major, OM_uint32 minor) {
  std::string text;
  for (const auto& [code, type] : {std::pair{major, GSS_C_GSS_CODE}, std::pair{minor, GSS_C_MECH_CODE}}) {
    OM_uint32 context = 0, ignored = 0;
    do {
      gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
      if (GSS_ERROR(gss_display_status(&ignored, code, type, GSS_C_NO_OID, &context, &message))) break;
      text += std::string(static_cast<const char*>(message.value), message.length) + "; ";
      gss_release_buffer(&ignored, &message);
    } while (context != 0);
  }
  return text;
}

}  // namespace

struct GssInitiator::Handles {
  gss_name_t target = GSS_C_NO_NAME;
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;
  gss_OID mechanism = GSS_C_NO_OID;

  ~Handles() {
    OM_uint32 minor = 0;
    if (context != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    if (target != GSS_C_NO_NAME) gss_release_name(&minor, &target);
  }
};

GssInitiator::GssInitiator(const std::string& service, Mechanism mechanism) : handles_(std::make_unique<Handles>()) {
  gss_buffer_desc name{service.size(), const_cast<char*>(service.data())};
  OM_uint32 minor = 0;
  const OM_uint32 major = gss_import_name(&minor, &name, GSS_KRB5_NT_PRINCIPAL_NAME, &handles_->target);
  if (GSS_ERROR(major)) throw std::runtime_error("gss_import_name: " + statusText(major, minor));
  handles_->mechanism = mechanism == Mechanism::Spnego ? &SpnegoOid : const_cast<gss_OID>(gss_mech_krb5);
}

GssInitiator::~GssInitiator() = default;

std::vector<uint8_t> GssInitiator::firstToken() { return step(nullptr); }

std::vector<uint8_t> GssInitiator::next(const std::vector<uint8_t>& serverToken) { return step(&serverToken); }

std::vector<uint8_t> GssInitiator::step(const std::vector<uint8_t>* input) {
  gss_buffer_desc in = GSS_C_EMPTY_BUFFER;
  if (input) in = {input->size(), const_cast<uint8_t*>(input->data())};
  gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
  OM_uint32 minor = 0;
  const OM_uint32 major = gss_init_sec_context(
      &minor, GSS_C_NO_CREDENTIAL, &handles_->context, handles_->target, handles_->mechanism,
      GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG | GSS_C_INTEG_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
      input ? &in : GSS_C_NO_BUFFER, nullptr, &out, nullptr, nullptr);
  std::vector<uint8_t> token(static_cast<uint8_t*>(out.value), static_cast<uint8_t*>(out.value) + out.length);
  OM_uint32 ignored = 0;
  gss_release_buffer(&ignored, &out);
  if (GSS_ERROR(major)) throw std::runtime_error("gss_init_sec_context: " + statusText(major, minor));
  complete_ = major == GSS_S_COMPLETE;
  return token;
}

}  // namespace wiretest
