#pragma once
// The editor's message boxes as Qt shows them, over the dialog once it is there.

#include "datalink-editor/prompts.h"

class QWidget;

namespace datalinkeditor {

class QtPrompts : public Prompts {
 public:
  void setOwner(QWidget* owner) { owner_ = owner; }

  void showError(const QString& text) override;
  void showInformation(const QString& text) override;
  bool confirm(const QString& text) override;

 private:
  QWidget* owner_ = nullptr;
};

}  // namespace datalinkeditor
