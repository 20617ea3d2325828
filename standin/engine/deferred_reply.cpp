#include "engine/deferred_reply.h"

#include "engine/catalog/instance.h"

namespace standin {

void DeferredReply::columns(const std::vector<Column>& columns) {
  pass([this, columns] { inner_.columns(columns); });
}

void DeferredReply::row(const std::vector<Value>& values) {
  pass([this, values] { inner_.row(values); });
}

void DeferredReply::message(const Message& message) {
  pass([this, message] { inner_.message(message); });
}

void DeferredReply::returnStatus(int32_t status) {
  pass([this, status] { inner_.returnStatus(status); });
}

void DeferredReply::done(DoneKind kind, bool error, std::optional<int64_t> rowCount) {
  pass([this, kind, error, rowCount] { inner_.done(kind, error, rowCount); });
}

void DeferredReply::databaseChanged(const std::string& newDatabase, const std::string& oldDatabase) {
  pass([this, newDatabase, oldDatabase] { inner_.databaseChanged(newDatabase, oldDatabase); });
}

void DeferredReply::flush() {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& f : pending) f();
}

void DeferredReply::pass(std::function<void()> call) {
  if (CatalogLock::heldByThisThread()) {
    pending_.push_back(std::move(call));
    return;
  }
  flush();
  call();
}

}  // namespace standin
