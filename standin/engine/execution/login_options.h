#pragma once
// CREATE LOGIN's and ALTER LOGIN's WITH options, checked as SQL Server checks them and written into a login.

#include "engine/catalog/catalog.h"
#include "engine/syntax/ast.h"

namespace standin {

// Applies everything but the password and the name to settings (of a login of the kind given), at now; the
// password options decide only MUST_CHANGE, which a new password without it clears. Raises the option's
// refusal: a Windows login given a password option (15080), CHECK_EXPIRATION without CHECK_POLICY (15122),
// MUST_CHANGE without both (15128), a default database the catalog lacks (15010), a language it does not know.
void applyLoginOptions(LoginSettings& settings, LoginKind kind, const LoginOptions& options, const Catalog& catalog,
                       int64_t now);

}  // namespace standin
