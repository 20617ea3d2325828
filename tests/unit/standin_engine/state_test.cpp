// The state folder: what a fresh server writes, what survives a restart, and what an unusable state file does.

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include <SQLiteCpp/SQLiteCpp.h>

#include "engine/catalog/store.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

nlohmann::json readState(const std::filesystem::path& dir) { return standin::dumpState(dir); }

std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a state folder of the versions that kept everything in state.json holds: no store yet.
void removeStore(const std::filesystem::path& dir) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    auto file = standin::storeFileIn(dir);
    file += suffix;
    std::filesystem::remove(file);
  }
}

TEST_F(EngineTest, FreshStateHasSystemDatabasesAndSaWithHashedPassword) {
  auto state = readState(dir);
  std::vector<std::string> names;
  for (const auto& d : state["databases"]) names.push_back(d["name"]);
  for (const char* system : {"master", "model", "msdb", "tempdb"})
    EXPECT_NE(std::find(names.begin(), names.end(), system), names.end()) << system;
  std::string text = state.dump();
  EXPECT_EQ(text.find("Sa-test-1"), std::string::npos) << "the password is stored in the clear";
  EXPECT_TRUE(server->authenticate("sa", "Sa-test-1"));
  EXPECT_TRUE(server->authenticate("SA", "Sa-test-1")) << "login names compare case-insensitively";
  EXPECT_FALSE(server->authenticate("sa", "sa-test-1")) << "passwords are case-sensitive";
  EXPECT_FALSE(server->authenticate("nobody", "Sa-test-1"));
  EXPECT_FALSE(std::filesystem::exists(dir / "state.json.tmp"));
}

TEST_F(EngineTest, EachLoginHasASaltOfItsOwn) {
  ok("create login one with password = 'Same-pw-1' create login two with password = 'Same-pw-1'");
  std::map<std::string, nlohmann::json> passwords;
  const nlohmann::json state = readState(dir);
  for (const auto& l : state["logins"]) passwords[l["name"]] = l["password"];
  ASSERT_EQ(passwords.size(), 3u);
  EXPECT_EQ(passwords["one"]["scheme"], "PBKDF2-HMAC-SHA256");
  EXPECT_GE(passwords["one"]["iterations"].get<int>(), 100000);
  EXPECT_NE(passwords["one"]["salt"], passwords["two"]["salt"]);
  EXPECT_NE(passwords["one"]["hash"], passwords["two"]["hash"]);
  EXPECT_TRUE(server->authenticate("two", "Same-pw-1"));
}

// A state folder written when logins were kept as one salted SHA-256 digest: its logins sign in with their
// passwords, and each gets the current form at its first sign-in.
TEST_F(EngineTest, StateWithEarlierPasswordDigestsLetsItsLoginsIn) {
  session.reset();
  server.reset();
  removeStore(dir);
  std::filesystem::copy_file(STANDIN_ENGINE_TEST_DATA "/old_form_state.json", dir / "state.json",
                             std::filesystem::copy_options::overwrite_existing);
  standin::ServerOptions o;
  o.stateDir = dir;
  server = standin::Server::open(o);
  EXPECT_FALSE(server->authenticate("sa", "Old-sa-pw-2"));
  EXPECT_TRUE(server->authenticate("sa", "Old-sa-pw-1"));
  session = server->openSession("sa", "", 51);
  ok("create database Later");  // saves the catalog while clerk still has the earlier form
  session.reset();
  server.reset();

  server = standin::Server::open(o);
  EXPECT_FALSE(server->authenticate("clerk", "clerk-pw-1"));
  EXPECT_TRUE(server->authenticate("clerk", "Clerk-pw-1"));
  EXPECT_EQ(server->openSession("clerk", "Ledger", 52)->currentDatabase(), "Ledger") << "its user is kept";
  const nlohmann::json state = readState(dir);
  for (const auto& l : state["logins"]) {
    EXPECT_EQ(l["password"]["scheme"], "PBKDF2-HMAC-SHA256") << l["name"];
    EXPECT_FALSE(l.contains("passwordHash")) << l["name"];
  }
  server.reset();
  server = standin::Server::open(o);
  EXPECT_TRUE(server->authenticate("sa", "Old-sa-pw-1"));
  EXPECT_TRUE(server->authenticate("clerk", "Clerk-pw-1"));
  EXPECT_FALSE(server->authenticate("clerk", "Old-sa-pw-1"));
  session = server->openSession("sa", "", 53);
}

TEST_F(EngineTest, MissingPasswordFileGetsAGeneratedPasswordReadableByTheOwnerOnly) {
  char pattern[] = "/tmp/standin-fresh-XXXXXX";
  std::filesystem::path fresh = mkdtemp(pattern);
  standin::ServerOptions o;
  o.stateDir = fresh;
  auto s = standin::Server::open(o);
  struct stat st {};
  ASSERT_EQ(::stat((fresh / "sa-password").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(standin::storeFileIn(fresh).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600) << "the store holds the logins' password digests";
  std::string password;
  std::getline(std::ifstream(fresh / "sa-password"), password);
  EXPECT_GE(password.size(), 12u);
  EXPECT_TRUE(s->authenticate("sa", password));
  EXPECT_TRUE(std::filesystem::is_directory(fresh / "disks" / "C"));
  EXPECT_TRUE(std::filesystem::is_directory(fresh / "disks" / "D"));
  EXPECT_TRUE(std::filesystem::is_directory(fresh / "disks" / "root")) << "the file system of a server on Linux";
  EXPECT_FALSE(std::filesystem::exists(fresh / "disks" / "D" / "SQLBAK")) << "only the demo seed creates it";
  std::filesystem::remove_all(fresh);
}

TEST_F(EngineTest, ChangesSurviveARestart) {
  ok("create database Kept alter database Kept set recovery simple create login tester with password = 'Pw-1'");
  session.reset();
  server.reset();
  server = open();
  session = server->openSession("sa", "Kept", 52);
  EXPECT_EQ(session->currentDatabase(), "Kept");
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'kept'"), "SIMPLE");
  EXPECT_TRUE(server->authenticate("tester", "Pw-1"));
}

TEST_F(EngineTest, DatabasesDroppedBeforeARefusedNameStayDroppedAfterARestart) {
  ok("create database One create database Two");
  EXPECT_EQ(run("drop database One, nosuch, Two").errorNumbers(), (std::vector<int>{3701}));
  session.reset();
  server.reset();
  server = open();
  session = server->openSession("sa", "", 52);
  EXPECT_EQ(run("select name from sys.databases where name in ('One', 'Two')").column(),
            (std::vector<std::string>{"Two"}));
}

TEST_F(EngineTest, UnreadableStateFileIsNamedAndLeftAlone) {
  session.reset();
  server.reset();
  removeStore(dir);
  const std::string garbage = "{ not json";
  std::ofstream(dir / "state.json", std::ios::trunc) << garbage;
  try {
    open();
    FAIL() << "expected a StateError";
  } catch (const standin::StateError& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "state.json").string()), std::string::npos) << e.what();
  }
  std::ifstream in(dir / "state.json");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, garbage);
}

// A folder of an earlier version is carried over on the first start; from then on the store is what counts and
// the JSON file is neither read nor changed.
TEST_F(EngineTest, StateJsonOfAnEarlierVersionIsCarriedOverOnce) {
  ok("create database Ledger alter database Ledger set recovery simple create login clerk with password = 'Pw-1'");
  fs::create_directories(dir / "disks" / "D");
  ok("backup database Ledger to disk = 'D:\\ledger.bak'");
  const nlohmann::json written = readState(dir);
  session.reset();
  server.reset();
  removeStore(dir);
  const std::string json = written.dump(2);
  std::ofstream(dir / "state.json", std::ios::trunc) << json;

  server = open();
  session = server->openSession("sa", "", 52);
  EXPECT_EQ(readState(dir), written);
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'ledger'"), "SIMPLE");
  EXPECT_EQ(scalar("select physical_device_name from msdb.dbo.backupmediafamily"), "D:\\ledger.bak");
  EXPECT_TRUE(server->authenticate("clerk", "Pw-1"));
  ok("alter database Ledger set recovery full create database Later");
  session.reset();
  server.reset();

  server = open();
  session = server->openSession("sa", "", 53);
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'ledger'"), "FULL");
  EXPECT_EQ(run("select name from sys.databases where name = 'later'").column(), std::vector<std::string>{"Later"});
  EXPECT_EQ(fileBytes(dir / "state.json"), json) << "the earlier file is left as it was";
}

// A store that is not whole stops the server with the file named and why; nothing is written over it.
TEST_F(EngineTest, DamagedStoreIsNamedAndLeftAlone) {
  session.reset();
  server.reset();
  const fs::path store = standin::storeFileIn(dir);
  const std::string whole = fileBytes(store);
  ASSERT_GT(whole.size(), 8192u);
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;  // SQLite's own words, but for the empty file, which SQLite would take for a new database
  } damages[] = {
      {"empty", "", "the file is empty"},
      {"truncated", whole.substr(0, whole.size() / 2), "database disk image is malformed"},
      {"garbage", std::string(whole.size(), 'x'), "file is not a database"},
      {"header only", whole.substr(0, 100), "database disk image is malformed"},
  };
  for (const auto& [what, bytes, reason] : damages) {
    removeStore(dir);
    std::ofstream(store, std::ios::binary | std::ios::trunc) << bytes;
    try {
      open();
      ADD_FAILURE() << what << ": expected a StateError";
    } catch (const standin::StateError& e) {
      EXPECT_EQ(std::string(e.what()), "the state store " + store.string() + " cannot be used (" + reason +
                                           "); it is left as it is: restore it from a copy, or move it away to start "
                                           "afresh")
          << what;
    }
    EXPECT_EQ(fileBytes(store), bytes) << what;
  }
  removeStore(dir);
  std::ofstream(store, std::ios::binary) << whole;
  server = open();
}

// A write-ahead log beside no store is what is left of a store moved away: it belongs to no store that exists, and
// the new store must not take its pages.
TEST_F(EngineTest, LogLeftWithoutItsStoreDoesNotComeBack) {
  const std::string databases = scalar("select count(*) from sys.databases");
  ok("create database Gone");
  fs::path wal = standin::storeFileIn(dir);
  wal += "-wal";
  const std::string log = fileBytes(wal);  // the server holds the change in its log while it runs
  ASSERT_FALSE(log.empty());
  session.reset();
  server.reset();
  removeStore(dir);
  std::ofstream(wal, std::ios::binary) << log;
  server = open();
  session = server->openSession("sa", "", 53);
  EXPECT_EQ(scalar("select count(*) from sys.databases where name = 'Gone'"), "0");
  EXPECT_EQ(scalar("select count(*) from sys.databases"), databases);
}

// SQLite folds its write-ahead log back into the store once it passes 1000 pages, unless a statement of the
// store's connection is left open: then the log grows with every write for as long as the server runs.
TEST_F(EngineTest, StoresLogIsFoldedBackAfterABackup) {
  ok("backup database Sales to disk = 'D:\\SQLBAK\\sales.bak'");
  ok("declare @i int = 0 while @i < 1500 begin alter database Sales set recovery simple "
     "alter database Sales set recovery full set @i += 1 end");
  fs::path wal = standin::storeFileIn(dir);
  wal += "-wal";
  EXPECT_LT(fs::file_size(wal), 1100u * 4096u) << "the log was never checkpointed";
}

// A store of the first format kept only whether a database was offline, and sysadmin as its one server role, and
// none of what the second lacked. It is brought to the current form when the server opens it, with what it held.
TEST_F(EngineTest, StoreOfTheFirstFormatIsCarriedOver) {
  ok("alter database inventory set offline backup database Sales to disk = 'D:\\SQLBAK\\s.bak'");
  const std::string salesLsn = scalar("select max(last_lsn) from msdb.dbo.backupset");
  session.reset();
  server.reset();
  {
    SQLite::Database store(standin::storeFileIn(dir), SQLite::OPEN_READWRITE);
    for (const char* sql : {"ALTER TABLE databases ADD COLUMN offline INTEGER NOT NULL DEFAULT 0",
                            "UPDATE databases SET offline = 1 WHERE state = 'OFFLINE'",
                            "ALTER TABLE databases DROP COLUMN state", "ALTER TABLE databases DROP COLUMN user_access",
                            "ALTER TABLE databases DROP COLUMN source_database_id",
                            "ALTER TABLE databases DROP COLUMN differential_base_lsn",
                            "ALTER TABLE databases DROP COLUMN log_chain_lsn",
                            "ALTER TABLE databases DROP COLUMN family_guid", "ALTER TABLE logins DROP COLUMN dbcreator",
                            "ALTER TABLE databases DROP COLUMN damaged_pages", "ALTER TABLE databases DROP COLUMN standby",
                            "DROP INDEX backups_by_database", "ALTER TABLE backups DROP COLUMN database_key",
                            "ALTER TABLE backups DROP COLUMN details", "DROP TABLE restores",
                            "ALTER TABLE logins DROP COLUMN settings", "UPDATE meta SET value = 1 WHERE key = 'format'"})
      store.exec(sql);
  }
  server = open();
  session = server->openSession("sa", "", 52);
  EXPECT_EQ(run("select name, state_desc, user_access_desc from sys.databases where name in ('inventory', 'Sales') "
                "order by name")
                .rows(),
            (std::vector<std::vector<std::string>>{{"inventory", "OFFLINE", "MULTI_USER"},
                                                   {"Sales", "ONLINE", "MULTI_USER"}}));
  // The log chain the full backup began goes on where the log stands.
  ok("backup log Sales to disk = 'D:\\SQLBAK\\s.trn'");
  EXPECT_EQ(scalar("select first_lsn from msdb.dbo.backupset where type = 'L'"), salesLsn);
  ok("create login maker with password = 'Maker-pw-1' alter server role dbcreator add member maker "
     "alter database Sales set single_user");
  // The logins it held are numbered once, sa as SQL Server numbers it, and keep their numbers.
  const std::string principals = "select name, principal_id, sid from sys.server_principals where type = 'S' order by name";
  const auto numbered = run(principals).rows();
  ASSERT_EQ(numbered.size(), 2u);
  EXPECT_EQ(numbered[1], (std::vector<std::string>{"sa", "1", "0x01"}));
  session.reset();
  server.reset();
  server = open();
  session = server->openSession("sa", "", 53);
  EXPECT_EQ(scalar("select user_access_desc from sys.databases where name = 'Sales'"), "SINGLE_USER");
  EXPECT_EQ(run(principals).rows(), numbered);
  auto maker = server->openSession("maker", "", 54);
  EXPECT_TRUE(run("create database Made", maker.get()).errorNumbers().empty()) << "dbcreator is kept";
}

TEST_F(EngineTest, DemoSeedShowsTheNamesThatTripTools) {
  auto names = run("select name from sys.databases where database_id > 4 order by name").column();
  EXPECT_EQ(names, (std::vector<std::string>{"archive_simple", "inventory", "O'Neil", "Sales", "Stock [2024]",
                                             "销售数据"}));
  EXPECT_EQ(scalar("select recovery_model_desc from sys.databases where name = 'archive_simple'"), "SIMPLE");
  EXPECT_GT(logSize("Sales"), 10000);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "disks" / "D" / "SQLBAK"));
}

TEST_F(EngineTest, LoginToUnknownOrForbiddenDatabaseIsRefused) {
  ok("create login plain with password = 'Pw-1'");
  for (auto [login, database] : {std::pair{"sa", "nosuch"}, std::pair{"plain", "Sales"}}) {
    try {
      server->openSession(login, database, 60);
      ADD_FAILURE() << login << " into " << database;
    } catch (const standin::LoginRefused& r) {
      EXPECT_EQ(r.message.number, 4060);
      EXPECT_EQ(r.message.text, std::string("Cannot open database \"") + database +
                                    "\" requested by the login. The login failed.");
    }
  }
  EXPECT_EQ(server->openSession("plain", "", 61)->currentDatabase(), "master");
}

}  // namespace
}  // namespace enginetest
