#include "app/process_secrecy.h"

#include <sys/prctl.h>

namespace app {

void keepMemoryPrivate() {
  // Cannot fail for the calling process with these arguments; a kernel without it leaves the process as it was.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace app
