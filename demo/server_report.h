#pragma once
// What the tour reports of the server: each database's recovery model and log size, and the backup files in its
// history, read before and after the walk through the window, and the summary composed from them.

#include <QList>
#include <QString>
#include <QStringList>

namespace dataaccess {
class Query;
}

namespace tour {

struct DatabaseState {
  QString name;
  QString recovery;  // recovery_model_desc
  qint64 logPages = 0;  // 8-KB pages of the file whose file_id is 2
};

struct ServerState {
  QList<DatabaseState> databases;  // by name
  QStringList backupFiles;         // physical_device_name of msdb's backup history, as the server names them
};

// Reads the state through a query of its own (a connection beside the window's, as a DBA's query window is).
ServerState readServerState(dataaccess::Query& query);

// A backup file as the server names it ("D:\SQLBAK\x.bak") and where it lies in the stand-in's disk folders.
struct BackupFile {
  QString serverPath;
  QString localPath;
  qint64 bytes = -1;  // -1: not on the disk
};

// The stand-in keeps drive X: of the server in DISKS/X (the tour backs up into "D:\SQLBAK"); empty for another path.
QString localPath(const QString& serverPath, const QString& disksFolder);

struct Step {
  QString picture;  // file name
  QString action;   // what was clicked
  QString message;  // the box the window showed, if any
  bool error = false;
};

// The summary as Markdown: the steps with their pictures, a table of every database before and after, and the
// backup files the walk wrote.
QString summary(const QStringList& checked, const QList<Step>& steps, const ServerState& before,
                const ServerState& after, const QList<BackupFile>& written);

}  // namespace tour
