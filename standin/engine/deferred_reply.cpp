#include "engine/deferred_reply.h"

#include "engine/catalog/instance.h"

namespace standin {

void DeferredReply::columns(const std::vector<Column>& c) {
  pass([this, c] { inner_.columns(c); });
}

void DeferredReply::row(const std::vector<Value>& v) {
  pass([this, v] { inner_.row(v); });
}

void DeferredReply::message(const Message& m) {
  pass([this, m] { inner_.message(m); });
}

void DeferredReply::returnStatus(int32_t s) {
  pass([this, s] { inner_.returnStatus(s); });
}

void DeferredReply::done(DoneKind k, bool e, std::optional<int64_t> n) {
  pass([this, k, e, n] { inner_.done(k, e, n); });
}

void DeferredReply::databaseChanged(const std::string& n, const std::string& o) {
  pass([this, n, o] { inner_.databaseChanged(n, o); });
}

void DeferredReply::flush() {
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& f : pending) f();
}

void DeferredReply::pass(std::function<void()> f) {
  if (CatalogLock::heldByThisThread()) {
    pending_.push_back(std::move(f));
    return;
  }
  flush();
  f();
}

}  // namespace standin
