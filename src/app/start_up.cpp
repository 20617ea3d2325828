#include "app/start_up.h"

#include "MSSQLlogmove/error_display.h"

namespace app {

bool startUp(const std::function<void()>& steps, platform::ErrorBox& fatalBox) {
  try {
    steps();
    return true;
  } catch (...) {
    ui::showError(fatalBox, std::current_exception());
    return false;
  }
}

}  // namespace app
