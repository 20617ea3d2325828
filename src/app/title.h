#pragma once

#include <QString>

namespace app {

// The title of the application's message boxes, from the executable's path: the file name cut before its first
// ".", with every character after the first in lower case.
QString applicationTitle(const QString& executablePath);

}  // namespace app
