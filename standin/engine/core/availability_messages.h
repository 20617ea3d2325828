#pragma once
// The messages of availability groups and of the databases in them. Where SQL Server's number for a refusal is
// not established, the closest documented message stands in, and a comment beside it says so.

#include "engine/core/messages.h"

namespace standin::messages {

// Versions since 2022 send 47105 with other words; 35221 is the one the error list documents.
inline constexpr MessageKind HadrDisabled{
    35221, 16, 1,
    "Could not process the operation. Always On Availability Groups replica manager is disabled on this instance of "
    "SQL Server. Enable Always On Availability Groups, by using the SQL Server Configuration Manager. Then, restart "
    "the SQL Server service, and retry the currently operation. For information about how to enable and disable "
    "Always On Availability Groups, see SQL Server Books Online."};
// "Cannot %S_MSG the %S_MSG '%.*ls', because it does not exist or you do not have permission." filled as SQL Server
// fills it for a group.
inline constexpr MessageKind GroupMissing{
    15151, 16, 1, "Cannot alter the availability group '%ls', because it does not exist or you do not have permission."};
// Not established for a group's own statements: the group's name is taken, as 15025 says of other principals.
inline constexpr MessageKind GroupExists{15025, 16, 1, "The availability group '%ls' already exists."};
// The prerequisites of a group's database (FULL, a full backup taken): SQL Server's number for CREATE AVAILABILITY
// GROUP is not established; the group shares its 14xx refusals with database mirroring (as 1468), and these are
// those of mirroring's same checks.
inline constexpr MessageKind GroupDatabaseNotFull{
    1465, 16, 1, "Database mirroring cannot be enabled because the \"%ls\" database is not in full recovery mode on both "
                 "partners."};
inline constexpr MessageKind GroupDatabaseNeverBackedUp{
    1475, 16, 1,
    "Database \"%ls\" might contain bulk logged changes that have not been backed up. Take a log backup on the "
    "principal database or primary database. Then restore this backup either on the mirror database to enable "
    "database mirroring or on every secondary database to enable you to join it to the availability group."};
// SET HADR AVAILABILITY GROUP on a database that was not restored WITH NORECOVERY: mirroring's check of the same.
inline constexpr MessageKind SecondaryNotRestoring{
    1464, 16, 1,
    "Database mirroring cannot be enabled for the remote copy of database \"%ls\" because the database is not in a "
    "recovering state. The remote database must be restored using WITH NORECOVERY."};
inline constexpr MessageKind InAvailabilityGroup{
    1468, 16, 1,
    "The operation cannot be performed on database \"%ls\" because it is involved in a database mirroring session or "
    "an availability group. Some operations are not allowed on a database that is participating in a database "
    "mirroring session or in an availability group."};
inline constexpr MessageKind SecondaryNotReadable{
    976, 14, 1,
    "The target database, '%ls', is participating in an availability group and is currently not accessible for "
    "queries. Either data movement is suspended or the availability replica is not enabled for read access. To allow "
    "read-only access to this and other databases in the availability group, enable read access to one or more "
    "secondary availability replicas in the group.  For more information, see the ALTER AVAILABILITY GROUP "
    "statement in SQL Server Books Online."};
inline constexpr MessageKind SecondaryReadIntentOnly{
    978, 14, 1,
    "The target database ('%ls') is in an availability group and is currently accessible for connections when the "
    "application intent is set to read only. For more information about application intent, see SQL Server Books "
    "Online."};
inline constexpr MessageKind DropOfGroupDatabase{
    3752, 16, 1,
    "The database '%ls' is currently joined to an availability group.  Before you can drop the database, you need to "
    "remove it from the availability group."};
inline constexpr MessageKind BackupOnSecondary{
    3059, 16, 1, "This BACKUP or RESTORE command is not supported on a database mirror or secondary replica."};

}  // namespace standin::messages
