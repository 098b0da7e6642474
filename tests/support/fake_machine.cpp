// A fake machine root for tests.
#include "support/fake_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace test_support {

// Seeds one 64-bit Mersenne Twister from random_device, then tries up to 100 names made of the
// prefix and a random decimal number. create_directory returns false when the name already exists,
// so a taken name is skipped rather than reused. Other filesystem errors throw from
// create_directory itself, before the loop can try again.
std::filesystem::path MakeUniqueFolder(std::string_view prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / (std::string(prefix) + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) return candidate;
  }
  throw std::runtime_error("no unique temporary folder for " + std::string(prefix));
}

// root_ is declared before rootVariable_, so it is built first and its c_str() is ready when
// GATEWRIGHT_SYSROOT is set. The generic form and the appended '/' let Path simply concatenate.
FakeMachine::FakeMachine()
    : root_(MakeUniqueFolder("gatewright-machine-").generic_string() + "/"),
      rootVariable_("GATEWRIGHT_SYSROOT", root_.c_str()) {
  MakeFolder("tmp");
  MakeFolder("var/tmp");
}

// Errors are ignored so the destructor cannot throw. The body runs before the members'
// destructors, so the tree is gone before the environment variables are restored.
FakeMachine::~FakeMachine() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

// Every leading slash is dropped, so "//tmp" gives root_ + "tmp". Nothing else is normalized.
std::string FakeMachine::Path(std::string_view relative) const {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  return root_ + std::string(relative);
}

void FakeMachine::WriteRegistry(std::string_view text) const {
  WriteFile("etc/corvane/registry.reg", text);
}

void FakeMachine::WriteFile(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path path = Path(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is closed first so that a failed flush also shows in its state. In a void helper,
  // ASSERT_TRUE records a fatal failure and returns from WriteFile only, not from the test.
  ASSERT_TRUE(out) << "cannot write " << path;
}

void FakeMachine::MakeFolder(std::string_view relative) const {
  std::filesystem::create_directories(Path(relative));
}

std::string FakeMachine::ReadFile(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  // A file that cannot be opened leaves the stream failed, so both iterators are at the end and
  // the result is empty.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FakeMachine::Exists(std::string_view relative) const {
  std::error_code ignored;
  // The error_code overload makes an unreadable parent folder give false instead of throwing.
  return std::filesystem::exists(Path(relative), ignored);
}

}  // namespace test_support
