#pragma once
// How the run names each server in its output, its report and its metrics: by the data link's Data Source.

#include <QString>
#include <QStringList>

namespace cli {

// The Data Source of the data link file; the file's path where the file cannot be read or names none.
QString dataSourceOf(const QString& dataLinkFile);

// One name for each data link (dataSources and files side by side): its Data Source, and where two data links name
// the same one, the file after it in brackets, so that no two servers of a run share a name.
QStringList serverNames(const QStringList& dataSources, const QStringList& files);

}  // namespace cli
