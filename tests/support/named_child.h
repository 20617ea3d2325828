#pragma once
// A control that a window keeps to itself, found by its object name. A name the window does not have fails the test
// that asked for it, instead of crashing it.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace testsupport {

template <typename Widget>
Widget* namedChild(const QObject& parent, const char* name) {
  auto* found = parent.findChild<Widget*>(QString::fromUtf8(name));
  if (!found) {
    throw std::logic_error(std::string("no ") + Widget::staticMetaObject.className() + " named " + name);
  }
  return found;
}

}  // namespace testsupport
