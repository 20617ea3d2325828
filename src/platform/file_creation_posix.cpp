#include "platform/file_creation.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::optional<QString> createEmptyFile(const QString& path) {
  // Qt's file errors are its own English texts; the user is owed the system's description, in the system's
  // language (the locale that QCoreApplication set from the environment).
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
  ::close(fd);
  return std::nullopt;
}

}  // namespace platform
