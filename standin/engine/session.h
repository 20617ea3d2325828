#pragma once
// A session of one login: it parses each batch whole, then has it run, keeping its state between batches.

#include <string>

#include "engine/catalog/instance.h"
#include "engine/engine.h"
#include "engine/execution/session_state.h"

namespace standin {

class SessionImpl : public Session {
 public:
  SessionImpl(Instance& instance, std::string login, std::string database, const SessionConnection& connection);
  ~SessionImpl() override;
  const std::string& currentDatabase() const override { return state_.database; }
  void execute(const std::string& batch, Reply& reply) override;

 private:
  void run(const std::string& batch, Reply& reply);

  Instance& instance_;
  SessionState state_;
};

}  // namespace standin
