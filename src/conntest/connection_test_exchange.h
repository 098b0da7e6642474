// The SOAP test exchange: one "CVTest" request of random letters through the local
// gateway relay, and the check that the answer carries exactly the number of characters
// asked for.
//
// Window use: a test of its own for each press of Test: the setters, then one worker
// thread runs SendTestRequest and ReadTestResponse while another waits for the send
// (WaitUntilSent) and reads GetResult and GetLocalPort; Cancel, from any thread, ends
// both at once.
// Ping use: the setters once, then RunTest in a loop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/http_session.h"
#include "platform/path.h"

namespace gw::conntest {

// Sizes above this (letters sent, characters asked back, an answer's "Content-Length")
// are refused: they would only make the program allocate without bound.
inline constexpr int kMaxTestContentSize = 64 * 1024 * 1024;

// Why the last exchange failed.
enum class TestFailure {
  None,       // the answer was correct (or no exchange yet)
  Refused,    // the request did not go out: no connection, or sending failed
  TimedOut,   // nothing arrived within a wait for the answer
  BadAnswer,  // an error status, a malformed or cut answer, or no result in it
  WrongSize,  // a result of another size than asked for
  UnusableSizes,  // the sizes set cannot be sent (below 0, too large, no memory)
};

// The "CVTest" envelope for `sizeData` letters of `data` and `retDataSize` characters
// asked back.
std::string BuildTestEnvelope(int sizeData, const char* data, int retDataSize);

class ConnectionTest {
 public:
  ConnectionTest();
  ~ConnectionTest();
  ConnectionTest(const ConnectionTest&) = delete;
  ConnectionTest& operator=(const ConnectionTest&) = delete;

  // Each text is cut at 259 characters.
  void SetWebPath(const char* webPath);
  void SetCredentials(const char* user, const char* password);
  // Makes `sizeData` random capital letters and room for `retDataSize` characters.
  // A size below 0 or above kMaxTestContentSize makes the next send fail.
  void SetSizes(int sizeData, int retDataSize);
  // Non-zero asks the relay for a diagnostic file of the test.
  void SetDiagnostic(int flag);

  // Connects to the relay, sends head and body, notes the local port. False when the
  // request did not go out.
  bool SendTestRequest();
  // Reads and checks the answer into the result, then closes the connection.
  void ReadTestResponse();
  // True when the exchange took place; the verdict is GetResult().
  bool RunTest();
  // 1 after the request went out; after ReadTestResponse 1 for a correct answer, else 0.
  int GetResult() const { return result_.load(); }
  // Why the last send or answer failed; only the thread that runs the exchange reads it.
  TestFailure GetFailure() const { return failure_; }

  // Waits until SendTestRequest has ended (sent or not), at most `milliseconds`; false
  // when it has not ended by then or the test was cancelled.
  bool WaitUntilSent(unsigned milliseconds);
  // Ends the test from another thread: its connection is torn down, so a connect, send
  // or wait for the answer fails at once, and the threads that watch the test stop at
  // their next look (IsCancelled). For good: a cancelled test stays so.
  void Cancel();
  bool IsCancelled() const;

  // Forgets texts, buffers, port and result, removes the previous test's diagnostic
  // file, and closes the connection. The diagnostic flag and the sizes stay. The core
  // server's name and the relay's address are read again by the next send.
  void ResetTest();

  // What the diagnostic file's name needs: the flag and the local port of the last test
  // connection that asked for a file (0 = none; only such a test notes its port).
  int GetDiagnostic() const { return diagnostic_; }
  std::uint32_t GetLocalPort() const { return localPort_.load(); }
  // The diagnostic file's size at its last observed change (0: none yet); only the
  // thread that watches the file touches it.
  std::int32_t GetLastSeenSize() const { return lastSeenSize_; }
  void SetLastSeenSize(std::int32_t size) { lastSeenSize_ = size; }
  // Set once the diagnostic file of the current connection was deleted (the dialog that
  // showed it closed), so that nobody waits for its writer any more; cleared by the next
  // connection and by ResetTest. Read and written by different threads.
  bool GetDiagFileDropped() const { return diagFileDropped_.load(); }
  void SetDiagFileDropped() { diagFileDropped_ = true; }

  // The characters of the last correct answer (empty before one arrived).
  const char* GetReturnedContent() const { return returnBuffer_ ? returnBuffer_.get() : ""; }

 private:
  // What every exchange of one set-up sends alike: made by the first send after a setter
  // or ResetTest and kept for the next ones, because a ping thread repeats the exchange
  // as fast as it can and must not read the registry or rebuild the envelope each time.
  struct PreparedRequest {
    std::string relay;
    // No member initialiser: with one, clang takes the struct for not default-constructible
    // inside this class, and std::optional::emplace() would not compile.
    char coreServer[256];
    std::string path;
    std::string envelope;
    std::string contentLength;
    std::string soapAction;
    std::string authorization;  // empty: no "Authorization" header
  };

  void PrepareRequest();
  bool CheckTestResponse();
  void EndSend();

  // The web path, user and password are each held in a buffer of a path's size.
  char webPath_[platform::kPathSize] = {};
  char user_[platform::kPathSize] = {};
  char password_[platform::kPathSize] = {};
  std::unique_ptr<char[]> data_;
  std::unique_ptr<char[]> returnBuffer_;
  std::atomic<std::uint32_t> localPort_{0};
  int diagnostic_ = 0;
  std::int32_t lastSeenSize_ = 0;
  std::atomic<bool> diagFileDropped_{false};
  int sizeData_ = 0;
  int retDataSize_ = 0;
  http::CHTTPSession session_;
  std::atomic<int> result_{0};
  TestFailure failure_ = TestFailure::None;
  std::optional<PreparedRequest> request_;
  // The progress other threads wait for: the send's end and cancellation.
  mutable std::mutex progressLock_;
  std::condition_variable progress_;
  bool sendEnded_ = false;
  bool cancelled_ = false;
};

}  // namespace gw::conntest
