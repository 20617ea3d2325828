#pragma once
// The token writer: one small function per reply token, each appending that token's exact bytes. Widths that
// changed between versions follow the version the login answer announced.

#include "engine/engine.h"
#include "tds/bytes.h"

#include <string_view>
#include <vector>

namespace standin::tds {

// The server's collation, SQL_Latin1_General_CP1_CI_AS: LCID 0x0409, flags 0xD0, sort order 52.
inline constexpr uint8_t Collation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

void writeEnvChange(Bytes& out, uint8_t type, std::string_view newValue, std::string_view oldValue);
void writeCollationChange(Bytes& out);
// INFO for severity 0–10, ERROR above.
void writeMessage(Bytes& out, Version version, const Message& message, std::string_view serverName);
void writeLoginAck(Bytes& out, Version version);
// SSPI: the server's GSS-API token during a Windows login. Throws std::invalid_argument for one of 64 KB or more.
void writeSspi(Bytes& out, std::span<const uint8_t> token);
void writeColMetadata(Bytes& out, Version version, const std::vector<Column>& columns);
// Throws std::invalid_argument when a value cannot be shown in its column's type.
void writeRow(Bytes& out, Version version, const std::vector<Column>& columns, const std::vector<Value>& values);
void writeDone(Bytes& out, Version version, uint8_t doneToken, uint16_t status, uint16_t curCmd, uint64_t rowCount);
void writeReturnStatus(Bytes& out, int32_t status);

// DATETIME's wire form: days since 1900-01-01 and three-hundredths of a second since midnight, rounded as SQL
// Server rounds (.000, .003, .007).
struct WireDateTime {
  int32_t days;
  uint32_t ticks;
};
WireDateTime toWireDateTime(DateTime value);

}  // namespace standin::tds
