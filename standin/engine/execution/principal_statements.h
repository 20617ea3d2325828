#pragma once
// The statements that make logins and users and give them roles: CREATE LOGIN, ALTER SERVER ROLE, CREATE USER and
// ALTER ROLE.

#include "engine/execution/statement_context.h"

namespace standin {

void createLogin(const CreateLoginS& s, const StatementContext& c);
void alterServerRole(const AlterServerRoleS& s, const StatementContext& c);
// A user of the current database, for a login.
void createUser(const CreateUserS& s, const StatementContext& c);
// A fixed role of the current database for one of its users.
void alterRole(const AlterRoleS& s, const StatementContext& c);

}  // namespace standin
