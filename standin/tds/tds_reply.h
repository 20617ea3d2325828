#pragma once
// The engine's Reply on the wire: each call becomes its tokens, streamed out in packets as they fill. A DONE is
// held back until the next token shows whether it is the last of the reply, so every DONE but the last carries
// MORE.

#include "tds/packet.h"
#include "tds/tokens.h"

#include <functional>
#include <optional>

namespace standin::tds {

class TdsReply : public Reply {
 public:
  // pollAttention: looks at the connection without waiting; true once the client asked to cancel (or is gone).
  TdsReply(PacketWriter::Send send, std::function<bool()> pollAttention, Version version, size_t packetSize,
           uint16_t spid, std::string serverName);

  void columns(const std::vector<Column>& columns) override;
  void row(const std::vector<Value>& values) override;
  void message(const Message& message) override;
  void returnStatus(int32_t status) override;
  void done(DoneKind kind, bool error, std::optional<int64_t> rowCount) override;
  void databaseChanged(const std::string& newDatabase, const std::string& oldDatabase) override;
  bool cancelled() override;

  // Ends the message with the held DONE, or with a plain DONE when the batch ended without one.
  void finish();
  // Whether the client asked to cancel while the batch ran; the connection then acknowledges it separately.
  bool attentionReceived() const { return attention_; }

 private:
  struct HeldDone {
    uint8_t token;
    uint16_t status;
    uint16_t curCmd;
    uint64_t rowCount;
  };
  void put(const Bytes& token);
  void releaseDone(bool more);

  PacketWriter writer_;
  std::function<bool()> pollAttention_;
  Version version_;
  std::string serverName_;
  std::vector<Column> columns_;
  bool resultSetOpen_ = false;
  std::optional<HeldDone> held_;
  bool attention_ = false;
};

}  // namespace standin::tds
