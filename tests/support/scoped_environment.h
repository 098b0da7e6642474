// Sets (or removes) one environment variable for a scope and restores what was there.
#pragma once

#include <optional>
#include <string>

namespace test_support {

class ScopedEnvironment {
 public:
  // A null `value` removes the variable for the scope.
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace test_support
