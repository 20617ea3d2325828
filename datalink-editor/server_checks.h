#pragma once
// What "测试连接" and the database drop-down ask the server, and the server drop-down the network, behind an
// interface so that tests can answer in their place.

#include <QString>
#include <QStringList>

namespace datalinkeditor {

// Both take the connection string of the pages and throw the data-access layer's errors: dataaccess::Error with its
// own or the server's text, dataaccess::SilentAbort when the user cancelled a login prompt.
class ServerChecks {
 public:
  virtual ~ServerChecks() = default;
  // Connects and runs a trivial statement.
  virtual void testConnection(const QString& connectionString) = 0;
  // The server's databases by name, as the tool lists them.
  virtual QStringList listDatabases(const QString& connectionString) = 0;
  // The SQL Servers that answer, this machine's and the network's, as a data link names them (HOST or
  // HOST\INSTANCE), sorted; it takes the time the answers are collected for, and throws nothing.
  virtual QStringList findServers() = 0;
};

}  // namespace datalinkeditor
