#include "engine/session.h"

#include "engine/deferred_reply.h"
#include "engine/execution/batch_runner.h"
#include "engine/syntax/parser.h"

namespace standin {

SessionImpl::SessionImpl(Instance& instance, std::string login, std::string database, int spid)
    : instance_(instance) {
  state_.login = std::move(login);
  state_.database = std::move(database);
  state_.values.spid = spid;
  instance_.setSessionDatabase(&state_, state_.database);
}

SessionImpl::~SessionImpl() { instance_.endSession(&state_); }

void SessionImpl::execute(const std::string& text, Reply& clientReply) {
  DeferredReply reply(clientReply);
  run(text, reply);
  reply.flush();
}

void SessionImpl::run(const std::string& text, Reply& reply) {
  state_.codePage = [&] {
    auto guard = instance_.lock();
    return instance_.catalog().codePage;
  }();
  Batch batch;
  try {
    batch = parseBatch(text, state_.codePage);
  } catch (const ParseError& e) {
    reply.message(e.message);
    reply.done(DoneKind::Done, true, std::nullopt);
    return;
  }
  Scope scope;
  Frame frame{reply, scope, 0, 1};
  try {
    BatchRunner(instance_, state_).runScope(batch, frame);
  } catch (const ScopeStopped&) {
  } catch (const Cancelled&) {
  }
}

}  // namespace standin
