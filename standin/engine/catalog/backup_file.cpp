#include "engine/catalog/backup_file.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace standin {

namespace {

using nlohmann::json;

constexpr std::string_view SetMark = "STANDIN-BACKUP-SET ";
constexpr size_t DigestLength = 64;  // SHA-256 in hexadecimal
constexpr int LongestLength = 12;    // digits of a set's length
constexpr std::string_view ChecksumMark = " CHECKSUM";

std::string digest(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; i++) {
    out.push_back(digits[md[i] >> 4]);
    out.push_back(digits[md[i] & 0xF]);
  }
  return out;
}

const char* kindName(BackupKind kind) {
  switch (kind) {
    case BackupKind::Full: return "FULL";
    case BackupKind::Differential: return "DIFFERENTIAL";
    case BackupKind::Log: return "LOG";
  }
  return "FULL";
}

BackupKind kindFromName(const std::string& name) {
  for (BackupKind kind : {BackupKind::Full, BackupKind::Differential, BackupKind::Log})
    if (name == kindName(kind)) return kind;
  throw std::runtime_error("unknown backup kind " + name);
}

BackupSet setFromJson(const json& j) {
  BackupSet set;
  set.kind = kindFromName(j.at("kind").get<std::string>());
  set.position = j.at("position").get<int>();
  set.server = j.at("server").get<std::string>();
  set.login = j.at("login").get<std::string>();
  set.start = j.at("start").get<int64_t>();
  set.finish = j.at("finish").get<int64_t>();
  set.firstLsn = j.at("firstLsn").get<int64_t>();
  set.lastLsn = j.at("lastLsn").get<int64_t>();
  set.checkpointLsn = j.at("checkpointLsn").get<int64_t>();
  set.databaseBackupLsn = j.at("databaseBackupLsn").get<int64_t>();
  set.copyOnly = j.at("copyOnly").get<bool>();
  set.pages = j.at("pages").get<int64_t>();
  set.database = databaseFromJson(j.at("database"));
  return set;
}

// One set at the start of bytes and its length in bytes; nothing when the bytes do not begin with a whole one.
std::optional<std::pair<BackupSet, size_t>> decodeSet(std::string_view bytes) {
  if (bytes.substr(0, SetMark.size()) != SetMark) return std::nullopt;
  size_t at = SetMark.size();
  size_t length = 0;
  int digits = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && digits < LongestLength) {
    length = length * 10 + static_cast<size_t>(bytes[at] - '0');
    at++;
    digits++;
  }
  if (digits == 0 || at >= bytes.size() || bytes[at] != ' ') return std::nullopt;
  at++;
  if (bytes.size() - at < DigestLength + 1) return std::nullopt;
  const std::string_view expected = bytes.substr(at, DigestLength);
  at += DigestLength;
  const bool checksums = bytes.substr(at, ChecksumMark.size()) == ChecksumMark;
  if (checksums) at += ChecksumMark.size();
  if (at >= bytes.size() || bytes[at++] != '\n') return std::nullopt;
  if (bytes.size() - at < length + 1) return std::nullopt;
  const std::string_view body = bytes.substr(at, length);
  at += length;
  if (bytes[at++] != '\n') return std::nullopt;
  const bool intact = digest(body) == expected;
  BackupSet set;
  const json j = json::parse(body, nullptr, false);
  try {
    if (j.is_discarded()) throw std::runtime_error("no JSON");
    set = setFromJson(j);
  } catch (const std::exception&) {
    if (intact) return std::nullopt;
    set.position = 0;  // unreadable: it takes its place in the file
  }
  set.checksums = checksums;
  set.damaged = !intact;
  return std::pair{set, at};
}

}  // namespace

const char* backupStatementName(BackupKind kind) {
  switch (kind) {
    case BackupKind::Full: return "BACKUP DATABASE";
    case BackupKind::Differential: return "BACKUP DATABASE WITH DIFFERENTIAL";
    case BackupKind::Log: return "BACKUP LOG";
  }
  return "BACKUP DATABASE";
}

char historyType(BackupKind kind) {
  switch (kind) {
    case BackupKind::Full: return 'D';
    case BackupKind::Differential: return 'I';
    case BackupKind::Log: return 'L';
  }
  return 'D';
}

std::string encodeBackupSet(const BackupSet& set) {
  const json j{{"kind", kindName(set.kind)},
               {"position", set.position},
               {"server", set.server},
               {"login", set.login},
               {"start", set.start},
               {"finish", set.finish},
               {"firstLsn", set.firstLsn},
               {"lastLsn", set.lastLsn},
               {"checkpointLsn", set.checkpointLsn},
               {"databaseBackupLsn", set.databaseBackupLsn},
               {"copyOnly", set.copyOnly},
               {"pages", set.pages},
               {"database", toJson(set.database)}};
  const std::string body = j.dump();
  return std::string(SetMark) + std::to_string(body.size()) + " " + digest(body) +
         std::string(set.checksums ? ChecksumMark : std::string_view()) + "\n" + body + "\n";
}

std::optional<std::vector<BackupSet>> decodeBackupFile(std::string_view bytes) {
  std::vector<BackupSet> sets;
  while (!bytes.empty()) {
    auto set = decodeSet(bytes);
    if (set && set->first.damaged && set->first.position == 0) set->first.position = static_cast<int>(sets.size()) + 1;
    if (!set || set->first.position != static_cast<int>(sets.size()) + 1) return std::nullopt;
    sets.push_back(std::move(set->first));
    bytes.remove_prefix(set->second);
  }
  if (sets.empty()) return std::nullopt;
  return sets;
}

}  // namespace standin
