#pragma once
// Whether the server encrypts the whole session of a connection that FreeTDS was told to encrypt.
//
// FreeTDS 1.3 at "require" goes on when the server answers its PRELOGIN with OFF, where the protocol has the client
// end the connection: it sends the login packet inside TLS and everything after it in the clear. Whoever sits on
// the path and turns the client's ENCRYPTION option from ON to OFF gets exactly such a session, and can read and
// change every batch in it. FreeTDS does not tell its caller what it agreed to, so the layer asks the server, and
// ends a session that the server says is not encrypted before any batch of the caller's is sent.
//
// The question and its answer travel in that same session: a party that rewrites the answer too is not caught, nor
// one that ends TLS itself where the certificate is not checked (the server then sees an encrypted session, the
// party's). Only TDS 8.0, which FreeTDS 1.3 lacks, closes both.

#include "dataaccess/odbc_handles.h"
#include "dataaccess/odbc_translation.h"

#include <string>
#include <string_view>
#include <vector>

namespace dataaccess {

// One round trip. SQL Server answers 'TRUE' or 'FALSE' for the session's own connection.
inline constexpr std::u16string_view SessionEncryptionQuery =
    u"SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = @@SPID";

// What the question got: the first row's value (empty when there was none, or NULL), and the numbers of the errors
// that came instead, the driver's own as 0 when it has none.
struct EncryptionAnswer {
  std::u16string value;
  std::vector<int> errors;
};

enum class SessionVerdict {
  Encrypted,
  NotEncrypted,
  // The server refused the question for want of VIEW SERVER STATE, which it asks even for the session's own row.
  Unanswered,
  Failed,  // the question failed otherwise
};

SessionVerdict judgeSessionEncryption(const EncryptionAnswer& answer);

// Asks the server over the connection just made for target. A session that it says is not encrypted, or a question
// that failed otherwise than for want of permission, is disconnected and ends in Error; a login without the
// permission keeps its session, as it had it before the question was asked.
void requireEncryptedSession(SQLHDBC connection, const OdbcConnectTarget& target);

}  // namespace dataaccess
