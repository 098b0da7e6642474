// The tests run on Linux.
#include "support/this_system.h"

namespace test_support {

bool RunsOnWindows() { return false; }

}  // namespace test_support
