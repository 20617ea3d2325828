#include "tds/requests.h"

#include <iterator>

namespace standin::tds {
namespace {

// Skips ALL_HEADERS, whose first DWORD counts its own bytes too.
ByteReader afterHeaders(std::span<const uint8_t> payload, Version version) {
  ByteReader in(payload);
  if (version.atLeast72()) {
    const uint32_t total = in.u32();
    if (total < 4 || total > payload.size()) throw ProtocolError("ALL_HEADERS of a wrong length");
    in.seek(total);
  }
  return in;
}

}  // namespace

std::string batchText(std::span<const uint8_t> payload, Version version) {
  ByteReader in = afterHeaders(payload, version);
  return toUtf8(fromUtf16LE(in.take(in.remaining())));
}

std::string rpcProcedure(std::span<const uint8_t> payload, Version version) {
  ByteReader in = afterHeaders(payload, version);
  const uint16_t length = in.u16();
  if (length == 0xFFFF) {
    // The system procedures a client may call by number.
    static constexpr const char* byNumber[] = {"",           "sp_cursor",        "sp_cursoropen",  "sp_cursorprepare",
                                               "sp_cursorexecute", "sp_cursorprepexec", "sp_cursorunprepare",
                                               "sp_cursorfetch",   "sp_cursoroption",   "sp_cursorclose",
                                               "sp_executesql",    "sp_prepare",        "sp_execute",
                                               "sp_prepexec",      "sp_prepexecrpc",    "sp_unprepare"};
    const uint16_t id = in.u16();
    return id > 0 && id < std::size(byNumber) ? byNumber[id] : "procedure " + std::to_string(id);
  }
  return toUtf8(fromUtf16LE(in.take(size_t(length) * 2)));
}

}  // namespace standin::tds
