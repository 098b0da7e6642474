// An environment variable set for one scope.
#include "support/scoped_environment.h"

#include "platform/environment.h"

namespace test_support {

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  static thread_local char old[32768];  // the longest value the environment holds
  if (gw::platform::GetEnvironmentText(name, old, sizeof old)) saved_ = old;
  gw::platform::SetEnvironmentText(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  gw::platform::SetEnvironmentText(name_.c_str(), saved_ ? saved_->c_str() : nullptr);
}

}  // namespace test_support
