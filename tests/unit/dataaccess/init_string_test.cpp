#include "dataaccess/init_string.h"

#include "named_case.h"
#include "printers.h"

#include "text/strings.h"
#include "text/unicode.h"
#include "utf8_literal.h"

#include <gtest/gtest.h>

namespace {

using dataaccess::InitProperties;
using dataaccess::parseInitString;

struct ParseCase : testsupport::NamedCase {
  const char* text;
  InitProperties expected;
};

class InitStringParse : public testing::TestWithParam<ParseCase> {};

TEST_P(InitStringParse, ReadsPropertiesInOrder) {
  const auto parsed = parseInitString(q(GetParam().text));
  ASSERT_TRUE(parsed) << GetParam().text;
  EXPECT_EQ(*parsed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitStringParse,
    testing::Values(
        // As the Windows editor writes it for the Native Client provider.
        ParseCase{"nativeClient",
                  "Provider=SQLNCLI11.1;Integrated Security=SSPI;Persist Security Info=False;User ID=\"\";"
                  "Initial Catalog=db;Data Source=HOST\\INSTANCE;Initial File Name=\"\";Server SPN=\"\"",
                  {{q("Provider"), q("SQLNCLI11.1")},
                   {q("Integrated Security"), q("SSPI")},
                   {q("Persist Security Info"), q("False")},
                   {q("User ID"), q("")},
                   {q("Initial Catalog"), q("db")},
                   {q("Data Source"), q("HOST\\INSTANCE")},
                   {q("Initial File Name"), q("")},
                   {q("Server SPN"), q("")}}},
        ParseCase{"doubleQuotes", "Password=\"a\"\"b;c\"", {{q("Password"), q("a\"b;c")}}},
        ParseCase{"singleQuotes", "Password='it''s \"x\"'", {{q("Password"), q("it's \"x\"")}}},
        ParseCase{"blanksAroundTrimmed", "  Data Source =  srv 1  ;; ;User ID= \"sa\"  ;",
                  {{q("Data Source"), q("srv 1")}, {q("User ID"), q("sa")}}},
        ParseCase{"equalsInKey", "a==b=c=d", {{q("a=b"), q("c=d")}}},
        ParseCase{"quoteInsideBareValue", "Initial Catalog=O'Brien", {{q("Initial Catalog"), q("O'Brien")}}},
        ParseCase{"emptyValueAndEmptyText", "Password=;", {{q("Password"), q("")}}},
        ParseCase{"nothing", " ; ;", {}},
        ParseCase{"chinese", "Initial Catalog=测试库", {{q("Initial Catalog"), q("测试库")}}}),
    testsupport::caseName);

TEST(InitStringParse, RejectsBrokenText) {
  for (const char* text : {"Provider", "Provider;Data Source=x", "=value", "Password=\"open", "Password='open",
                           "Password=\"a\" b", "Password=abc\"", "Password=abc'"}) {
    EXPECT_FALSE(parseInitString(q(text))) << text;
  }
}

TEST(InitStringLookup, LastOccurrenceWinsWhateverTheCase) {
  const auto parsed = parseInitString(q("data source=a;DATA SOURCE=b;Provider=p"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(dataaccess::findProperty(*parsed, q("Data Source")), q("b"));
  EXPECT_FALSE(dataaccess::findProperty(*parsed, q("Password")));
}

TEST(InitStringCompose, QuotesOnlyWhatNeedsIt) {
  const InitProperties properties{{q("Provider"), q("SQLOLEDB.1")},
                                  {q("Data Source"), q("srv\\inst,1433")},
                                  {q("User ID"), q("")},
                                  {q("Initial Catalog"), q("my db")},
                                  {q("Password"), q("say \"hi\"")},
                                  {q("Extended Properties"), q("a=\"1\";b='2'")},
                                  {q("x=y"), q("v")}};
  EXPECT_EQ(dataaccess::composeInitString(properties),
            q("Provider=SQLOLEDB.1;Data Source=srv\\inst,1433;User ID=\"\";Initial Catalog=\"my db\";"
              "Password='say \"hi\"';Extended Properties=\"a=\"\"1\"\";b='2'\";x==y=v"));
}

TEST(InitStringCompose, ReadsBackWhatItWrote) {
  const InitProperties properties{{q("Password"), q("'\"';=\t ")}, {q("User ID"), q(" lead")},
                                  {q("Data Source"), q("'")},      {q("Initial Catalog"), q("名字 ]'")},
                                  {q("Empty"), q("")},             {q("a=b"), q("\"")}};
  EXPECT_EQ(parseInitString(dataaccess::composeInitString(properties)), properties);
}

}  // namespace
