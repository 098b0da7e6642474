// Gives the machine another name for a test: the host name as the system states it
// (Linux: gethostname; Windows: GetComputerNameExW, in every form), so that a test sees
// what the program makes of a long or odd name.
//
//   test_support::MachineName name("pc-0042");
//
// One at a time; make it while no other thread uses the layer, as the system-call table
// is not locked.
#pragma once

#include <string>

namespace test_support {

class MachineName {
 public:
  explicit MachineName(std::string name);
  ~MachineName();
  MachineName(const MachineName&) = delete;
  MachineName& operator=(const MachineName&) = delete;
};

}  // namespace test_support
