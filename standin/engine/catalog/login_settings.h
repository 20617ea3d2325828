#pragma once
// What a login holds beside its password: what sys.server_principals, sys.sql_logins and LOGINPROPERTY show, and
// what the server checks when the login signs in.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace standin {

struct LoginSettings {
  int principalId = 0;  // 0 until the login is numbered (numberLogins)
  std::string sid;      // hex digits, without 0x
  bool disabled = false;
  std::string defaultDatabase = "master";
  std::string defaultLanguage = "us_english";
  bool checkPolicy = true;  // CREATE LOGIN's default
  bool checkExpiration = false;
  bool mustChange = false;  // the next sign-in must change the password
  int64_t created = 0;      // local milliseconds
  int64_t modified = 0;
  int64_t passwordSet = 0;
  bool operator==(const LoginSettings&) const = default;
};

// The settings as the store and the dump keep them; a key missing (a login of an earlier version) takes its
// default.
nlohmann::json toJson(const LoginSettings& settings);
LoginSettings loginSettingsFromJson(const nlohmann::json& json);

}  // namespace standin
