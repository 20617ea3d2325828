#pragma once
// Passes everything on to the client's reply, except while this thread holds the catalog: then it keeps it, in
// order, until the next call made without the lock, so that a client that does not read cannot stall others.

#include <functional>
#include <vector>

#include "engine/engine.h"

namespace standin {

class DeferredReply : public Reply {
 public:
  explicit DeferredReply(Reply& inner) : inner_(inner) {}

  void columns(const std::vector<Column>& c) override;
  void row(const std::vector<Value>& v) override;
  void message(const Message& m) override;
  void returnStatus(int32_t s) override;
  void done(DoneKind k, bool e, std::optional<int64_t> n) override;
  void databaseChanged(const std::string& n, const std::string& o) override;
  bool cancelled() override { return inner_.cancelled(); }

  // Sends what is kept.
  void flush();

 private:
  void pass(std::function<void()> f);

  Reply& inner_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace standin
