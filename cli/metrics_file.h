#pragma once
// The metrics file: read before it is replaced, and replaced whole, so that node_exporter never reads half of it.

#include <QString>

namespace cli {

// The file's text; empty when there is none yet (or it cannot be read: a run is not stopped by its last metrics).
QString readMetricsFile(const QString& path);

// Writes text to a new file in the same folder (a name the collector does not read, which does not end in ".prom")
// and renames it over path. Throws Failure, saying why, when it cannot.
void replaceMetricsFile(const QString& path, const QString& text);

}  // namespace cli
