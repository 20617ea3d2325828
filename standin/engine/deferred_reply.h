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

  void columns(const std::vector<Column>& columns) override;
  void row(const std::vector<Value>& values) override;
  void message(const Message& message) override;
  void returnStatus(int32_t status) override;
  void done(DoneKind kind, bool error, std::optional<int64_t> rowCount) override;
  void databaseChanged(const std::string& newDatabase, const std::string& oldDatabase) override;
  bool cancelled() override { return inner_.cancelled(); }

  // Sends what is kept.
  void flush();

 private:
  void pass(std::function<void()> call);

  Reply& inner_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace standin
