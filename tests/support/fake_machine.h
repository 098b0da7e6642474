// A fake machine for tests: a temporary root folder that GATEWRIGHT_SYSROOT points at
// for the fixture's lifetime, with helpers to lay out the registry and files in it.
//
//   test_support::FakeMachine machine;
//   machine.WriteRegistry("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\...]\n");
//   machine.WriteFile("opt/Corvane/Shared Files/tbxroot/broker/broker.conf.xml", xml);
//   platform::PathExists(machine.Path("tmp").c_str());
//
// The root starts with the folders "tmp" and "var/tmp" (the system and fallback temp
// folders); its path is written with '/' on every system. The machine has no ProgramFiles
// variable, as a Linux machine has none, so its Program Files folder is <root>/opt. The
// destructor removes the whole tree and restores the old GATEWRIGHT_SYSROOT and
// ProgramFiles.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/scoped_environment.h"

namespace test_support {

// A new empty folder in the system's temp folder, named `prefix` and a random number;
// throws when none can be made.
std::filesystem::path MakeUniqueFolder(std::string_view prefix);

class FakeMachine {
 public:
  FakeMachine();
  ~FakeMachine();
  FakeMachine(const FakeMachine&) = delete;
  FakeMachine& operator=(const FakeMachine&) = delete;

  // The root folder with a trailing '/'.
  const std::string& Root() const { return root_; }
  // The root followed by `relative` (a leading '/' of `relative` is dropped).
  std::string Path(std::string_view relative) const;

  // Writes the whole registry file <root>/etc/corvane/registry.reg, header line included,
  // byte for byte as given (UTF-8 text; other encodings through WriteFile).
  void WriteRegistry(std::string_view text) const;
  // Writes `bytes` to the file, creating its folders; replaces an existing file.
  void WriteFile(std::string_view relative, std::string_view bytes) const;
  // Creates the folder and its parents.
  void MakeFolder(std::string_view relative) const;
  // The file's bytes; empty when it cannot be read (see Exists).
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;

 private:
  std::string root_;
  ScopedEnvironment rootVariable_;
  ScopedEnvironment noProgramFiles_{"ProgramFiles", nullptr};
};

}  // namespace test_support
