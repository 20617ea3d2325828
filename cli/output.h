#pragma once
// The program's output: texts as UTF-8 on standard output or standard error, each flushed at once so that a journal
// reading both streams sees them in the order they were written.

#include <QString>

#include <cstdio>

namespace cli {

void print(FILE* stream, const QString& text);

}  // namespace cli
