// Tests of loading optional libraries and finding their symbols on Linux: the maths
// library, dlclose faked through the system-call table, and the owner and mode checks
// before a load.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

// The C maths library is on every system this builds on.
constexpr const char* kMathLibrary = "libm.so.6";

TEST(DynamicLibrary, LoadsAndFindsExports) {
  auto library = DynamicLibrary::Load(kMathLibrary);
  ASSERT_NE(library, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(library->Symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library->Symbol("NoSuchExportAnywhere"), nullptr);
  EXPECT_EQ(library->Symbol(nullptr), nullptr);
}

int g_closed;

TEST(DynamicLibrary, UnloadsUnlessKeptLoaded) {
  g_closed = 0;
  SystemCallOverride counting(g_systemCalls.dlclose, [](void*) {
    ++g_closed;
    return 0;
  });
  DynamicLibrary::Load(kMathLibrary).reset();
  EXPECT_EQ(g_closed, 1);
  {
    auto kept = DynamicLibrary::Load(kMathLibrary);
    ASSERT_NE(kept, nullptr);
    kept->KeepLoaded();
    EXPECT_NE(kept->Symbol("cos"), nullptr);
  }
  EXPECT_EQ(g_closed, 1);
}

// Who may have changed a library file and its folder, and whether it is loaded.
struct TrustCase {
  const char* name;
  mode_t fileMode;
  mode_t folderMode;
  bool foreignFile;    // the file belongs to another user (needs root)
  bool foreignFolder;  // the folder belongs to another user (needs root)
  bool throughLink;    // loaded through a link in a folder of our own
  const char* refusal; // empty: it loads
};

void PrintTo(const TrustCase& c, std::ostream* out) { *out << c.name; }

class LibraryTrustTest : public ::testing::TestWithParam<TrustCase> {};

TEST_P(LibraryTrustTest, OnlyWhatNobodyElseCouldChangeIsLoaded) {
  const TrustCase& c = GetParam();
  if ((c.foreignFile || c.foreignFolder) && ::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a file to another user";
  }
  // A copy of the maths library stands in for a hook library.
  Dl_info maths {};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &maths), 0);
  test_support::FakeMachine machine;
  machine.MakeFolder("lib");
  machine.MakeFolder("mine");
  const std::string file = machine.Path("lib/libhook.so");
  std::filesystem::copy_file(maths.dli_fname, file);
  ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
  ASSERT_EQ(::chmod(machine.Path("lib").c_str(), c.folderMode), 0);
  if (c.foreignFile) {
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  }
  if (c.foreignFolder) {
    ASSERT_EQ(::chown(machine.Path("lib").c_str(), 65534, 65534), 0);
  }
  std::string path = file;
  if (c.throughLink) {
    path = machine.Path("mine/libhook.so");
    ASSERT_EQ(::symlink(file.c_str(), path.c_str()), 0);
  }

  std::string refusal = "not set";
  auto library = DynamicLibrary::Load(path.c_str(), &refusal);
  if (c.refusal[0] == '\0') {
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->Symbol("cos"), nullptr);
    EXPECT_EQ(refusal, "");
  } else {
    EXPECT_EQ(library, nullptr);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_EQ(DynamicLibrary::LoadLazily(path.c_str()), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryTrustTest,
    ::testing::Values(
        TrustCase{"OwnFileAndFolder", 0755, 0755, false, false, false, ""},
        TrustCase{"FileWritableByGroup", 0775, 0755, false, false, false,
                  "libhook.so may be written by others than its owner"},
        TrustCase{"FileWritableByOthers", 0757, 0755, false, false, false,
                  "libhook.so may be written by others than its owner"},
        TrustCase{"FolderWritableByOthers", 0755, 0777, false, false, false,
                  "lib may be written by others than its owner"},
        TrustCase{"LinkToAFileInAnOpenFolder", 0755, 0777, false, false, true,
                  "its folder"},
        TrustCase{"FileOfAnotherUser", 0755, 0755, true, false, false,
                  "libhook.so belongs to user 65534"},
        TrustCase{"FolderOfAnotherUser", 0755, 0755, false, true, false,
                  "lib belongs to user 65534"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gw::platform
