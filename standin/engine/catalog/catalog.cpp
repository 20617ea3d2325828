#include "engine/catalog/catalog.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <limits>
#include <random>

#include "engine/core/product.h"
#include "engine/core/text.h"
#include "engine/core/types.h"

namespace standin {

using nlohmann::json;

std::string nameKey(const std::string& name) {
  std::string key = text::lower(name);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

void Catalog::index(size_t position) {
  const Database& db = databases_[position];
  byName_.emplace(nameKey(db.name), position);
  byId_[db.id] = position;
}

Database& Catalog::add(Database db) {
  databases_.push_back(std::move(db));
  index(databases_.size() - 1);
  return databases_.back();
}

// Dropping is rare beside lookups, so the index is built anew rather than kept in order of position.
void Catalog::remove(const Database& db) {
  databases_.erase(databases_.begin() + (&db - databases_.data()));
  byName_.clear();
  byId_.clear();
  for (size_t i = 0; i < databases_.size(); i++) index(i);
}

Database* Catalog::find(const std::string& name) {
  auto [from, to] = byName_.equal_range(nameKey(name));
  for (auto it = from; it != to; ++it)
    if (text::equal(databases_[it->second].name, name)) return &databases_[it->second];
  return nullptr;
}

std::vector<const Database*> Catalog::named(const std::string& name) const {
  std::vector<const Database*> out;
  auto [from, to] = byName_.equal_range(nameKey(name));
  for (auto it = from; it != to; ++it)
    if (text::equal(databases_[it->second].name, name)) out.push_back(&databases_[it->second]);
  std::sort(out.begin(), out.end());
  return out;
}

const Database* Catalog::find(const std::string& name) const { return const_cast<Catalog*>(this)->find(name); }

const Database* Catalog::findId(int64_t id) const {
  if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max()) return nullptr;
  auto it = byId_.find(static_cast<int>(id));
  return it == byId_.end() ? nullptr : &databases_[it->second];
}

DbUser* Database::findUser(const std::string& name) {
  for (auto& user : users)
    if (text::equal(user.name, name)) return &user;
  return nullptr;
}

const DbUser* Database::userOf(const std::string& login) const {
  for (const auto& user : users)
    if (text::equal(user.login, login)) return &user;
  return nullptr;
}

bool isFixedDatabaseRole(const std::string& role) {
  return text::equal(role, "db_owner") || text::equal(role, "db_backupoperator") || text::equal(role, "db_datareader");
}

// EMERGENCY keeps everyone but sysadmin out.
bool mayConnect(const Login& login, const Database& db) {
  if (login.sysadmin) return true;
  if (db.state == DbState::Emergency) return false;
  return db.id == 1 || db.id == 2 || db.id == 4 || db.userOf(login.name) != nullptr;
}

Login* Catalog::findLogin(const std::string& name) {
  for (auto& login : logins)
    if (text::equal(login.name, name)) return &login;
  return nullptr;
}

const char* recoveryName(Recovery recovery) {
  switch (recovery) {
    case Recovery::Full: return "FULL";
    case Recovery::BulkLogged: return "BULK_LOGGED";
    case Recovery::Simple: return "SIMPLE";
  }
  return "FULL";
}

const char* stateName(DbState state) {
  switch (state) {
    case DbState::Online: return "ONLINE";
    case DbState::Offline: return "OFFLINE";
    case DbState::Restoring: return "RESTORING";
    case DbState::Emergency: return "EMERGENCY";
  }
  return "ONLINE";
}

const char* userAccessName(UserAccess access) { return access == UserAccess::Single ? "SINGLE_USER" : "MULTI_USER"; }

void truncateInactiveLog(Database& db) {
  for (auto& f : db.files)
    if (f.type == FileType::Log) f.used = std::min(f.used, std::min(f.size, ActiveLogPages));
}

void shrinkFile(DbFile& file, int64_t targetPages) {
  int64_t floor = file.type == FileType::Log ? SmallestLogPages : 1;
  int64_t newSize = std::max({targetPages, file.used, floor});
  if (newSize < file.size) file.size = newSize;
  file.minimumSize = std::min(file.minimumSize, file.size);
}

namespace {

Recovery recoveryFromName(const std::string& s) {
  if (s == "SIMPLE") return Recovery::Simple;
  if (s == "BULK_LOGGED") return Recovery::BulkLogged;
  if (s == "FULL") return Recovery::Full;
  throw std::runtime_error("unknown recovery model " + s);
}

const char* schemeName(PasswordScheme scheme) {
  return scheme == PasswordScheme::SaltedSha256 ? "SHA-256" : "PBKDF2-HMAC-SHA256";
}

DbState stateFromName(const std::string& s) {
  for (DbState state : {DbState::Online, DbState::Offline, DbState::Restoring, DbState::Emergency})
    if (s == stateName(state)) return state;
  throw std::runtime_error("unknown database state " + s);
}

UserAccess userAccessFromName(const std::string& s) {
  if (s == "MULTI_USER") return UserAccess::Multi;
  if (s == "SINGLE_USER") return UserAccess::Single;
  throw std::runtime_error("unknown user access " + s);
}

PasswordScheme schemeFromName(const std::string& s) {
  if (s == "PBKDF2-HMAC-SHA256") return PasswordScheme::Pbkdf2Sha256;
  if (s == "SHA-256") return PasswordScheme::SaltedSha256;
  throw std::runtime_error("unknown password scheme " + s);
}

json passwordToJson(const PasswordHash& p) {
  return {{"scheme", schemeName(p.scheme)}, {"iterations", p.iterations}, {"salt", p.salt}, {"hash", p.hash}};
}

// The password of a login as either form of the state file holds it: an object of its own, or the salt and the
// SHA-256 digest beside the name, as they were written before PBKDF2.
PasswordHash passwordFromJson(const json& login) {
  if (!login.contains("password"))
    return {PasswordScheme::SaltedSha256, 0, login.at("salt").get<std::string>(),
            login.at("passwordHash").get<std::string>()};
  const json& p = login.at("password");
  return {schemeFromName(p.at("scheme").get<std::string>()), p.at("iterations").get<int>(),
          p.at("salt").get<std::string>(), p.at("hash").get<std::string>()};
}

}  // namespace

Login makeLogin(const std::string& name, const std::string& password, bool sysadmin) {
  return {name, hashPassword(password), sysadmin, false, LoginKind::Sql, {}};
}

std::string defaultPhysicalName(const std::string& logicalName, FileType type) {
  return std::string(product::InstanceRoot) + "DATA\\" + logicalName +
         (type == FileType::Log ? ".ldf" : ".mdf");
}

std::string newGuid() {
  static const char digits[] = "0123456789ABCDEF";
  std::random_device random;
  std::string out;
  for (int i = 0; i < 32; i++) {
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    out.push_back(digits[random() % 16]);
  }
  return out;
}

Database makeDatabase(const std::string& name, int id, int64_t now, int64_t dataPages, int64_t logPages) {
  Database db;
  db.name = name;
  db.id = id;
  db.created = now;
  db.familyGuid = newGuid();
  DbFile data{1, FileType::Rows, name, defaultPhysicalName(name, FileType::Rows), dataPages, dataPages / 2,
              dataPages};
  DbFile log{2, FileType::Log, name + "_log", defaultPhysicalName(name + "_log", FileType::Log), logPages,
             std::min<int64_t>(logPages, ActiveLogPages), logPages};
  db.files = {data, log};
  return db;
}

Catalog initialCatalog(const std::string& saPassword, int64_t now) {
  struct System {
    const char* name;
    const char* dataFile;
    const char* logFile;
    Recovery recovery;
  };
  // The ids, logical file names and recovery models of a fresh SQL Server instance.
  const System systems[] = {{"master", "master", "mastlog", Recovery::Simple},
                            {"tempdb", "tempdev", "templog", Recovery::Simple},
                            {"model", "modeldev", "modellog", Recovery::Full},
                            {"msdb", "MSDBData", "MSDBLog", Recovery::Simple}};
  Catalog c;
  int id = 1;
  for (const auto& s : systems) {
    Database db = makeDatabase(s.name, id++, now, 512, 256);
    db.files[0].name = s.dataFile;
    db.files[1].name = s.logFile;
    for (auto& f : db.files) f.physicalName = defaultPhysicalName(f.name, f.type);
    db.recovery = s.recovery;
    c.add(db);
  }
  c.logins.push_back(makeLogin("sa", saPassword, true));
  return c;
}

size_t addDemoDatabases(Catalog& c, int64_t now) {
  struct Demo {
    const char* name;
    Recovery recovery;
    int64_t logPages;
    int64_t logUsed;
  };
  const Demo demos[] = {
      {"Sales", Recovery::Full, 25600, 21000},          {"inventory", Recovery::Full, 12800, 9600},
      {"O'Neil", Recovery::Full, 6400, 5000},           {"Stock [2024]", Recovery::Full, 9600, 7000},
      {"销售数据", Recovery::Full, 16000, 12000}, {"archive_simple", Recovery::Simple, 8000, 64},
  };
  size_t added = 0;
  for (const auto& d : demos) {
    if (c.find(d.name)) continue;
    Database db = makeDatabase(d.name, c.nextDatabaseId++, now, 2048, 128);
    db.recovery = d.recovery;
    db.files[1].size = d.logPages;
    db.files[1].used = d.logUsed;
    db.lsn = 1000 + d.logUsed;
    c.add(db);
    added++;
  }
  return added;
}

json toJson(const Database& db) {
  json d{{"name", db.name},
         {"id", db.id},
         {"recovery", recoveryName(db.recovery)},
         {"state", stateName(db.state)},
         {"readOnly", db.readOnly},
         {"userAccess", userAccessName(db.userAccess)},
         {"sourceDatabaseId", db.sourceDatabaseId},
         {"created", db.created},
         {"fullBase", db.fullBase},
         {"logChain", db.logChain},
         {"lsn", db.lsn},
         {"differentialBaseLsn", db.differentialBaseLsn},
         {"logChainLsn", db.logChainLsn},
         {"familyGuid", db.familyGuid},
         {"damagedPages", db.damagedPages},
         {"standby", db.standby},
         {"files", json::array()},
         {"users", json::array()}};
  for (const auto& f : db.files)
    d["files"].push_back({{"fileId", f.fileId},
                          {"type", f.type == FileType::Log ? "LOG" : "ROWS"},
                          {"name", f.name},
                          {"physicalName", f.physicalName},
                          {"size", f.size},
                          {"used", f.used},
                          {"minimumSize", f.minimumSize}});
  for (const auto& u : db.users) d["users"].push_back({{"name", u.name}, {"login", u.login}, {"roles", u.roles}});
  return d;
}

json backupDetails(const BackupRecord& b) {
  json files = json::array();
  for (const auto& f : b.files)
    files.push_back({{"fileId", f.fileId},
                     {"type", f.type == FileType::Log ? "LOG" : "ROWS"},
                     {"name", f.name},
                     {"physicalName", f.physicalName},
                     {"size", f.size}});
  return {{"position", b.position},     {"checkpointLsn", b.checkpointLsn}, {"databaseBackupLsn", b.databaseBackupLsn},
          {"checksums", b.hasChecksums}, {"pages", b.pages},                 {"files", files}};
}

namespace {

// A file as a database and a backup of it both hold it: its id, kind, names and size.
DbFile fileOf(const json& f) {
  DbFile file;
  file.fileId = f.at("fileId").get<int>();
  file.type = f.at("type").get<std::string>() == "LOG" ? FileType::Log : FileType::Rows;
  file.name = f.at("name").get<std::string>();
  file.physicalName = f.at("physicalName").get<std::string>();
  file.size = f.at("size").get<int64_t>();
  return file;
}

}  // namespace

void readBackupDetails(const json& d, BackupRecord& b) {
  b.position = d.value("position", 1);
  b.checkpointLsn = d.value("checkpointLsn", int64_t{0});
  b.databaseBackupLsn = d.value("databaseBackupLsn", int64_t{0});
  b.hasChecksums = d.value("checksums", false);
  b.pages = d.value("pages", int64_t{0});
  b.files.clear();
  if (d.contains("files"))
    for (const auto& f : d.at("files")) b.files.push_back(fileOf(f));
}

json toJson(const Snapshot& snapshot) {
  const Catalog& c = snapshot.catalog;
  json j;
  j["serverName"] = c.serverName;
  j["codePage"] = c.codePage;
  j["nextDatabaseId"] = c.nextDatabaseId;
  j["databases"] = json::array();
  for (const auto& db : c.databases()) j["databases"].push_back(toJson(db));
  j["logins"] = json::array();
  for (const auto& l : c.logins) {
    if (l.kind == LoginKind::Windows)
      j["logins"].push_back(
          {{"name", l.name}, {"kind", "WINDOWS"}, {"sysadmin", l.sysadmin}, {"dbcreator", l.dbcreator},
           {"settings", toJson(l.settings)}});
    else
      j["logins"].push_back({{"name", l.name},
                             {"password", passwordToJson(l.password)},
                             {"sysadmin", l.sysadmin},
                             {"dbcreator", l.dbcreator},
                             {"settings", toJson(l.settings)}});
  }
  j["backups"] = json::array();
  for (const auto& b : snapshot.backups)
    j["backups"].push_back({{"id", b.id},
                            {"database", b.database},
                            {"type", std::string(1, b.type)},
                            {"start", b.start},
                            {"finish", b.finish},
                            {"firstLsn", b.firstLsn},
                            {"lastLsn", b.lastLsn},
                            {"copyOnly", b.copyOnly},
                            {"device", b.device},
                            {"recovery", b.recovery},
                            {"details", backupDetails(b)}});
  j["restores"] = json::array();
  for (const auto& r : snapshot.restores)
    j["restores"].push_back({{"id", r.id},
                             {"date", r.date},
                             {"destination", r.destination},
                             {"user", r.user},
                             {"backupSetId", r.backupSetId},
                             {"type", std::string(1, r.type)},
                             {"replace", r.replace},
                             {"recovery", r.recovery}});
  return j;
}

Database databaseFromJson(const json& d) {
  Database db;
  db.name = d.at("name").get<std::string>();
  db.id = d.at("id").get<int>();
  db.recovery = recoveryFromName(d.at("recovery").get<std::string>());
  db.state = stateFromName(d.at("state").get<std::string>());
  db.readOnly = d.at("readOnly").get<bool>();
  db.userAccess = userAccessFromName(d.value("userAccess", std::string("MULTI_USER")));
  db.sourceDatabaseId = d.value("sourceDatabaseId", 0);
  db.created = d.at("created").get<int64_t>();
  db.fullBase = d.at("fullBase").get<bool>();
  db.logChain = d.at("logChain").get<bool>();
  db.lsn = d.at("lsn").get<int64_t>();
  db.differentialBaseLsn = d.value("differentialBaseLsn", int64_t{0});
  // A chain that earlier versions began goes on from where the log stands.
  db.logChainLsn = d.value("logChainLsn", db.lsn);
  db.familyGuid = d.contains("familyGuid") ? d.at("familyGuid").get<std::string>() : newGuid();
  db.damagedPages = d.value("damagedPages", std::vector<int64_t>{});
  db.standby = d.value("standby", false);
  for (const auto& f : d.at("files")) {
    DbFile file = fileOf(f);
    file.used = f.at("used").get<int64_t>();
    file.minimumSize = f.at("minimumSize").get<int64_t>();
    db.files.push_back(file);
  }
  // State folders written before databases had users have none.
  if (d.contains("users"))
    for (const auto& u : d.at("users"))
      db.users.push_back({u.at("name").get<std::string>(), u.at("login").get<std::string>(),
                          u.at("roles").get<std::set<std::string>>()});
  return db;
}

Snapshot snapshotFromJson(const json& j) {
  Snapshot snapshot;
  Catalog& c = snapshot.catalog;
  c.serverName = j.at("serverName").get<std::string>();
  c.codePage = j.at("codePage").get<int>();
  c.nextDatabaseId = j.at("nextDatabaseId").get<int>();
  for (const auto& d : j.at("databases")) c.add(databaseFromJson(d));
  for (const auto& l : j.at("logins")) {
    const bool windows = l.value("kind", std::string()) == "WINDOWS";
    c.logins.push_back({l.at("name").get<std::string>(), windows ? PasswordHash{} : passwordFromJson(l),
                        l.at("sysadmin").get<bool>(), l.value("dbcreator", false),
                        windows ? LoginKind::Windows : LoginKind::Sql,
                        loginSettingsFromJson(l.value("settings", json::object()))});
  }
  for (const auto& b : j.at("backups")) {
    BackupRecord r;
    r.id = b.at("id").get<int>();
    r.database = b.at("database").get<std::string>();
    r.type = b.at("type").get<std::string>().at(0);
    r.start = b.at("start").get<int64_t>();
    r.finish = b.at("finish").get<int64_t>();
    r.firstLsn = b.at("firstLsn").get<int64_t>();
    r.lastLsn = b.at("lastLsn").get<int64_t>();
    r.copyOnly = b.at("copyOnly").get<bool>();
    r.device = b.at("device").get<std::string>();
    r.recovery = b.at("recovery").get<std::string>();
    if (b.contains("details")) readBackupDetails(b.at("details"), r);
    snapshot.backups.push_back(r);
  }
  if (j.contains("restores"))
    for (const auto& r : j.at("restores"))
      snapshot.restores.push_back({r.at("id").get<int>(), r.at("date").get<int64_t>(),
                                   r.at("destination").get<std::string>(), r.at("user").get<std::string>(),
                                   r.at("backupSetId").get<int>(), r.at("type").get<std::string>().at(0),
                                   r.at("replace").get<bool>(), r.at("recovery").get<bool>()});
  return snapshot;
}

Snapshot loadJsonState(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw StateError("cannot read the state file " + file.string());
  try {
    return snapshotFromJson(json::parse(in));
  } catch (const std::exception& e) {
    throw StateError("the state file " + file.string() + " cannot be used: " + e.what());
  }
}

}  // namespace standin
