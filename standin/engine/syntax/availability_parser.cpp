// CREATE AVAILABILITY GROUP and ALTER AVAILABILITY GROUP … JOIN, in the forms a group without a cluster takes.
#include "engine/syntax/ddl_parser.h"

namespace standin {

namespace {

std::string upperWord(const Token& token) { return upperAscii(token.text); }

}  // namespace

std::string DdlParser::stringOperand() {
  if (cur().kind != Tok::String) fail();
  return next().text;
}

std::string DdlParser::clusterType() {
  expectWord("WITH");
  expectSymbol("(");
  expectWord("CLUSTER_TYPE");
  expectSymbol("=");
  if (!isName()) fail();
  std::string type = upperWord(next());
  expectSymbol(")");
  return type;
}

ReplicaSpec DdlParser::replicaSpec() {
  ReplicaSpec r;
  r.server = stringOperand();
  expectWord("WITH");
  expectSymbol("(");
  commaList([&] {
    if (!isName()) fail();
    const std::string key = upperWord(next());
    if (key == "SECONDARY_ROLE" || key == "PRIMARY_ROLE") {
      expectSymbol("(");
      commaList([&] {
        if (!isName()) fail();
        const std::string option = upperWord(next());
        expectSymbol("=");
        if (option == "ALLOW_CONNECTIONS" && key == "SECONDARY_ROLE") {
          if (!isName()) fail();
          r.allowConnections = upperWord(next());
          if (r.allowConnections != "NO" && r.allowConnections != "READ_ONLY" && r.allowConnections != "ALL") fail();
        } else {
          unsupported(key + " (" + option + ")");
        }
      });
      expectSymbol(")");
      return;
    }
    expectSymbol("=");
    if (key == "ENDPOINT_URL") {
      r.endpointUrl = stringOperand();
      return;
    }
    if (!isName()) fail();
    const std::string value = upperWord(next());
    if (key == "AVAILABILITY_MODE" && (value == "SYNCHRONOUS_COMMIT" || value == "ASYNCHRONOUS_COMMIT"))
      r.availabilityMode = value;
    else if (key == "FAILOVER_MODE" && (value == "MANUAL" || value == "AUTOMATIC")) r.failoverMode = value;
    else if (key == "SEEDING_MODE" && (value == "MANUAL" || value == "AUTOMATIC")) r.seedingMode = value;
    else failAt(position() - 1);
  });
  expectSymbol(")");
  return r;
}

StmtPtr DdlParser::createAvailabilityGroup() {
  auto s = std::make_unique<CreateAvailabilityGroupS>();
  s->name = name();
  s->clusterType = clusterType();
  expectWord("FOR");
  if (accept("DATABASE")) commaList([&] { s->databases.push_back(name()); });
  expectWord("REPLICA");
  expectWord("ON");
  commaList([&] { s->replicas.push_back(replicaSpec()); });
  return s;
}

StmtPtr DdlParser::alterAvailabilityGroup() {
  auto s = std::make_unique<AlterAvailabilityGroupS>();
  s->name = name();
  if (!accept("JOIN")) unsupportedWordOrFail("ALTER AVAILABILITY GROUP ");
  s->clusterType = clusterType();
  return s;
}

}  // namespace standin
