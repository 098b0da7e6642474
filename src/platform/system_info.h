// Facts about the running program and the machine.
#pragma once

#include <string>

namespace gw::platform {

// Full path of the running executable (/proc/self/exe). False when it cannot be read or
// does not fit `size` with its NUL.
bool ExecutablePath(char* buffer, unsigned size);

// gethostname cut at its first '.'; false on failure and when nothing is left.
bool ComputerName(std::string& name);

// The canonical name from getaddrinfo with AI_CANONNAME for the host name, cut at its
// first white-space character; false when it does not resolve or has no canonical name. Resolution may block as long as the
// system's resolver takes.
bool FullyQualifiedName(std::string& name);

}  // namespace gw::platform
