// Tests of the certificate request by upload against a scripted server, direct and through
// the proxy.
#include "enrol/upload_request.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "enrolment_fixture.h"
#include "support/captured_trace.h"
#include "support/scoped_environment.h"
#include "support/fake_machine.h"
#include "support/fast_clock.h"
#include "support/scripted_server.h"

namespace gw::enrol {

namespace {

using test_support::CapturedTrace;
using test_support::ScriptedServer;

constexpr const char* kUploadPath = "/incomingdata/postcgi.exe?prefix=brokerreq&suffix=.csr";
// The file goes out byte for byte, a NUL and CR LF line ends included.
const std::string kRequestBytes(
    "-----BEGIN CERTIFICATE REQUEST-----\nMIIB\n"
    "-----END CERTIFICATE REQUEST-----\n[CVFW]\r\nKey=broker\r\n\0!",
    98);

// The exact head PostCertificate must send: an absolute target, "Host:" with no blank after the
// colon, the 98-byte file length and a text/xml type. Tests compare received bytes against this,
// so any change in header order or spacing fails them.
std::string UploadHead(const std::string& target, const std::string& host) {
  return "POST " + target + " HTTP/1.1\r\nHost:" + host +
         "\r\nContent-Length:" + std::to_string(kRequestBytes.size()) +
         "\r\nContent-Type:text/xml\r\n\r\n";
}

class UploadRequestTest : public ::testing::Test {
 protected:
  test_support::FakeMachine machine_;
  // Declared after machine_ because members are initialised in declaration order, and the trace
  // path is taken from machine_.
  CapturedTrace trace_{machine_.Path("trace.log")};
  // Also derived from machine_, so it too must stay below it.
  const std::string requestPath_ = machine_.Path("broker.csr");

  // Empty by default, which means a direct upload. An empty string is handed in, not a null, so
  // the trace line then ends right after "proxy ".
  std::string proxy_;  // the gateway settings' proxy, as the caller hands it in

  void SetUp() override {
    // The explicit length keeps the bytes after the embedded NUL; this check ties the constant to
    // what the tests expect if the literal is edited.
    ASSERT_EQ(kRequestBytes.size(), 98u);
    // Rewritten before every test, so the missing/empty test's overwrite or removal affects only
    // that test.
    machine_.WriteFile("broker.csr", kRequestBytes);
  }

  void SetProxy(const std::string& proxy) { proxy_ = proxy; }
  // Returns whether the server took the file; the request is always read from broker.csr under the
  // fake machine.
  bool Post(const char* coreServer) {
    return PostCertificate(coreServer, requestPath_.c_str(), proxy_.c_str());
  }
};

TEST_F(UploadRequestTest, DirectUploadNamesTheAbsoluteUrlOnce) {
  ScriptedServer server({{.answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}});
  ASSERT_TRUE(server.Listening());
  const std::string core = server.Address();

  EXPECT_TRUE(Post(core.c_str()));

  EXPECT_EQ(server.Received(0), UploadHead("http://" + core + kUploadPath, core) + kRequestBytes);
  EXPECT_TRUE(trace_.HasLine("PostCertificate() posting cert to host " + core + ", proxy "));
}

// A server that trickles its answer one byte at a time, each byte well within the wait,
// cannot keep the upload past the wait for the whole answer: 30 s of a clock running a
// hundred times faster end it long before the 400 bytes (8 s) are through.
TEST_F(UploadRequestTest, TricklingServerIsCutOffAtTheWaitForTheWholeAnswer) {
  // Thirty seconds on a clock running a hundredfold fast is about 0.3 s of real time, far short of
  // the trickle.
  test_support::FastClock fast(100);
  std::string answer = "HTTP/1.1 200 OK\r\n";
  while (answer.size() < 380) answer += "X-Trickle: 1\r\n";
  // Status line (17 bytes) plus 26 trickle lines of 14 bytes reaches 381, and the closing 21 bytes
  // make 402, about 8 s at 20 ms a byte.
  answer += "Content-Length: 0\r\n\r\n";
  std::vector<std::string> bytes;
  // Each byte becomes its own piece, so the server sends them separately with the configured gap
  // between them.
  for (char byte : answer) bytes.emplace_back(1, byte);
  ScriptedServer server({{.answer = bytes, .ending = test_support::Ending::Hold, .pieceGapMs = 20}});
  ASSERT_TRUE(server.Listening());

  EXPECT_FALSE(Post(server.Address().c_str()));

  // Nothing arrived in time (1): the answer was cut while the server still sent its head
  // (the status line may have been through by then).
  const std::vector<std::string> lines = trace_.Lines();
  // Stops here if the trace is empty, because back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("PostCertificate() Response returned 1, status of "))
      << trace_.Text();
}

// One core server as the caller names it, with the host text the proxy must see in the request.
struct ProxyCase {
  const char* name;
  const char* coreServer;
  const char* host;  // as the request line and the Host header carry it
};

class UploadThroughProxyTest : public UploadRequestTest,
                               public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(UploadThroughProxyTest, ConnectsToTheProxyAndNamesTheAbsoluteUrlOnce) {
  const ProxyCase& c = GetParam();
  // Only the proxy is contacted, so core.example.test never has to resolve; the whole request goes
  // to the proxy's address.
  ScriptedServer proxy({{.answer = {"HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"}}});
  ASSERT_TRUE(proxy.Listening());
  // The scripted address includes a port, unlike the portless proxy that fails in
  // ProxyWithoutPortFailsBeforeConnecting.
  SetProxy(proxy.Address());

  EXPECT_TRUE(Post(c.coreServer));

  // Across the rows, ":80" is dropped from both the request line and Host, while any other port is
  // kept.
  EXPECT_EQ(proxy.Received(0),
            UploadHead(std::string("http://") + c.host + kUploadPath, c.host) + kRequestBytes);
  // The trace names the core server exactly as given, ":80" included, followed by the proxy
  // address.
  EXPECT_TRUE(trace_.HasLine(std::string("PostCertificate() posting cert to host ") + c.coreServer +
                             ", proxy " + proxy.Address()));
}

INSTANTIATE_TEST_SUITE_P(
    CoreServers, UploadThroughProxyTest,
    ::testing::Values(ProxyCase{"WithoutPort", "core.example.test", "core.example.test"},
                      ProxyCase{"DefaultPortLeftOut", "core.example.test:80", "core.example.test"},
                      ProxyCase{"OtherPort", "core.example.test:8080", "core.example.test:8080"}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer is sent piece by piece; taken is the return Post must give.
struct VerdictCase {
  const char* name;
  std::vector<std::string> answer;
  bool taken;
  const char* traceLine;  // a line the trace log must hold
};

class UploadVerdictTest : public UploadRequestTest,
                          public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(UploadVerdictTest, StatusDecidesWhetherTheFileWasTaken) {
  const VerdictCase& c = GetParam();
  ScriptedServer server({{.answer = c.answer}});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Post(server.Address().c_str()), c.taken);

  EXPECT_TRUE(trace_.HasLine(c.traceLine)) << trace_.Text();
  // Only the size is compared: the whole head and file must have reached the server before any
  // verdict, even for refused or unanswered uploads.
  EXPECT_EQ(server.Received(0).size(),
            UploadHead("http://" + server.Address() + kUploadPath, server.Address()).size() +
                kRequestBytes.size());
}

// 300 bytes is more than one 256-byte read, so draining it takes two reads.
const std::string kInterimBody(300, 'i');

// Statuses 200, 201 and 202 count as taken, while 302 and 404 do not. A 100 answer is skipped
// after draining the body its length names, and the next status decides. A 100 with no length
// still ends taken, though the trace notes the missing length. A body cut short fails at the read,
// and an oversized length is refused outright.
INSTANTIATE_TEST_SUITE_P(
    Answers, UploadVerdictTest,
    ::testing::Values(VerdictCase{"Ok200",
                                  {"HTTP/1.1 200 OK\r\n\r\n"},
                                  true,
                                  "PostCertificate() Response returned 0, status of 200"},
                      VerdictCase{"Created201",
                                  {"HTTP/1.1 201 Created\r\n\r\n"},
                                  true,
                                  "PostCertificate() Response returned 0, status of 201"},
                      VerdictCase{"Accepted202",
                                  {"HTTP/1.1 202 Accepted\r\n\r\n"},
                                  true,
                                  "PostCertificate() Response returned 0, status of 202"},
                      VerdictCase{"Redirect302",
                                  {"HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n"},
                                  false,
                                  "PostCertificate() Response returned 0, status of 302"},
                      VerdictCase{"NotFound404",
                                  {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
                                  false,
                                  "PostCertificate() Response returned 0, status of 404"},
                      VerdictCase{
                          "InterimWithBodyThenOk",
                          {"HTTP/1.1 100 Continue\r\nContent-Length: 300\r\n\r\n" + kInterimBody,
                           "HTTP/1.1 200 OK\r\n\r\n"},
                          true,
                          "PostCertificate() Response returned 0, status of 200"},
                      VerdictCase{"InterimWithoutLengthThenOk",
                                  {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n"},
                                  true,
                                  "PostCertificate() Could not find content length"},
                      // A length that is no number leaves nothing to drain.
                      VerdictCase{"InterimWithLengthNotANumber",
                                  {"HTTP/1.1 100 Continue\r\nContent-Length: x1\r\n\r\n",
                                   "HTTP/1.1 200 OK\r\n\r\n"},
                                  true,
                                  "PostCertificate() Response returned 0, status of 200"},
                      VerdictCase{"InterimWithAbsurdLength",
                                  {"HTTP/1.1 100 Continue\r\nContent-Length: 67108865\r\n\r\n",
                                   "HTTP/1.1 200 OK\r\n\r\n"},
                                  false,
                                  "PostCertificate() Refused content length 67108865"},
                      VerdictCase{"InterimBodyCutShort",
                                  {"HTTP/1.1 100 Continue\r\nContent-Length: 300\r\n\r\nshort"},
                                  false,
                                  "PostCertificate() Read returned 4, and length of 0"},
                      VerdictCase{"ClosedWithoutAnswer",
                                  {},
                                  false,
                                  "PostCertificate() Response returned 4, status of 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// One single-piece answer and the trace lines it must add after the fixed opening lines.
struct TraceCase {
  const char* name;
  std::string answer;              // sent in one piece
  std::vector<std::string> lines;  // the trace after the Write line
};

class UploadTraceTest : public UploadRequestTest,
                        public ::testing::WithParamInterface<TraceCase> {};

TEST_P(UploadTraceTest, EveryStepLeavesItsLine) {
  const TraceCase& c = GetParam();
  ScriptedServer server({{.answer = {c.answer}}});
  ASSERT_TRUE(server.Listening());
  const std::string core = server.Address();

  EXPECT_TRUE(Post(core.c_str()));

  // These four lines open the trace of every successful direct upload. The whole vector is
  // compared, so any extra, missing or reordered line fails.
  std::vector<std::string> expected{"PostCertificate() posting cert to host " + core + ", proxy ",
                                    "PostCertificate() StartSession returned 0",
                                    "PostCertificate() request returned 0",
                                    "PostCertificate() Write returned 0"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_EQ(trace_.Lines(), expected);
}

// In the first row, 300 body bytes drain as 256 + 44 before the final status is read.
INSTANTIATE_TEST_SUITE_P(
    InterimAnswers, UploadTraceTest,
    ::testing::Values(
        // Arriving together, the 300 bytes are drained as 256 and then the rest.
        TraceCase{"BodyDrainedInPiecesOfAtMost256",
                  "HTTP/1.1 100 Continue\r\nContent-Length: 300\r\n\r\n" + kInterimBody +
                      "HTTP/1.1 200 OK\r\n\r\n",
                  {"PostCertificate() Response returned 0, status of 100",
                   "PostCertificate() Read returned 0, and length of 256",
                   "PostCertificate() Read returned 0, and length of 44",
                   "PostCertificate() Response returned 0, status of 200"}},
        TraceCase{"WithoutLength",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 202 Accepted\r\n\r\n",
                  {"PostCertificate() Response returned 0, status of 100",
                   "PostCertificate() Could not find content length",
                   "PostCertificate() Response returned 0, status of 202"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A proxy with no port makes StartSession return 2 before any connection is tried, so no server is
// needed.
TEST_F(UploadRequestTest, ProxyWithoutPortFailsBeforeConnecting) {
  SetProxy("proxy.example.test");

  EXPECT_FALSE(Post("core.example.test"));

  EXPECT_TRUE(trace_.HasLine("PostCertificate() StartSession returned 2"));
}

TEST_F(UploadRequestTest, MissingOrEmptyRequestFileSendsNothing) {
  // The empty string writes an empty file; nullptr stands for removing it.
  for (const char* content : std::initializer_list<const char*>{"", nullptr}) {
    if (content != nullptr) {
      machine_.WriteFile("broker.csr", content);
    } else {
      std::remove(requestPath_.c_str());
    }
    // A fresh server for each pass, so Received(0) reflects only this pass.
    ScriptedServer server({{.answer = {"HTTP/1.1 200 OK\r\n\r\n"}}});
    ASSERT_TRUE(server.Listening());

    EXPECT_FALSE(Post(server.Address().c_str()));

    // The server got no bytes: nothing is sent when the file cannot be read or holds nothing.
    EXPECT_EQ(server.Received(0), "");
    EXPECT_TRUE(trace_.HasLine("PostCertificate() Failed to get cert request data"));
  }
}

}  // namespace

}  // namespace gw::enrol
