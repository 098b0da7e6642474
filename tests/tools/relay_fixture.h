// Helpers for the relay's tests: a raw socket client that sees the exact bytes, a log
// recorder to wait on, request makers, and a certificate checker.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_handle.h"
#include "relay/event_log.h"
#include "relay/http_message.h"
#include "relay/relay.h"

namespace gw::relay {

// Upper bound for any wait in these tests: reached only when something is broken, so that
// a broken relay fails the test instead of hanging it.
inline constexpr int kGuardMs = 10000;

struct WireAnswer {
  std::string raw;  // the answer's bytes exactly as received
  std::string statusLine;
  int status = 0;
  std::vector<HttpHeader> headers;
  std::string body;
  const std::string* Header(std::string_view name) const;
};

class RawClient {
 public:
  explicit RawClient(const std::string& address);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return socket_ != platform::kNoSocket; }
  bool Send(std::string_view bytes);
  // The next answer: status line and headers, then as many body bytes as Content-Length
  // says (none without it). Nullopt when the connection ended before a whole head came.
  std::optional<WireAnswer> ReadAnswer();
  // Everything up to the peer's close (including bytes already buffered).
  std::string ReadUntilClosed();
  // The bytes buffered, or else those of the next receive; empty once the peer closed.
  std::string ReadSome();
  // True when the peer closed (after any buffered bytes are consumed).
  bool PeerClosed();
  // Whether a byte (or the close) could be read right now, without waiting.
  bool ReadableNow();
  void ShutdownSending();
  // Ends the connection with a reset (linger 0), as the ping runner ends each of its own.
  void Reset();
  unsigned LocalPort() const;

 private:
  bool Fill();

  platform::SocketHandle socket_ = platform::kNoSocket;
  std::string buffer_;
  bool closed_ = false;
};

// Records the relay's log lines and lets a test wait for one.
class LogRecorder {
 public:
  LogRecorder();
  EventLog& Log() { return *log_; }
  // True once `times` lines containing text have been logged (waits up to kGuardMs).
  bool WaitForLine(std::string_view text, std::size_t times = 1);
  std::vector<std::string> Lines();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::unique_ptr<EventLog> log_;
};

// A folder under the system temp folder, removed with its content at destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A PKCS#10 request as the client makes it (RSA 1024, SHA-1) with the given subject
// organisation, in PEM form followed by the given text.
std::string MakeRequestFile(std::string_view organisation, std::string_view trailer);
// The same with a damaged signature.
std::string MakeTamperedRequestFile();

std::string CvTestEnvelope(std::string_view retDataSize);
std::string CertificateEnvelope(std::string_view requestFile);
// A whole request: POST to target with the SOAP headers the client sends, extra header
// lines (each ending in CR LF) and the envelope.
std::string SoapRequest(std::string_view target, std::string_view operation,
                        std::string_view envelope, std::string_view extraHeaders = "");
std::string BasicHeader(std::string_view user, std::string_view password);

// The whole file; empty when it cannot be read.
std::string ReadFileText(const std::string& path);

// The text of "<element>" in an answer body, or nullopt.
std::optional<std::string> ResultText(std::string_view body, std::string_view element);

// Verifies that the first PEM certificate in text is signed by the CA certificate in
// caPem and names the subject organisation. Empty when it does; else what is wrong.
std::string CheckIssuedCertificate(std::string_view text, std::string_view caPem,
                                   std::string_view organisation);

// Runs a relay per test on a free loopback port; the CA is made once per test program and
// kept in a shared folder, so every relay of the program signs with the same CA.
class RelayTest : public ::testing::Test {
 protected:
  static constexpr const char* kUser = "operator";
  static constexpr const char* kPassword = "s3cret:with colon";

  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // Credentials kUser/kPassword, deliveries into agent_ without delay.
  RelayConfig DefaultConfig() const;
  void StartRelay(const RelayConfig& config);
  void SetUp() override { StartRelay(DefaultConfig()); }
  std::string CaPem() const;
  std::string Address() const { return relay_->Address(); }

  // Sends one request on a new connection and reads its answer.
  std::optional<WireAnswer> Exchange(std::string_view request);

  LogRecorder log_;
  TempFolder agent_;
  std::unique_ptr<Relay> relay_;

 private:
  static TempFolder* caFolder_;
};

}  // namespace gw::relay
