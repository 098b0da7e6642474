// Tests of loading optional libraries on every system: what is not there loads as
// nothing, without a refusal. Loads of real libraries are each system's own
// (dynamic_library_linux_test.cpp, win32/dynamic_library_test.cpp).
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <string>

namespace gw::platform {
namespace {

TEST(DynamicLibrary, MissingLibraryIsNull) {
  EXPECT_EQ(DynamicLibrary::Load("/nonexistent/libspindle.so"), nullptr);
  EXPECT_EQ(DynamicLibrary::Load(""), nullptr);
  EXPECT_EQ(DynamicLibrary::Load(nullptr), nullptr);
}

TEST(DynamicLibrary, MissingLibraryGivesNoRefusal) {
  std::string refusal = "not set";
  EXPECT_EQ(DynamicLibrary::Load("/nonexistent/libspindle.so", &refusal), nullptr);
  EXPECT_EQ(refusal, "");
}

}  // namespace
}  // namespace gw::platform
