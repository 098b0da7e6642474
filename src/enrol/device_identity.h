// The device's inventory id: the GUID the agent's inventory scanner keeps in DIVAVOZ.CFG
// and the agent's common services keep in the registry. Only read, never created.
#pragma once

#include <string>

namespace gw::enrol {

inline constexpr unsigned kGuidBytes = 16;
// FormatGuid's text: 36 characters and the terminator.
inline constexpr unsigned kGuidTextSize = 37;

// Tries, in order, DIVAVOZ.CFG at the first fixed drive's root, DIVAVOZ.CFG named by
// CVFW_LOCAL_DIR, and the device GUID (as "{GUID}", only when `size` is at least 40).
// 0 with the id in `out`, or 1 with `out` untouched.
int GetInventoryId(char* out, unsigned size);

// Where GetInventoryId looks, in its order, for a person who finds none: the inventory
// file at the first fixed drive, the one CVFW_LOCAL_DIR names (or that it is unset), and
// the registry value UniqueID.
std::string DescribeInventoryIdPlaces();

// The value after "Device ID" on the first line of the file that has one, cut to fit
// `size`. 0 with the value in `out`, or 1 with `out` untouched.
int ReadDeviceIdValue(char* out, unsigned size, const char* path);

// The device GUID from a "Device ID" line of DIVAVOZ.CFG, else from the registry value
// "UniqueID". Either output may be null; `text` receives FormatGuid's form. 0 or 1.
int GetDeviceGuid(unsigned char* bytes, char* text);

// The folder (with its trailing '/') whose DIVAVOZ.CFG belongs to the first fixed drive.
std::string FindFirstFixedDrive();

// 0 with 16 bytes in `bytes` when `text` holds a GUID (leading white space and one '{'
// or '[' allowed, digits in storage order, dashes ignored), else 1.
int ParseGuidText(unsigned char* bytes, const char* text);

// The 16 bytes in storage order as 36 upper-case characters with dashes after bytes
// 3, 5, 7 and 9, terminated; `text` holds kGuidTextSize bytes.
void FormatGuid(const unsigned char* bytes, char* text);

}  // namespace gw::enrol
