// Facts about the running program and the machine.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable (/proc/self/exe). False when it cannot be read or
// does not fit `size` with its NUL.
bool ExecutablePath(char* buffer, unsigned size);

// gethostname cut at its first '.'; false on failure.
bool ComputerName(std::string& name);

// The canonical name from getaddrinfo with AI_CANONNAME; false when it does not resolve.
bool FullyQualifiedName(std::string& name);

}  // namespace platform
