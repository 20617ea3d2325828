#pragma once
// OpenSSL keeps its errors in a queue per thread; every failure of a call is read from there.

#include <string>

namespace standin::tds {

// Every error queued for this thread, oldest first, in one line ("none queued" when there is none); the queue is
// left empty, so the next call's failure is not blamed on an earlier one.
std::string drainTlsErrors();

}  // namespace standin::tds
