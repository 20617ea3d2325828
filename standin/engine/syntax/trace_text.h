#pragma once
// A batch as SQL Server's traces show it. A batch that sets a login's password is not shown: its text is replaced,
// whole, by a comment that names the statement ("--*CREATE LOGIN----…"), as SQL Server's trace does for
// CREATE LOGIN and ALTER LOGIN with PASSWORD or OLD_PASSWORD.

#include <string>

namespace standin {

// The batch itself when nothing in it sets a password; else the comment. A batch that does not even split into
// tokens (an unclosed quote or comment) and mentions a password in any case becomes a comment that names no
// statement, since its tokens cannot say where the password ends.
std::string traceText(const std::string& batch);

}  // namespace standin
