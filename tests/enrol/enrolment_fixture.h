// What the certificate-request tests share: environment variables set for a test's
// lifetime, the trace log captured in a file of the test's own, and an agent laid out in a
// fake machine (service registration, core server name, inventory id, folders).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/fake_machine.h"

namespace enrol_test {

// Sets (or, for null, removes) an environment variable and restores it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Sends the process trace log to `path` until destroyed.
class CapturedTrace {
 public:
  explicit CapturedTrace(std::string path);
  ~CapturedTrace();
  CapturedTrace(const CapturedTrace&) = delete;
  CapturedTrace& operator=(const CapturedTrace&) = delete;

  std::string Text() const;
  // True when some line ends in `line` (lines start with a time stamp).
  bool HasLine(std::string_view line) const;

 private:
  std::string path_;
  std::string savedPath_;
};

struct AgentLayout {
  std::optional<std::string> coreServer;  // the registry's "CoreServer"; none when empty
  bool inventoryId = true;                // a "UniqueID" in the registry
};

// The agent folder of LayOutAgent, relative to the machine root, with a trailing '/'.
inline constexpr const char* kAgentFolder = "opt/agent/";
// The gateway working folder below it.
inline constexpr const char* kBrokerFolderOfAgent = "opt/agent/tbxroot/broker/";

// The folder of the program's trace log (the registry's "LogPath"), relative to the root.
inline constexpr const char* kLogFolder = "log";

// Writes the registry and the agent's folders (tbxroot/broker and tbxroot/certs), and
// sends the trace log of programs run in the machine to kLogFolder.
void LayOutAgent(const test_support::FakeMachine& machine, const AgentLayout& layout);

// The Base64 text of a stored-credentials file whose bytes 7, 23, 39, ... spell `text`
// and whose other bytes are filler; `firstByte` is byte 0.
std::string StoredCredentialsText(std::string_view text, unsigned char firstByte = 'F');

}  // namespace enrol_test
