// The metrics file's text: what a run writes, what it keeps of the file before it, and the escaping of labels.

#include "cli/metrics.h"

#include "named_case.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using cli::Outcome;
using cli::Record;
using testing::HasSubstr;
using testing::Not;

struct EscapeCase : testsupport::NamedCase {
  const char* value;
  const char* escaped;
};

class LabelValues : public testing::TestWithParam<EscapeCase> {};

TEST_P(LabelValues, AreEscapedAndReadBack) {
  const QString value = QString::fromUtf8(GetParam().value);
  EXPECT_EQ(cli::escapeLabelValue(value), QString::fromUtf8(GetParam().escaped));
  const auto samples = cli::readSamples(QStringLiteral("m{database=\"%1\",kind=\"\"} 1\n").arg(cli::escapeLabelValue(value)));
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].labels,
            (std::vector<std::pair<QString, QString>>{{QStringLiteral("database"), value}, {QStringLiteral("kind"), {}}}));
}

INSTANTIATE_TEST_SUITE_P(Escapes, LabelValues,
                         testing::Values(EscapeCase{"plain", "Sales", "Sales"},
                                         EscapeCase{"backslash", "a\\b", "a\\\\b"},
                                         EscapeCase{"double_quote", "we\"ird", "we\\\"ird"},
                                         EscapeCase{"line_feed", "two\nlines", "two\\nlines"},
                                         EscapeCase{"all_and_a_brace", "}\\\"\n,", "}\\\\\\\"\\n,"},
                                         EscapeCase{"chinese", "销售数据", "销售数据"}),
                         testsupport::caseName);

Record backup(const char* database, Outcome outcome, qint64 end) {
  Record record;
  record.server = QStringLiteral("db1,1433");
  record.action = cli::Action::Backup;
  record.kind = maintenance::bkFull;
  record.database = QString::fromUtf8(database);
  record.outcome = outcome;
  record.end = QDateTime::fromMSecsSinceEpoch(end, Qt::UTC);
  return record;
}

// An earlier success of a database refused now is kept as it was written (its escapes included), one of a database
// done now is replaced, and nothing else of the file before stays.
TEST(MetricsText, KeepsTheEarlierSuccessOfADatabaseNotDoneThisTime) {
  const QString earlier = QStringLiteral(
      "# HELP quorvel_database_last_success_timestamp_seconds x\n"
      "# TYPE quorvel_database_last_success_timestamp_seconds gauge\n"
      "quorvel_database_last_success_timestamp_seconds{server=\"db1,1433\",database=\"we\\\"ird\",action=\"backup\","
      "kind=\"full\"} 1000.5\n"
      "quorvel_database_last_success_timestamp_seconds{server=\"db1,1433\",database=\"Sales\",action=\"backup\","
      "kind=\"full\"} 900\n"
      "quorvel_database_last_run_timestamp_seconds{server=\"old\",database=\"x\",action=\"backup\",kind=\"full\"} 1\n"
      "not a sample\n");
  cli::MetricsRun run;
  run.records = {backup("we\"ird", Outcome::Refused, 2000000), backup("Sales", Outcome::Done, 3000500)};
  run.durationSeconds = 12.25;
  run.servers = {0, 1, 0};
  const QString text = cli::metricsText(run, earlier);

  EXPECT_THAT(text.toStdString(),
              HasSubstr("quorvel_database_last_success_timestamp_seconds{server=\"db1,1433\",database=\"we\\\"ird\","
                        "action=\"backup\",kind=\"full\"} 1000.5\n"));
  EXPECT_THAT(text.toStdString(),
              HasSubstr("quorvel_database_last_success_timestamp_seconds{server=\"db1,1433\",database=\"Sales\","
                        "action=\"backup\",kind=\"full\"} 3000.500\n"));
  EXPECT_THAT(text.toStdString(), Not(HasSubstr("} 900\n")));
  EXPECT_THAT(text.toStdString(), Not(HasSubstr("server=\"old\"")));
  EXPECT_THAT(text.toStdString(),
              HasSubstr("quorvel_database_outcome{server=\"db1,1433\",database=\"we\\\"ird\",action=\"backup\","
                        "kind=\"full\",outcome=\"refused\"} 1\n"));
  EXPECT_THAT(text.toStdString(), HasSubstr("quorvel_run_duration_seconds 12.250\n"));
  EXPECT_THAT(text.toStdString(), HasSubstr("quorvel_servers{outcome=\"incomplete\"} 1\n"));
  // Read back, the run's own text holds each label set of a family once.
  const auto samples = cli::readSamples(text);
  EXPECT_EQ(std::count_if(samples.begin(), samples.end(),
                          [](const cli::Sample& s) { return s.name == u"quorvel_database_last_success_timestamp_seconds"; }),
            2);
}

}  // namespace
