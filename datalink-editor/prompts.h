#pragma once
// The editor's modal message boxes, behind an interface so that tests can answer them.

#include <QString>

namespace datalinkeditor {

class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual void showError(const QString& text) = 0;
  virtual void showInformation(const QString& text) = 0;
  // A question to go on with or not; true to go on.
  virtual bool confirm(const QString& text) = 0;
};

}  // namespace datalinkeditor
