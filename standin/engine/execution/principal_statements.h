#pragma once
// The statements that make logins and users and give them roles: CREATE LOGIN (SQL or Windows), DROP LOGIN, ALTER
// SERVER ROLE, CREATE USER and ALTER ROLE; ALTER LOGIN.

#include "engine/execution/statement_context.h"

namespace standin {

void createLogin(const CreateLoginS& statement, const StatementContext& context);
// ALTER ANY LOGIN, which only sysadmin holds here, may change any login; a login may change its own password
// (given its old one), its default database and its default language. A login already signed in keeps its
// session whatever changes.
void alterLogin(const AlterLoginS& statement, const StatementContext& context);
// The login goes; the database users made for it stay, as on SQL Server, and serve it again if it is made again.
void dropLogin(const DropLoginS& statement, const StatementContext& context);
void alterServerRole(const AlterServerRoleS& statement, const StatementContext& context);
// A user of the current database, for a login.
void createUser(const CreateUserS& statement, const StatementContext& context);
// A fixed role of the current database for one of its users.
void alterRole(const AlterRoleS& statement, const StatementContext& context);

}  // namespace standin
