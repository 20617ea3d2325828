#pragma once
// The statements that make logins and users and give them roles: CREATE LOGIN (SQL or Windows), DROP LOGIN, ALTER
// SERVER ROLE, CREATE USER and ALTER ROLE.

#include "engine/execution/statement_context.h"

namespace standin {

void createLogin(const CreateLoginS& s, const StatementContext& c);
// The login goes; the database users made for it stay, as on SQL Server, and serve it again if it is made again.
void dropLogin(const DropLoginS& s, const StatementContext& c);
void alterServerRole(const AlterServerRoleS& s, const StatementContext& c);
// A user of the current database, for a login.
void createUser(const CreateUserS& s, const StatementContext& c);
// A fixed role of the current database for one of its users.
void alterRole(const AlterRoleS& s, const StatementContext& c);

}  // namespace standin
