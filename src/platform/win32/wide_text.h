// UTF-8 inside the program, UTF-16 at the Windows boundary: the one conversion each way,
// and Windows errors as the errno values the layer reports on both systems.
#pragma once

#include <string>
#include <string_view>

namespace gw::platform {

// UTF-16 of UTF-8 text; invalid bytes become U+FFFD (MultiByteToWideChar's rule).
std::wstring Wide(std::string_view utf8);
// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

// The errno value closest to a Windows error code (ERROR_FILE_NOT_FOUND ENOENT,
// ERROR_ACCESS_DENIED EACCES, ...; EIO for one without a match).
int ErrnoOf(unsigned long windowsError);

}  // namespace gw::platform
