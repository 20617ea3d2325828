#pragma once
// Where the dialog's data link is kept: read before the dialog opens, written by "确定". Behind an interface as the
// prompts and the server checks are, so that the dialog holds its pages and nothing else.

#include "dataaccess/init_string.h"

#include <QString>

#include <optional>

namespace datalinkeditor {

struct LoadedLink {
  dataaccess::InitProperties properties;
  // Why the settings could not be read (the user is told; the link must not be replaced unasked). A missing or
  // empty file is no problem: it opens with the default provider, no password to be saved, and nothing else.
  std::optional<QString> problem;
};

class LinkStore {
 public:
  virtual ~LinkStore() = default;
  // The file, as the dialog's messages name it.
  virtual QString path() const = 0;
  virtual LoadedLink load() const = 0;
  // No value on success, else the system's description of what failed; the link is then as it was.
  virtual std::optional<QString> save(const dataaccess::InitProperties& saved) = 0;
};

}  // namespace datalinkeditor
