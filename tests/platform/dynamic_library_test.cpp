// Tests of loading optional libraries and finding their symbols.
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include "platform/unix/system_calls.h"

namespace platform {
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

TEST(DynamicLibrary, MissingLibraryIsNull) {
  EXPECT_EQ(DynamicLibrary::Load("/nonexistent/libspindle.so"), nullptr);
  EXPECT_EQ(DynamicLibrary::Load(""), nullptr);
  EXPECT_EQ(DynamicLibrary::Load(nullptr), nullptr);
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

}  // namespace
}  // namespace platform
