#pragma once
// The names a SQL Server can be known by on the network: its host's name and its instance's, as the machine and
// SQL Server's setup allow them. Whatever a browser answers is held to them before it is offered to anyone.

#include <string_view>

namespace connection {

// A host name as DNS and Windows give a computer: labels of letters and decimal digits with hyphens inside them,
// joined by single dots; a label at most 63 bytes and the whole at most 253 in UTF-8, as DNS counts them. An
// address of IPv4 is one too.
bool isHostName(std::u16string_view name);

// An instance name as SQL Server's setup takes it: at most 16 characters, a letter first, then letters, decimal
// digits, "$" and "_", not ending with "_", and no reserved keyword of Transact-SQL (DEFAULT among them).
// MSSQLSERVER, the default instance's name, is one.
bool isInstanceName(std::u16string_view name);

}  // namespace connection
