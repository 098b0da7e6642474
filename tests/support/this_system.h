// Which system the tests run on, for the cases that check what only Linux does (its C
// library's texts, its machine layout without a root) and are skipped elsewhere:
//
//   if (test_support::RunsOnWindows()) GTEST_SKIP() << "why it is Linux's alone";
//
// and the few answers of the platform layer that are each system's own numbers.
#pragma once

namespace test_support {

bool RunsOnWindows();
// True under Wine, whose few differences from Windows a case may have to skip, saying
// which.
bool RunsUnderWine();

// The socket failures both systems have, which LastSocketError() reports as an errno value
// on Linux and as a Winsock code on Windows: what the real system says, where
// SocketErrorOf (system_call_faults.h) is what an injected fault's errno becomes.
enum class SocketFailure {
  Reset,       // the peer reset the connection
  SendToGone,  // a send after the reset was reported
  Refused,     // nobody listens at the address
  NoSocket,    // the handle is no socket
};
int SystemSocketError(SocketFailure failure);

}  // namespace test_support
