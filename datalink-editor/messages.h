#pragma once
// The texts the editor composes itself.

#include <QString>

namespace datalinkeditor::messages {

QString title();
QString unreadableFile(const QString& path, const QString& reason);
QString unparsableFile(const QString& path);
QString confirmReplace(const QString& path);
QString plainTextPassword(const QString& path);
QString cannotSave(const QString& path, const QString& reason);
QString connectionSucceeded();

}  // namespace datalinkeditor::messages
