#pragma once
// The metrics file: read before it is replaced, and replaced whole, so that node_exporter never reads half of it.
// It often lies in a folder that other users may write (node_exporter's textfile folder), so the path is taken only
// when it is a regular file of its own or nothing yet: never through a symbolic link that someone else put there,
// and never a device or a FIFO that would hand out bytes without end.

#include <QString>

#include <cstdint>

namespace cli {

// More than any run writes: SQL Server holds at most 32,767 databases, and each has at most five samples of a few
// hundred bytes in the file, which is some 50 MB for a server at that limit.
inline constexpr std::int64_t MetricsFileLimit = 64 * 1024 * 1024;

// Throws Failure (refused), saying why, when path is a symbolic link or another thing than a regular file.
void checkMetricsPath(const QString& path);

// The file's text; empty when there is none yet (or it cannot be read: a run is not stopped by its last metrics).
// Throws Failure (refused) as checkMetricsPath does, and when the file is larger than MetricsFileLimit: such a file
// is none this tool wrote, and it is left as it is.
QString readMetricsFile(const QString& path);

// Writes text to a new file in the same folder (a name the collector does not read, which does not end in ".prom")
// and renames it over path, which replaces a link put there meanwhile instead of following it. Throws Failure,
// saying why, when it cannot.
void replaceMetricsFile(const QString& path, const QString& text);

}  // namespace cli
