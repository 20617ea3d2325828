#pragma once
// The server checks through the data-access layer, each on a connection of its own that ends with it; the servers
// through the connection library's finder.

#include "datalink-editor/server_checks.h"

namespace datalinkeditor {

class QueryServerChecks : public ServerChecks {
 public:
  void testConnection(const QString& connectionString) override;
  QStringList listDatabases(const QString& connectionString) override;
  QStringList findServers() override;
};

}  // namespace datalinkeditor
