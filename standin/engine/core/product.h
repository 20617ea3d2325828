#pragma once
// The one SQL Server release the stand-in claims to be, wherever a client can read it: PRELOGIN's VERSION,
// LOGINACK, @@VERSION, SERVERPROPERTY and the browser's answer. SQL Server 2019 at its first release, whose
// compatibility level (150) the databases show.

#include <cstdint>

namespace standin::product {

inline constexpr uint8_t Major = 15;
inline constexpr uint8_t Minor = 0;
inline constexpr uint16_t Build = 2000;
inline constexpr char Version[] = "15.0.2000.5";  // SERVERPROPERTY('ProductVersion')
inline constexpr char Level[] = "RTM";             // SERVERPROPERTY('ProductLevel')
inline constexpr char Edition[] = "Developer Edition (64-bit)";
// SERVERPROPERTY('EngineEdition'): 3 for Enterprise, which Developer Edition reports as it has all its features.
inline constexpr int EngineEdition = 3;
// @@VERSION as SQL Server 2019 RTM writes it on Windows, whose paths the databases' files have.
inline constexpr char VersionText[] =
    "Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64) \n\tSep 24 2019 13:48:23 \n\tCopyright (C) 2019 Microsoft "
    "Corporation\n\tDeveloper Edition (64-bit) on Windows Server 2019 Datacenter 10.0 <X64> (Build 17763: ) "
    "(Hypervisor)\n";
// Where the setup puts a default instance's files, as the databases' own files show it.
inline constexpr char InstanceRoot[] = "C:\\Program Files\\Microsoft SQL Server\\MSSQL15.MSSQLSERVER\\MSSQL\\";

}  // namespace standin::product
