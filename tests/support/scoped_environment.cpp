// An environment variable set for one scope.
#include "support/scoped_environment.h"

#include <cstdlib>

#include "platform/environment.h"

namespace test_support {

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) saved_ = old;
  gw::platform::SetEnvironmentText(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  gw::platform::SetEnvironmentText(name_.c_str(), saved_ ? saved_->c_str() : nullptr);
}

}  // namespace test_support
