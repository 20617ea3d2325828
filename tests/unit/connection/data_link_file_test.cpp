// The action of "选择数据库" on a data link path in a temporary folder.

#include "connection/data_link_file.h"
#include "platform/services.h"

#include "named_case.h"
#include "ordinary_user.h"
#include "print_qstring.h"
#include "qt_edge/qt_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct RecordingEditor : platform::DataLinkEditor {
  QStringList opened;
  void open(const std::u16string& file) override { opened << qtedge::toQString(file); }
};

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QStringList entries(const QString& folder) {
  QStringList names;
  for (const auto& entry : fs::recursive_directory_iterator(folder.toStdString())) {
    names << QString::fromStdString(fs::relative(entry.path(), folder.toStdString()).string());
  }
  names.sort();
  return names;
}

class DataLinkFileAction : public testing::Test {
 protected:
  QTemporaryDir folder;
  QString path = folder.filePath(QStringLiteral("MSSQL.udl"));
  RecordingEditor editor;
};

TEST_F(DataLinkFileAction, MissingFileIsCreatedEmptyAndOpened) {
  connection::openDataLinkFile(qtedge::toU16String(path), editor);
  EXPECT_EQ(editor.opened, QStringList{path});
  ASSERT_TRUE(fs::is_regular_file(path.toStdString()));
  EXPECT_EQ(fs::file_size(path.toStdString()), 0u);
  // Normal permissions: what the umask leaves of read and write for all, nothing to execute.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(path.toStdString()).permissions() & fs::perms::mask, fs::perms(0666 & ~mask));
}

// A file that is there is not touched, whatever it holds; every click opens another editor on it.
TEST_F(DataLinkFileAction, ExistingFileIsLeftAsItIs) {
  for (const std::string content : {"", "\xFF\xFE[\0o\0"}) {
    std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << content;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(path.toStdString(), old);
    editor.opened.clear();

    connection::openDataLinkFile(qtedge::toU16String(path), editor);
    connection::openDataLinkFile(qtedge::toU16String(path), editor);
    EXPECT_EQ(editor.opened, (QStringList{path, path}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), content);
    EXPECT_EQ(fs::last_write_time(path.toStdString()), old);
  }
}

TEST_F(DataLinkFileAction, LinkToAFileCountsAsTheFile) {
  const QString target = folder.filePath(QStringLiteral("real.udl"));
  std::ofstream(target.toStdString()) << "x";
  fs::create_symlink(target.toStdString(), path.toStdString());
  connection::openDataLinkFile(qtedge::toU16String(path), editor);
  EXPECT_EQ(editor.opened, QStringList{path});
  EXPECT_EQ(fs::file_size(target.toStdString()), 1u);
}

struct FailureCase : testsupport::NamedCase {
  // Makes the scene in the folder and gives the data link path to use.
  std::function<QString(const QString& folder)> scene;
  int error;
};

class DataLinkFileFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DataLinkFileFailure, SaysWhyAndOpensNothing) {
  QTemporaryDir folder;
  const QString path = GetParam().scene(folder.path());
  const QStringList before = entries(folder.path());
  RecordingEditor editor;
  try {
    connection::openDataLinkFile(qtedge::toU16String(path), editor);
    FAIL() << "no error";
  } catch (const connection::FileError& e) {
    EXPECT_EQ(qtedge::toQString(e.message()), QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemText(GetParam().error)));
  }
  EXPECT_TRUE(editor.opened.isEmpty());
  EXPECT_EQ(entries(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataLinkFileFailure,
    testing::Values(
        FailureCase{"missingFolder", [](const QString& f) { return f + QStringLiteral("/missing/MSSQL.udl"); },
                    ENOENT},
        FailureCase{"directoryOfThatName",
                    [](const QString& f) {
                      QDir(f).mkdir(QStringLiteral("MSSQL.udl"));
                      return f + QStringLiteral("/MSSQL.udl");
                    },
                    EISDIR},
        FailureCase{"danglingLinkIntoMissingFolder",
                    [](const QString& f) {
                      fs::create_symlink((f + QStringLiteral("/gone/x.udl")).toStdString(),
                                         (f + QStringLiteral("/MSSQL.udl")).toStdString());
                      return f + QStringLiteral("/MSSQL.udl");
                    },
                    ENOENT}),
    testsupport::caseName);

TEST(DataLinkFileRights, FolderWithoutWritePermission) {
  QTemporaryDir folder;
  fs::permissions(folder.path().toStdString(), fs::perms(0555));
  const QString path = folder.filePath(QStringLiteral("MSSQL.udl"));
  RecordingEditor editor;
  try {
    testsupport::OrdinaryUser user;
    connection::openDataLinkFile(qtedge::toU16String(path), editor);
    ADD_FAILURE() << "no error";
  } catch (const connection::FileError& e) {
    EXPECT_EQ(qtedge::toQString(e.message()), QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemText(EACCES)));
  }
  EXPECT_TRUE(editor.opened.isEmpty());
  EXPECT_FALSE(fs::exists(path.toStdString()));
  fs::permissions(folder.path().toStdString(), fs::perms::owner_all);
}

TEST(CannotCreateFileMessage, DescriptionLosesItsEnding) {
  const std::u16string path = u"/etc/MSSQL.udl";
  EXPECT_EQ(connection::cannotCreateFileMessage(path, u"Permission denied"),
            u"Cannot create file \"/etc/MSSQL.udl\". Permission denied");
  EXPECT_EQ(connection::cannotCreateFileMessage(path, u"Access is denied.\r\n "),
            u"Cannot create file \"/etc/MSSQL.udl\". Access is denied");
  EXPECT_EQ(connection::cannotCreateFileMessage(path, u"权限不够。\n"), u"Cannot create file \"/etc/MSSQL.udl\". 权限不够");
  EXPECT_EQ(connection::cannotCreateFileMessage(u"/tmp/%1 a.udl", u"x %2"), u"Cannot create file \"/tmp/%1 a.udl\". x %2");
}

}  // namespace
