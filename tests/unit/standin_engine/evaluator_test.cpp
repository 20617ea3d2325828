// The evaluator behind its small context, with no session: the test gives it the variables, the current database
// and the values @@ functions read, and sees how far each error it raises reaches.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/sql_error.h"
#include "engine/evaluation/evaluator.h"
#include "engine/syntax/parser.h"

namespace enginetest {
namespace {

using standin::Datum;

class EvaluatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/standin-evaluator-XXXXXX";
    dir = mkdtemp(pattern);
    std::ofstream(dir / "sa-password") << "Sa-test-1\n";
    standin::ServerOptions options;
    options.stateDir = dir;
    instance = std::make_unique<standin::Instance>(options);
    variables["@n"] = {"@n", standin::intType(), standin::intDatum(41)};
    values.spid = 77;
  }
  void TearDown() override {
    instance.reset();
    std::filesystem::remove_all(dir);
  }

  // The value of the one item of "select <expression>".
  std::string value(const std::string& expression) {
    standin::Batch batch = standin::parseBatch("select " + expression, 1252, {"@n", "@missing"});
    const auto& select = static_cast<const standin::SelectS&>(*batch.statements.at(0));
    standin::Evaluator evaluator(
        standin::EvalContext{*instance, login, database, 1252, variables, values, 0, nullptr});
    Datum d = evaluator.value(*select.select->items.at(0).expr);
    return d.isNull() ? "NULL" : standin::convert(d, standin::nvarcharType(0), 1252).str();
  }

  std::filesystem::path dir;
  std::unique_ptr<standin::Instance> instance;
  std::string login = "sa", database = "tempdb";
  standin::Variables variables;
  standin::SessionValues values;
};

TEST_F(EvaluatorTest, ReadsItsContext) {
  EXPECT_EQ(value("@n + 1"), "42");
  EXPECT_EQ(value("db_name() + N' ' + suser_sname()"), "tempdb sa");
  EXPECT_EQ(value("@@spid"), "77");
  EXPECT_EQ(value("(select count(*) from sys.database_files where type = 1)"), "1");
}

TEST_F(EvaluatorTest, ErrorsSayHowFarTheyReach) {
  struct Case {
    const char* expression;
    int number;
    standin::Reach reach;
  };
  for (const Case& c : {Case{"1 / 0", 8134, standin::Reach::Statement},
                        Case{"@missing", 137, standin::Reach::Scope},
                        Case{"(select nosuch from sys.databases)", 207, standin::Reach::Scope},
                        Case{"(select name from sys.databases)", 512, standin::Reach::Statement}}) {
    try {
      value(c.expression);
      ADD_FAILURE() << c.expression << " raised nothing";
    } catch (const standin::SqlError& e) {
      EXPECT_EQ(e.number, c.number) << c.expression;
      EXPECT_EQ(e.reach, c.reach) << c.expression;
      ASSERT_EQ(e.messages.size(), 1u) << c.expression;
    }
  }
}

}  // namespace
}  // namespace enginetest
