// The tests run on Windows (or under Wine).
#include "support/this_system.h"

namespace test_support {

bool RunsOnWindows() { return true; }

}  // namespace test_support
