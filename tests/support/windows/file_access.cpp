// Owner-only files on Windows: the protected access list of Administrators and SYSTEM.
#include "support/file_access.h"

// clang-format off: windows.h before the headers that use its types.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <string_view>

#include "platform/win32/wide_text.h"

namespace test_support {

bool IsOwnerOnly(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoW(gw::platform::Wide(path).c_str(), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  LPWSTR text = nullptr;
  const bool described = ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
  LocalFree(descriptor);
  if (!described) return false;
  const bool ownerOnly = std::wstring_view(text) == L"D:P(A;;FA;;;BA)(A;;FA;;;SY)";
  LocalFree(text);
  return ownerOnly;
}

}  // namespace test_support
