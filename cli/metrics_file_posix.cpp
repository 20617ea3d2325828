#include "cli/metrics_file.h"

#include "cli/failure.h"
#include "cli/texts.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace cli {
namespace {

// Closes the descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

QByteArray nativePath(const QString& path) { return QFileInfo(path).absoluteFilePath().toLocal8Bit(); }

[[noreturn]] void refuseLink(const QString& path) { throw Failure(texts::metricsIsLink(path), Refused); }
[[noreturn]] void refuseOther(const QString& path) { throw Failure(texts::metricsNotRegular(path), Refused); }

// What is at path itself, a link not followed; no value when there is nothing.
std::optional<struct stat> statusOf(const QString& path) {
  struct stat status {};
  if (::lstat(nativePath(path).constData(), &status) != 0) return std::nullopt;
  return status;
}

void checkStatus(const QString& path, const struct stat& status) {
  if (S_ISLNK(status.st_mode)) refuseLink(path);
  if (!S_ISREG(status.st_mode)) refuseOther(path);
}

bool writeAll(int fd, const QByteArray& bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

void checkMetricsPath(const QString& path) {
  if (const auto status = statusOf(path)) checkStatus(path, *status);
}

QString readMetricsFile(const QString& path) {
  // Not following a link, and not waiting on a FIFO's writer: what is opened is judged by what it is.
  const Descriptor file(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ELOOP) refuseLink(path);
    return {};
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return {};
  checkStatus(path, status);
  // The size said now is not trusted for the read: the file may grow meanwhile, so the read itself stops one byte
  // past the limit.
  QByteArray bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {};
    if (got == 0) break;
    if (bytes.size() + got > MetricsFileLimit) throw Failure(texts::metricsTooLarge(path, MetricsFileLimit), Refused);
    bytes.append(buffer, got);
  }
  return QString::fromUtf8(bytes);
}

void replaceMetricsFile(const QString& path, const QString& text) {
  const auto before = statusOf(path);
  if (before) checkStatus(path, *before);
  const QByteArray target = nativePath(path);
  // A name of its own beside the file, made here and now (O_EXCL), never one that someone else made.
  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw Failure(texts::metricsUnwritable(path, qt_error_string(errno)), Refused);
  const Descriptor file(fd);
  const QByteArray bytes = text.toUtf8();
  // The new file keeps the permissions of the one it replaces, so that a collector that could read the old one
  // reads the new one; a first file has the umask's.
  const bool written = (!before || ::fchmod(fd, before->st_mode & 07777) == 0) && writeAll(fd, bytes) &&
                       ::fsync(fd) == 0 && ::rename(temporary.constData(), target.constData()) == 0;
  if (!written) {
    const int reason = errno;
    ::unlink(temporary.constData());
    throw Failure(texts::metricsUnwritable(path, qt_error_string(reason)), Refused);
  }
}

}  // namespace cli
