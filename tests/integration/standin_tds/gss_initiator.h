#pragma once
// The client's side of a GSS-API context, as FreeTDS or Windows' SSPI would make it, for sending the stand-in
// tokens that no real client would send on its own: an SPNEGO one, one sent twice, one kept until it is too old.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wiretest {

class GssInitiator {
 public:
  enum class Mechanism { Kerberos, Spnego };

  // service: the principal to ask a ticket for, "MSSQLSvc/127.0.0.1:1433" (in the default realm); the caller's
  // ticket cache is used. Throws std::runtime_error with GSS-API's words.
  GssInitiator(const std::string& service, Mechanism mechanism);
  ~GssInitiator();
  GssInitiator(const GssInitiator&) = delete;
  GssInitiator& operator=(const GssInitiator&) = delete;

  // The first token, for LOGIN7.
  std::vector<uint8_t> firstToken();
  // Takes the server's token; the client's next one, empty when it has none. Throws std::runtime_error when the
  // token does not verify.
  std::vector<uint8_t> next(const std::vector<uint8_t>& serverToken);
  // Whether the context is established: the server has proved itself.
  bool complete() const { return complete_; }

 private:
  std::vector<uint8_t> step(const std::vector<uint8_t>* input);

  struct Handles;
  std::unique_ptr<Handles> handles_;
  bool complete_ = false;
};

}  // namespace wiretest
