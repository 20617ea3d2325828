#pragma once
// The data links a run works on: those --data-link names and those of a servers file (--servers), one a line.

#include "cli/command_line.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace cli {

struct ListedDataLink {
  int line = 0;  // of the servers file, from 1
  QString path;  // relative ones taken from the servers file's folder
  bool operator==(const ListedDataLink&) const = default;
};

// The data link paths of a servers file's text: one a line, surrounding blanks taken off; blank lines and lines
// that begin with "#" are skipped.
std::vector<ListedDataLink> parseServersFile(const QString& text, const QString& folder);

struct DataLinkList {
  QStringList files;    // in order, each once
  QStringList notices;  // a data link named twice, and that it is worked on once
};

// The run's data links: those of --data-link, then those of the servers file, a second naming of a file (by any
// path) left out. Throws Failure (a usage error) when the servers file cannot be read or names none, or a data
// link of the list does not exist; a run of one data link given as an option is left to find that out itself.
DataLinkList dataLinksOf(const Command& command);

}  // namespace cli
