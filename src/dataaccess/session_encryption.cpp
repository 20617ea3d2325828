#include "dataaccess/session_encryption.h"

#include "dataaccess/batch_reader.h"
#include "dataaccess/error.h"
#include "dataaccess/messages.h"

#include <algorithm>

namespace dataaccess {
namespace {

// 300 "VIEW SERVER STATE permission was denied on object 'server', …" with its companion 297 "The user does not
// have permission to perform this action."; 262 "… permission denied in database …", which Azure SQL Database
// gives instead.
bool isPermissionRefusal(int number) { return number == 262 || number == 297 || number == 300; }

SessionVerdict ask(SQLHDBC connection, const OdbcConnectTarget& target) {
  EncryptionAnswer answer;
  OdbcHandle statement(SQL_HANDLE_STMT, connection);
  // Part of connecting, so bounded as the login is.
  check(SQLSetStmtAttr(statement.get(), SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(std::max(target.loginTimeoutSeconds, 0))), 0),
        SQL_HANDLE_STMT, statement.get());
  const BatchOutcome outcome = runBatch(connection, statement.get(), SessionEncryptionQuery, true,
                                        [&](const ServerMessage& m) {
                                          if (m.error) answer.errors.push_back(m.number);
                                        });
  if (outcome.error && answer.errors.empty()) answer.errors.push_back(outcome.error->nativeError());
  if (outcome.firstRows && outcome.firstRows->rowCount() > 0) answer.value = outcome.firstRows->value(0, 0);
  const SessionVerdict verdict = judgeSessionEncryption(answer);
  if (verdict == SessionVerdict::Failed) throw outcome.error ? *outcome.error : Error(messages::errorWithoutText());
  return verdict;
}

}  // namespace

SessionVerdict judgeSessionEncryption(const EncryptionAnswer& answer) {
  if (!answer.errors.empty())
    return std::all_of(answer.errors.begin(), answer.errors.end(), isPermissionRefusal) ? SessionVerdict::Unanswered
                                                                                        : SessionVerdict::Failed;
  return answer.value == u"TRUE" ? SessionVerdict::Encrypted : SessionVerdict::NotEncrypted;
}

// A login without the permission goes on unchecked rather than refused: the tool serves backup operators who hold
// no server-wide rights, and the check is a tripwire, not a proof (see the header), which a party able to forge
// the refusal could pass by forging 'TRUE' as well.
void requireEncryptedSession(SQLHDBC connection, const OdbcConnectTarget& target) {
  try {
    if (ask(connection, target) != SessionVerdict::NotEncrypted) return;
  } catch (const Error&) {
    SQLDisconnect(connection);
    throw;
  }
  SQLDisconnect(connection);
  throw Error(messages::sessionNotEncrypted(target.server));
}

}  // namespace dataaccess
