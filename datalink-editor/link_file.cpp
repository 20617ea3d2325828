#include "datalink-editor/link_file.h"

#include "dataaccess/udl_file.h"
#include "datalink-editor/messages.h"
#include "datalink-editor/providers.h"
#include "datalink-editor/saved_form.h"
#include "qt_edge/qt_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace datalinkeditor {
namespace {

// What the Windows editor starts a new data link with.
dataaccess::InitProperties defaultProperties() {
  return {{u"Provider", qtedge::toU16String(defaultProvider().id)}, {u"Persist Security Info", u"False"}};
}

}  // namespace

LoadedLink LinkFile::load() const {
  if (!QFileInfo::exists(path_)) return {defaultProperties(), std::nullopt};
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return {defaultProperties(), messages::unreadableFile(path_, file.errorString())};
  const dataaccess::UdlContent content = dataaccess::readUdl(file.readAll().toStdString());
  if (file.error() != QFileDevice::NoError) {
    return {defaultProperties(), messages::unreadableFile(path_, file.errorString())};
  }
  switch (content.kind) {
    case dataaccess::UdlContent::Kind::Empty:
      return {defaultProperties(), std::nullopt};
    case dataaccess::UdlContent::Kind::NotDataLink:
      return {defaultProperties(), messages::unparsableFile(path_)};
    case dataaccess::UdlContent::Kind::InitString:
      break;
  }
  auto properties = dataaccess::parseInitString(content.initString);
  if (!properties) return {defaultProperties(), messages::unparsableFile(path_)};
  return {*properties, std::nullopt};
}

std::optional<QString> LinkFile::save(const dataaccess::InitProperties& saved) {
  QSaveFile file(path_);
  // Unbuffered: QSaveFile's commit() (Qt 6.4) ignores a failed flush of its buffer, and renames a temporary file
  // that a full disk or a file size limit cut short over the old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
  // Set on the temporary file before anything is written, so the password is never readable by others.
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QFileDevice::Permissions everyone = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  if (!file.setPermissions(holdsPassword(saved) ? ownerOnly : everyone)) return file.errorString();
  const QByteArray bytes = fileBytes(saved);
  // A short write counts as success and keeps no reason; writing the rest again brings the system's reason.
  for (qint64 written = 0; written < bytes.size();) {
    const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
    if (count <= 0) return file.errorString();
    written += count;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace datalinkeditor
