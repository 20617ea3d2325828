#pragma once
// The data link file the editor was started with, read and written so that it is never left half written.

#include "datalink-editor/link_store.h"

namespace datalinkeditor {

class LinkFile : public LinkStore {
 public:
  explicit LinkFile(QString path) : path_(std::move(path)) {}

  QString path() const override { return path_; }
  LoadedLink load() const override;
  // Writes a temporary file in the file's folder, flushes it to the disk and renames it over the file, so a full
  // disk or a crash leaves the old file or the new one. A file that holds a password is readable and writable by
  // its owner alone; any other is readable by every user of the machine, who connect with it.
  std::optional<QString> save(const dataaccess::InitProperties& saved) override;

 private:
  QString path_;
};

}  // namespace datalinkeditor
