#include "engine/session.h"

#include <cstdio>

#include "engine/deferred_reply.h"
#include "engine/execution/batch_runner.h"
#include "engine/syntax/parser.h"

namespace standin {

SessionImpl::SessionImpl(Instance& instance, std::string login, std::string database,
                         const SessionConnection& connection)
    : instance_(instance) {
  state_.login = std::move(login);
  state_.database = std::move(database);
  state_.values.spid = connection.spid;
  instance_.setSessionDatabase(&state_, state_.database);
  instance_.setSessionConnection(&state_, connection);
}

SessionImpl::~SessionImpl() { instance_.endSession(&state_); }

// Whatever escapes the batch ends that batch only: the session and the server go on.
void SessionImpl::execute(const std::string& text, Reply& clientReply) {
  DeferredReply reply(clientReply);
  auto fail = [&](const char* cause) {
    std::fprintf(stderr, "standin: a batch of session %d failed: %s\n", state_.values.spid, cause);
    reply.message(batchFailedMessage());
    reply.done(DoneKind::Done, true, std::nullopt);
  };
  try {
    run(text, reply);
  } catch (const std::exception& e) {
    fail(e.what());
  } catch (...) {
    fail("an exception of no known type");
  }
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
