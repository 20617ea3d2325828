#pragma once

#include <functional>

namespace platform {
class ErrorBox;
}

namespace app {

// Runs the start-up steps before the message loop. An error there ends the program: it is shown in fatalBox
// and the start-up reports failure.
bool startUp(const std::function<void()>& steps, platform::ErrorBox& fatalBox);

}  // namespace app
