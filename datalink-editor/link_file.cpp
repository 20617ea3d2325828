#include "datalink-editor/link_file.h"

#include "dataaccess/udl_file.h"
#include "datalink-editor/messages.h"
#include "datalink-editor/providers.h"
#include "datalink-editor/saved_form.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace datalinkeditor {
namespace {

// What the Windows editor starts a new data link with.
dataaccess::InitProperties defaultProperties() {
  return {{QStringLiteral("Provider"), defaultProvider().id}, {QStringLiteral("Persist Security Info"), QStringLiteral("False")}};
}

}  // namespace

LoadedLink LinkFile::load() const {
  if (!QFileInfo::exists(path_)) return {defaultProperties(), std::nullopt};
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return {defaultProperties(), messages::unreadableFile(path_, file.errorString())};
  const dataaccess::UdlContent content = dataaccess::readUdl(file.readAll());
  if (file.error() != QFileDevice::NoError) {
    return {defaultProperties(), messages::unreadableFile(path_, file.errorString())};
  }
  switch (content.kind) {
    case dataaccess::UdlContent::Kind::empty:
      return {defaultProperties(), std::nullopt};
    case dataaccess::UdlContent::Kind::notDataLink:
      return {defaultProperties(), messages::unparsableFile(path_)};
    case dataaccess::UdlContent::Kind::initString:
      break;
  }
  auto properties = dataaccess::parseInitString(content.initString);
  if (!properties) return {defaultProperties(), messages::unparsableFile(path_)};
  return {*properties, std::nullopt};
}

std::optional<QString> LinkFile::save(const dataaccess::InitProperties& saved) {
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  // Set on the temporary file before anything is written, so the password is never readable by others.
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QFileDevice::Permissions everyone = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  if (!file.setPermissions(holdsPassword(saved) ? ownerOnly : everyone)) return file.errorString();
  const QByteArray bytes = fileBytes(saved);
  if (file.write(bytes) != bytes.size()) return file.errorString();
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace datalinkeditor
