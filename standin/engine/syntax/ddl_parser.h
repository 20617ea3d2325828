#pragma once
// The statements that change databases, logins and users: ALTER, CREATE and DROP; GRANT; and DBCC and BACKUP.

#include <vector>

#include "engine/syntax/expression_parser.h"

namespace standin {

class DdlParser : public ExpressionParser {
 protected:
  using ExpressionParser::ExpressionParser;

  StmtPtr alter();
  StmtPtr create();
  StmtPtr drop();
  StmtPtr dbcc();
  StmtPtr backup();
  StmtPtr restore();
  // GRANT of a server permission to a login; a GRANT ON a securable is not supported.
  StmtPtr grant();

 private:
  // ADD MEMBER name or DROP MEMBER name, after the role's name.
  void memberChange(RoleMemberS& statement);
  StmtPtr alterLogin();
  // CREATE LOGIN's or ALTER LOGIN's WITH list (login_parser.cpp); a Windows login takes no password options.
  LoginOptions loginOptions(bool alter, bool windows);
  StmtPtr alterDatabase();
  // What WITH ends the other sessions' work by: NO_WAIT, ROLLBACK IMMEDIATE, ROLLBACK AFTER n [SECONDS].
  std::string termination();
  std::string databaseName();  // empty for CURRENT
  int64_t sizePages();
  std::vector<FileSpec> fileSpecs();
  // DISK = 'path' | @variable, one or more.
  std::vector<ExprPtr> disks(const char* statement);
  // A database name as BACKUP and RESTORE take it: a name, or a variable that holds one.
  ExprPtr databaseOperand();
  StmtPtr createAvailabilityGroup();
  StmtPtr alterAvailabilityGroup();
  // WITH (CLUSTER_TYPE = type): the type in upper case.
  std::string clusterType();
  ReplicaSpec replicaSpec();
  std::string stringOperand();  // a '…' or N'…' literal's text
};

}  // namespace standin
