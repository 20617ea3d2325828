#include "dataaccess/driver_statement.h"

#include <dlfcn.h>
#include <link.h>

#include <map>
#include <mutex>
#include <string>

namespace dataaccess {

namespace {

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path under which the loader holds the driver library, e.g. "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so".
std::string loadedPath(const std::string& fileName) {
  struct Search {
    std::string name;
    std::string found;
  } search{baseName(fileName), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const std::string loaded = baseName(info->dlpi_name ? info->dlpi_name : "");
        if (loaded == s->name || loaded.starts_with(s->name + ".")) {
          s->found = info->dlpi_name;
          return 1;
        }
        return 0;
      },
      &search);
  return search.found;
}

template <typename F>
bool resolve(void* library, const char* name, F& target) {
  target = reinterpret_cast<F>(dlsym(library, name));
  return target != nullptr;
}

std::optional<StatementCalls> resolveCalls(const std::string& path) {
  // RTLD_NOLOAD: only the copy the manager loaded; the reference taken here keeps it loaded for the process.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!library) return std::nullopt;
  StatementCalls calls{};
  if (resolve(library, "SQLExecDirectW", calls.execDirect) && resolve(library, "SQLMoreResults", calls.moreResults) &&
      resolve(library, "SQLNumResultCols", calls.numResultCols) &&
      resolve(library, "SQLDescribeColW", calls.describeCol) && resolve(library, "SQLFetch", calls.fetch) &&
      resolve(library, "SQLGetData", calls.getData) && resolve(library, "SQLGetDiagRecW", calls.getDiagRec) &&
      resolve(library, "SQLGetDiagFieldW", calls.getDiagField)) {
    return calls;
  }
  dlclose(library);
  return std::nullopt;
}

const StatementCalls* callsOfDriver(const std::string& fileName) {
  static std::mutex mutex;
  static std::map<std::string, std::optional<StatementCalls>> byPath;
  const std::string path = loadedPath(fileName);
  if (path.empty()) return nullptr;
  std::lock_guard lock(mutex);
  auto it = byPath.find(path);
  if (it == byPath.end()) it = byPath.emplace(path, resolveCalls(path)).first;
  return it->second ? &*it->second : nullptr;
}

}  // namespace

std::optional<DriverStatement> driverStatement(SQLHDBC connection, SQLHSTMT managerStatement) {
  char fileName[512] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_NAME, fileName, sizeof fileName, &length))) {
    return std::nullopt;
  }
  const StatementCalls* calls = callsOfDriver(fileName);
  if (!calls) return std::nullopt;
  // The manager reads its own handle from the buffer and writes the driver's handle over it.
  SQLHSTMT handle = managerStatement;
  if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_DRIVER_HSTMT, &handle, sizeof handle, nullptr)) ||
      handle == SQL_NULL_HSTMT || handle == managerStatement) {
    return std::nullopt;
  }
  return DriverStatement{calls, handle};
}

}  // namespace dataaccess
