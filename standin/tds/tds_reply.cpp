#include "tds/tds_reply.h"

#include <stdexcept>

namespace standin::tds {
namespace {

constexpr uint16_t SelectCommand = 0xC1;

uint8_t doneToken(DoneKind kind) {
  switch (kind) {
    case DoneKind::DoneInProc: return token::DoneInProc;
    case DoneKind::DoneProc: return token::DoneProc;
    case DoneKind::Done: break;
  }
  return token::Done;
}

}  // namespace

TdsReply::TdsReply(PacketWriter::Send send, std::function<bool()> pollAttention, Version version, size_t packetSize,
                   uint16_t spid, std::string serverName)
    : writer_(std::move(send), packetSize, spid),
      pollAttention_(std::move(pollAttention)),
      version_(version),
      serverName_(std::move(serverName)) {}

void TdsReply::put(const Bytes& token) {
  releaseDone(true);
  writer_.write(token);
}

void TdsReply::releaseDone(bool more) {
  if (!held_) return;
  Bytes out;
  writeDone(out, version_, held_->token, uint16_t(held_->status | (more ? done::More : 0)), held_->curCmd,
            held_->rowCount);
  held_.reset();
  writer_.write(out);
}

void TdsReply::columns(const std::vector<Column>& columns) {
  Bytes out;
  writeColMetadata(out, version_, columns);
  put(out);
  columns_ = columns;
  resultSetOpen_ = true;
}

void TdsReply::row(const std::vector<Value>& values) {
  if (!resultSetOpen_) throw std::logic_error("a row before its columns");
  Bytes out;
  writeRow(out, version_, columns_, values);
  put(out);
}

void TdsReply::message(const Message& message) {
  Bytes out;
  writeMessage(out, version_, message, serverName_);
  put(out);
}

void TdsReply::returnStatus(int32_t status) {
  Bytes out;
  writeReturnStatus(out, status);
  put(out);
}

void TdsReply::done(DoneKind kind, bool error, std::optional<int64_t> rowCount) {
  releaseDone(true);
  const uint16_t status = uint16_t((error ? done::Error : 0) | (rowCount ? done::Count : 0));
  held_ = HeldDone{doneToken(kind), status, resultSetOpen_ ? SelectCommand : uint16_t(0),
                   rowCount ? uint64_t(*rowCount) : 0};
  resultSetOpen_ = false;
}

void TdsReply::databaseChanged(const std::string& newDatabase, const std::string& oldDatabase) {
  Bytes out;
  writeEnvChange(out, envchange::Database, newDatabase, oldDatabase);
  put(out);
}

bool TdsReply::cancelled() {
  if (!attention_) attention_ = pollAttention_();
  return attention_;
}

void TdsReply::finish() {
  if (!held_) held_ = HeldDone{token::Done, done::Final, 0, 0};
  releaseDone(false);
  writer_.end();
}

}  // namespace standin::tds
