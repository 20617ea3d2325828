// What a batch can do to its session and no more: hostile nesting is refused before it can exhaust the stack,
// and a fault inside the engine ends that batch only, with an error, never with the internal cause.

#include "engine_fixture.h"
#include "named_case.h"

namespace enginetest {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; i++) out += piece;
  return out;
}

struct NestingCase : testsupport::NamedCase {
  std::string batch;
};

class TooDeep : public EngineTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(TooDeep, IsRefusedAndTheSessionGoesOn) {
  auto r = run("create database Ran " + GetParam().batch);
  EXPECT_EQ(r.messageLines(),
            (std::vector<std::string>{"191: Some part of your SQL statement is nested too deeply. Rewrite the query or "
                                      "break it up into smaller queries."}));
  EXPECT_EQ(scalar("select count(*) from sys.databases where name = 'Ran'"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Batches, TooDeep,
    ::testing::Values(
        NestingCase{"Parentheses", "select " + repeated("(", 5000) + "1" + repeated(")", 5000)},
        NestingCase{"Conditions", "if " + repeated("(", 5000) + "1 = 1" + repeated(")", 5000) + " print 'x'"},
        NestingCase{"ParenthesesBeforeAComparison", "if " + repeated("(", 5000) + "1" + repeated(")", 5000) + " = 1 print 'x'"},
        NestingCase{"Nots", "if " + repeated("not ", 5000) + "1 = 1 print 'x'"},
        NestingCase{"Signs", "select " + repeated("- ", 5000) + "1"},
        NestingCase{"OperatorChain", "select 1" + repeated(" + 1", 100000)},
        NestingCase{"ConditionChain", "if 1 = 1" + repeated(" or 1 = 1", 100000) + " print 'x'"},
        NestingCase{"Subqueries", "select " + repeated("(select ", 3000) + "1" + repeated(")", 3000)},
        NestingCase{"Ifs", repeated("if 1 = 1 ", 5000) + "print 'x'"},
        NestingCase{"Blocks", repeated("begin ", 5000) + "print 'x'" + repeated(" end", 5000)}),
    testsupport::caseName);

TEST_F(EngineTest, NestingAPersonWouldWriteRuns) {
  EXPECT_EQ(scalar("select " + repeated("(", 100) + "6" + repeated(")", 100) + " * 7"), "42");
  EXPECT_EQ(scalar("select 0" + repeated(" + 1", 100)), "100");
  EXPECT_EQ(scalar("select case when " + repeated("not ", 100) + "1 = 1 then 'yes' else 'no' end"), "yes");
}

// Each parenthesis is tried as a condition once: read again at every level, 40 of them would take 2^40 tries.
TEST_F(EngineTest, NestedCaseInParenthesesIsReadOnce) {
  std::string e = "1";
  for (int i = 0; i < 40; i++) e = "(case when " + e + " = 1 then 1 end)";
  EXPECT_EQ(scalar("select 'read' where " + e + " = 1"), "read");
}

// A reply that fails while the batch runs, as a client's column that cannot take a value does.
class FailingReply : public RecordingReply {
 public:
  explicit FailingReply(std::function<void()> failure) : failure_(std::move(failure)) {}
  void row(const std::vector<standin::Value>&) override { failure_(); }

 private:
  std::function<void()> failure_;
};

TEST_F(EngineTest, AFaultInsideTheBatchEndsItWithAnErrorAndTheSessionGoesOn) {
  const std::function<void()> failures[] = {[] { throw std::invalid_argument("internal detail"); },
                                            [] { throw 42; }};
  for (const auto& failure : failures) {
    FailingReply reply(failure);
    session->execute("select 1 print 'after'", reply);
    EXPECT_EQ(reply.messageLines(), (std::vector<std::string>{"50000: The batch failed inside the server."}));
    ASSERT_EQ(reply.events.back().kind, Event::Done);
    EXPECT_TRUE(reply.events.back().error);
    EXPECT_EQ(scalar("select 2"), "2");
  }
}

}  // namespace
}  // namespace enginetest
