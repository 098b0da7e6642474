// Whether a file is for its owner alone, as the system states it: the rule for files
// that hold a secret (a key, a password). Linux: mode 0600 exactly. Windows: a protected
// access list (nothing inherited) giving full control to Administrators and SYSTEM alone.
#pragma once

#include <string>

namespace test_support {

bool IsOwnerOnly(const std::string& path);

}  // namespace test_support
