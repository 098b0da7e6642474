// A log hook library for tests: it takes over the file (the composed path plus a suffix
// that tells whether the flag was 1) and sets a small size limit.
#include <cstdio>

namespace {
char g_path[4096];
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void SetSpindlePath(const char* path, unsigned char flag) {
  std::snprintf(g_path, sizeof g_path, "%s%s", path, flag == 1 ? ".hooked" : ".wrongflag");
}

__attribute__((visibility("default"))) const char* GetSpindlePath() { return g_path; }

__attribute__((visibility("default"))) int GetMaxSize() { return 64; }

}  // extern "C"
