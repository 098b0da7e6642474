// The exact bytes of request heads: direct, through a proxy with credentials, through the
// relay with an absolute URL, and the limits of the head buffer.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "event_recorder.h"
#include "http/core_services.h"
#include "http/http_session.h"
#include "support/scripted_server.h"
#include "support/socket_recorder.h"
#include "support/this_system.h"

namespace gw::http {

namespace {

using test_support::ConnectionScript;
using test_support::ScriptedServer;
using Lines = std::vector<std::string>;

// The smallest answer ReadResponse can finish on: a 200 with an empty body.
const ConnectionScript kOk{.answer = {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}};

// Replaces every "{server}" of `text` with the server's address.
std::string WithServer(std::string text, const std::string& address) {
  // The search starts again from the front after each replacement. 8 is the length of "{server}".
  for (std::size_t at; (at = text.find("{server}")) != std::string::npos;) {
    text.replace(at, 8, address);
  }
  return text;
}

// One direct, proxied or relayed request, and the exact head the server must receive before any
// body.
struct RequestCase {
  const char* name;
  const char* host;   // "{server}" is the scripted server
  const char* proxy;  // null: direct; "{server}": through the scripted server
  const char* proxyUser;
  const char* proxyPassword;
  const char* version;  // null: the session's default
  const char* verb;
  const char* path;
  std::vector<const char*> headerNames;   // the session sees them with a null appended
  std::vector<const char*> headerValues;
  // Header text passed through as given after the header list, or null for none.
  const char* preformatted;
  std::string body;
  std::string wire;  // "{server}" is the scripted server
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

class HttpRequestWire : public testing::TestWithParam<RequestCase> {};

TEST_P(HttpRequestWire, SendsExactHead) {
  const RequestCase& c = GetParam();
  ScriptedServer server({kOk});
  const std::string address = server.Address();
  // In the proxy rows, host is a name the server does not own; the connection goes to the proxy
  // address in proxy instead.
  const std::string host = WithServer(c.host, address);
  const std::string proxy = c.proxy != nullptr ? WithServer(c.proxy, address) : "";
  CHTTPSession session;
  EventRecorder events(session);
  // Direct rows pass a null proxy; only the proxied rows pass the server's address.
  ASSERT_EQ(session.StartSession(host.c_str(), 30, c.proxy != nullptr ? proxy.c_str() : nullptr,
                                 c.proxyUser, c.proxyPassword),
            HTTP_OK);
  if (c.version != nullptr) session.SetVersion(c.version);
  // SendRequest walks names and values until a null, so the copies get that terminator and the
  // rows can list their headers without it.
  std::vector<const char*> names = c.headerNames;
  std::vector<const char*> values = c.headerValues;
  names.push_back(nullptr);
  values.push_back(nullptr);
  // Clearing after StartSession leaves only SendRequest's events. That must be the single request
  // event, which reports a null or empty path as "/".
  events.Clear();
  ASSERT_EQ(session.SendRequest(c.verb, c.path, names.data(), values.data(), c.preformatted),
            HTTP_OK);
  EXPECT_EQ(events.Lines(),
            (Lines{std::string("0 internal.httpbase.http.request verb=") + c.verb + " path=" +
                   (c.path != nullptr && c.path[0] != '\0' ? c.path : "/")}));
  if (!c.body.empty()) {
    // The body goes out through Write after the head and must arrive right after the head's blank
    // line.
    ASSERT_EQ(session.Write(c.body.data(), static_cast<int>(c.body.size()), nullptr), HTTP_OK);
  }
  int status = 0;
  EXPECT_EQ(session.ReadResponse(&status, 30), HTTP_OK);
  EXPECT_EQ(status, 200);
  session.Close(0);
  // Received(0) is what the server read on its first connection: the head, with the address filled
  // in, followed by the body.
  EXPECT_EQ(server.Received(0), WithServer(c.wire, address) + c.body);
}

// An absolute URL given as the path for the relay row. It appears in the request line unchanged.
const std::string kRelayPath = std::string("http://core.example.test") + kTestServicePath;

// Header lines are written "name:value" with no space, and the list ends at the first null value
// even if names remain. A Host from the caller replaces the session's own; it can be in any case,
// in the list or at a preformatted line start, but not in the middle of a line. Through a proxy
// the request line carries the absolute URL. Proxy-Authorization is sent only when both user and
// password are given, and a port appears only when the host names one.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpRequestWire,
    testing::Values(
        RequestCase{"NullPathIsRoot", "{server}", nullptr, nullptr, nullptr, nullptr, "GET",
                    nullptr, {}, {}, nullptr, "", "GET / HTTP/1.1\r\nHost:{server}\r\n\r\n"},
        RequestCase{"EmptyPathIsRoot", "{server}", nullptr, nullptr, nullptr, nullptr, "GET", "",
                    {}, {}, nullptr, "", "GET / HTTP/1.1\r\nHost:{server}\r\n\r\n"},
        RequestCase{"HeadersWithoutSpaceAfterColon", "{server}", nullptr, nullptr, nullptr,
                    nullptr, "POST", "/up?x=1", {"Content-Type", "Content-Length"},
                    {"text/plain", "5"}, nullptr, "hello",
                    "POST /up?x=1 HTTP/1.1\r\nHost:{server}\r\nContent-Type:text/plain\r\n"
                    "Content-Length:5\r\n\r\n"},
        RequestCase{"HeaderListEndsAtFirstNullValue", "{server}", nullptr, nullptr, nullptr,
                    nullptr, "GET", "/", {"A", "B"}, {"1", nullptr}, nullptr, "",
                    "GET / HTTP/1.1\r\nHost:{server}\r\nA:1\r\n\r\n"},
        RequestCase{"CallerHostInAnyCase", "{server}", nullptr, nullptr, nullptr, nullptr, "GET",
                    "/", {"X-First", "hOsT"}, {"1", "core.example.test"}, nullptr, "",
                    "GET / HTTP/1.1\r\nX-First:1\r\nhOsT:core.example.test\r\n\r\n"},
        RequestCase{"PreformattedHostAfterLineFeed", "{server}", nullptr, nullptr, nullptr,
                    nullptr, "GET", "/", {}, {}, "Accept: */*\r\nHOST: other\r\n", "",
                    "GET / HTTP/1.1\r\nAccept: */*\r\nHOST: other\r\n\r\n"},
        RequestCase{"PreformattedHostOnlyAtLineStart", "{server}", nullptr, nullptr, nullptr,
                    nullptr, "GET", "/", {}, {}, "X-Note: Host\r\n", "",
                    "GET / HTTP/1.1\r\nHost:{server}\r\nX-Note: Host\r\n\r\n"},
        RequestCase{"VersionOfTheSession", "{server}", nullptr, nullptr, nullptr, "HTTP/1.0",
                    "GET", "/", {}, {}, nullptr, "", "GET / HTTP/1.0\r\nHost:{server}\r\n\r\n"},
        RequestCase{"EmptyVersionIsDefault", "{server}", nullptr, nullptr, nullptr, "", "GET",
                    "/", {}, {}, nullptr, "", "GET / HTTP/1.1\r\nHost:{server}\r\n\r\n"},
        RequestCase{"ProxyWithCredentials", "core.example.test:8080", "{server}", "user", "pass",
                    nullptr, "GET", "/x", {}, {}, nullptr, "",
                    "GET http://core.example.test:8080/x HTTP/1.1\r\nHost:core.example.test:8080"
                    "\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n"},
        RequestCase{"ProxyDefaultPortOmitted", "core.example.test", "{server}", nullptr, nullptr,
                    nullptr, "GET", "/x", {}, {}, nullptr, "",
                    "GET http://core.example.test/x HTTP/1.1\r\nHost:core.example.test\r\n\r\n"},
        RequestCase{"ProxyUserWithoutPasswordSendsNoCredentials", "core.example.test", "{server}",
                    "user", nullptr, nullptr, "GET", "/x", {}, {}, nullptr, "",
                    "GET http://core.example.test/x HTTP/1.1\r\nHost:core.example.test\r\n\r\n"},
        RequestCase{"ProxyCredentials45Bytes", "core.example.test", "{server}",
                    "uuuuuuuuuuuuuuuuuuuuuu", "pppppppppppppppppppppp", nullptr, "GET", "/", {},
                    {}, nullptr, "",
                    "GET http://core.example.test/ HTTP/1.1\r\nHost:core.example.test\r\n"
                    "Proxy-Authorization: Basic "
                    "dXV1dXV1dXV1dXV1dXV1dXV1dXV1dTpwcHBwcHBwcHBwcHBwcHBwcHBwcHBw\r\n\r\n"},
        RequestCase{"RelayWithAbsoluteUrl", "{server}", nullptr, nullptr, nullptr, nullptr, "POST",
                    kRelayPath.c_str(),
                    {"Host", "Content-Length", "Content-Type", "SOAPAction", "Authorization",
                     "CVDiagnostic"},
                    {"core.example.test", "4", "text/xml", "urn:test#CVTest",
                     "Basic dXNlcjpwYXNz", "1"},
                    nullptr, "<x/>",
                    "POST " + kRelayPath + " HTTP/1.1\r\nHost:core.example.test\r\n"
                    "Content-Length:4\r\nContent-Type:text/xml\r\nSOAPAction:urn:test#CVTest\r\n"
                    "Authorization:Basic dXNlcjpwYXNz\r\nCVDiagnostic:1\r\n\r\n"}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// A second StartSession without a proxy drops both the proxy and its credentials. The request goes
// direct with no Proxy-Authorization line, and the former proxy receives nothing.
TEST(HttpRequest, RestartWithoutProxyForgetsProxyCredentials) {
  ScriptedServer proxy({kOk});
  ScriptedServer direct({kOk});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession("core.example.test", 30, proxy.Address().c_str(), "user", "pass"),
            HTTP_OK);
  ASSERT_EQ(session.StartSession(direct.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  ASSERT_EQ(session.SendRequest("GET", "/", nullptr, nullptr, nullptr), HTTP_OK);
  session.Close(0);
  EXPECT_EQ(direct.Received(0), "GET / HTTP/1.1\r\nHost:" + direct.Address() + "\r\n\r\n");
  EXPECT_EQ(proxy.Received(0), "");
}

// Head sizes around the limit. The fixed part is the request line "GET / HTTP/1.1\r\n",
// the Host line, the line "X:<value>\r\n" and the closing blank line.
struct LimitCase {
  const char* name;
  int headSize;              // total bytes the head would take
  const char* preformatted;  // appended after the X line, counted in headSize
  int result;
  const char* error;  // the error event, or null
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class HttpRequestLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(HttpRequestLimit, SendsUpTo4094BytesAndNothingBeyond) {
  const LimitCase& c = GetParam();
  ScriptedServer server({kOk});
  const std::string address = server.Address();
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(address.c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  const std::string preformatted = c.preformatted != nullptr ? c.preformatted : "";
  // fixed counts every byte except the value: 16 for the request line, the Host line, 4 for "X:"
  // and its line end, the preformatted text, and 2 for the closing blank line. The value length
  // then makes the head exactly headSize.
  const int fixed = static_cast<int>(std::string("GET / HTTP/1.1\r\n").size() +
                                     ("Host:" + address + "\r\n").size() +
                                     std::string("X:\r\n").size() + preformatted.size() + 2);
  const std::string value(static_cast<std::size_t>(c.headSize - fixed), 'v');
  const char* names[] = {"X", nullptr};
  const char* values[] = {value.c_str(), nullptr};
  // Only SendRequest's events are checked, and of those only the level-1 errors.
  events.Clear();
  EXPECT_EQ(session.SendRequest("GET", "/", names, values,
                                c.preformatted != nullptr ? c.preformatted : nullptr),
            c.result);
  EXPECT_EQ(events.Errors(), c.error != nullptr ? Lines{c.error} : Lines{});
  session.Close(0);
  const std::string received = server.Received(0);
  if (c.result == HTTP_OK) {
    // The head that fits must arrive whole, exactly headSize bytes, with the X line and
    // preformatted text in place.
    EXPECT_EQ(received.size(), static_cast<std::size_t>(c.headSize));
    EXPECT_EQ(received, "GET / HTTP/1.1\r\nHost:" + address + "\r\nX:" + value + "\r\n" +
                            preformatted + "\r\n");
  } else {
    EXPECT_EQ(received, "") << "a head that does not fit is not sent at all";
  }
}

// At 4095 the X line ends at byte 4093, and the 2-byte closing line would reach 4095, so the error
// names EOH. At 4097 the X line itself would end at 4095, so it names X. With the 6-byte
// preformatted text at 4097, the X line ends at 4089 and the preformatted text at 4095, so it
// names the preformatted part.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpRequestLimit,
    testing::Values(
        LimitCase{"Exactly4094", 4094, nullptr, HTTP_OK, nullptr},
        LimitCase{"ClosingLineDoesNotFit", 4095, nullptr, HTTP_BAD_ARGUMENT,
                  "1 internal.httpbase.https.bufoverflow where=EOH"},
        LimitCase{"HeaderDoesNotFit", 4097, nullptr, HTTP_BAD_ARGUMENT,
                  "1 internal.httpbase.http.bufoverflow where=X"},
        LimitCase{"PreformattedExactly4094", 4094, "A: 1\r\n", HTTP_OK, nullptr},
        LimitCase{"PreformattedDoesNotFit", 4097, "A: 1\r\n", HTTP_BAD_ARGUMENT,
                  "1 internal.httpbase.http.bufoverflow where=pre-formatted"}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// A request SendRequest must refuse before sending anything. error is the single error event,
// naming where the head broke off.
struct RefusedCase {
  const char* name;
  std::string path;
  const char* headerName;
  const char* headerValue;
  std::string error;
  const char* version = nullptr;  // null: the session's default
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class HttpRequestRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(HttpRequestRefused, SendsNothing) {
  const RefusedCase& c = GetParam();
  ScriptedServer server({kOk});
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  if (c.version != nullptr) session.SetVersion(c.version);
  const char* names[] = {c.headerName, nullptr};
  const char* values[] = {c.headerValue, nullptr};
  // Each row returns HTTP_BAD_ARGUMENT with exactly one error event, and the server receives
  // nothing.
  EXPECT_EQ(session.SendRequest("GET", c.path.c_str(), names, values, nullptr), HTTP_BAD_ARGUMENT);
  EXPECT_EQ(events.Errors(), (Lines{c.error}));
  session.Close(0);
  EXPECT_EQ(server.Received(0), "");
}

// 4101 bytes of path, so the request line alone passes the 4094-byte head.
const std::string kLongPath = "/" + std::string(4100, 'p');

// For HostLineDoesNotFit the request line is 4 + 4073 + 11 = 4088 bytes, so "Host:" plus its line
// end pass 4094 whatever the address. A line break in a header value, the path or the version
// raises the same bufoverflow event. For the version, the event names the path.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpRequestRefused,
    testing::Values(
        RefusedCase{"PathTooLong", kLongPath, nullptr, nullptr,
                    "1 internal.httpbase.http.bufoverflow where=" + kLongPath},
        RefusedCase{"HostLineDoesNotFit", "/" + std::string(4072, 'p'), nullptr, nullptr,
                    "1 internal.httpbase.http.bufoverflow where=Host"},
        RefusedCase{"LineBreakInHeaderValue", "/", "X-Name", "a\r\nInjected: 1",
                    "1 internal.httpbase.http.bufoverflow where=X-Name"},
        RefusedCase{"LineBreakInPath", "/a\r\nInjected: 1", nullptr, nullptr,
                    "1 internal.httpbase.http.bufoverflow where=/a\r\nInjected: 1"},
        RefusedCase{"CarriageReturnInVersion", "/v", nullptr, nullptr,
                    "1 internal.httpbase.http.bufoverflow where=/v", "HTTP/1.1\rX: 1"},
        RefusedCase{"LineFeedInVersion", "/v", nullptr, nullptr,
                    "1 internal.httpbase.http.bufoverflow where=/v", "HTTP/1.1\nX: 1"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Starts `session` against `server`, runs `send`, reads the answer (a 200) and closes:
// the sends of this thread that `recorder` saw.
template <typename Send>
std::vector<test_support::RecordedSend> RecordSends(const test_support::SocketRecorder& recorder,
                                                    const ScriptedServer& server,
                                                    CHTTPSession& session, Send send) {
  // The session starts in here, after the caller has created the recorder, so the recorder sees
  // every send of the exchange.
  EXPECT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  send();
  int status = 0;
  EXPECT_EQ(session.ReadResponse(&status, 30), HTTP_OK);
  EXPECT_EQ(status, 200);
  session.Close(0);
  return recorder.Sends();
}

// One request, and whether its head must be flagged to wait for the next send (heldForNext).
struct HeldHeadCase {
  const char* name;
  const char* contentLength;  // null: no such header
  std::string body;
  bool headHeld;  // the head waits for the body's first send
};

void PrintTo(const HeldHeadCase& c, std::ostream* out) { *out << c.name; }

class HttpRequestHeldHead : public testing::TestWithParam<HeldHeadCase> {};

// A head that announces a body leaves with it; any other goes at once, for nothing would
// follow to push it out.
TEST_P(HttpRequestHeldHead, WaitsForTheBodyOnlyWhenOneIsAnnounced) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "Winsock has no MSG_MORE: every send leaves at once";
  }
  const HeldHeadCase& c = GetParam();
  // This thread's sends only; the scripted server's own pass unrecorded.
  test_support::SocketRecorder recorder(test_support::Peer::Real);
  ScriptedServer server({kOk});
  CHTTPSession session;
  // Without a length, names[1] is null, which ends the list after Content-Type.
  const char* names[] = {"Content-Type", c.contentLength != nullptr ? "content-length" : nullptr,
                         nullptr};
  const char* values[] = {"text/xml", c.contentLength, nullptr};
  // An ASSERT inside the lambda returns only from the lambda, so RecordSends still reads the
  // answer and closes the session.
  const std::vector<test_support::RecordedSend> sends = RecordSends(recorder, server, session, [&] {
    ASSERT_EQ(session.SendRequest("POST", "/p", names, values, nullptr), HTTP_OK);
    if (!c.body.empty()) {
      ASSERT_EQ(session.Write(c.body.data(), static_cast<int>(c.body.size()), nullptr), HTTP_OK);
    }
  });
  // Without a body, SendRequest makes the only send; with one, Write makes the second.
  ASSERT_EQ(sends.size(), c.body.empty() ? 1u : 2u);
  EXPECT_EQ(sends[0].heldForNext, c.headHeld);
  if (!c.body.empty()) {
    // The body's send ends the request, so it is never held.
    EXPECT_FALSE(sends[1].heldForNext);
  }
  const std::string length =
      c.contentLength != nullptr ? std::string("content-length:") + c.contentLength + "\r\n" : "";
  EXPECT_EQ(server.Received(0),
            "POST /p HTTP/1.1\r\nHost:" + server.Address() + "\r\nContent-Type:text/xml\r\n" +
                length + "\r\n" + c.body);
}

// The head is held only when the length reads as a nonzero number: "5" and "05" hold it. "0",
// "00", a missing header and "x1" let it go at once. The lower-case name shows the header is
// recognised in any case.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpRequestHeldHead,
    testing::Values(HeldHeadCase{"BodyAnnounced", "5", "hello", true},
                    HeldHeadCase{"LengthWithLeadingZero", "05", "hello", true},
                    HeldHeadCase{"LengthZero", "0", "", false},
                    HeldHeadCase{"LengthZeros", "00", "", false},
                    HeldHeadCase{"NoLength", nullptr, "", false},
                    HeldHeadCase{"LengthNotANumber", "x1", "", false}),
    [](const testing::TestParamInfo<HeldHeadCase>& info) { return std::string(info.param.name); });

// The body size of one request, and how many sends this thread makes for head and body together.
struct WithBodyCase {
  const char* name;
  std::size_t bodySize;
  std::size_t sends;  // of this thread
};

void PrintTo(const WithBodyCase& c, std::ostream* out) { *out << c.name; }

class HttpRequestWithBody : public testing::TestWithParam<WithBodyCase> {};

// The head and a body that fits beside it leave in one send; a longer body follows the
// held head as SendRequest and Write send them. The bytes are the same either way.
TEST_P(HttpRequestWithBody, SendsTheBytesOfRequestAndWrite) {
  const WithBodyCase& c = GetParam();
  test_support::SocketRecorder recorder(test_support::Peer::Real);
  ScriptedServer server({kOk});
  CHTTPSession session;
  std::string body(c.bodySize, 'b');
  body.back() = 'e';
  const std::string length = std::to_string(body.size());
  const char* names[] = {"Content-Length", nullptr};
  const char* values[] = {length.c_str(), nullptr};
  const std::vector<test_support::RecordedSend> sends = RecordSends(recorder, server, session, [&] {
    // -1 is a sentinel, so the check below sees the value SendRequestWithBody stores.
    int writeResult = -1;
    ASSERT_EQ(session.SendRequestWithBody("POST", "/p", names, values, body, writeResult), HTTP_OK);
    EXPECT_EQ(writeResult, HTTP_OK);
  });
  ASSERT_EQ(sends.size(), c.sends);
  // A head sent apart waits for its body, where the system can hold a send back (Winsock
  // cannot).
  EXPECT_EQ(sends[0].heldForNext, c.sends > 1 && !test_support::RunsOnWindows());
  EXPECT_EQ(server.Received(0), "POST /p HTTP/1.1\r\nHost:" + server.Address() +
                                    "\r\nContent-Length:" + length + "\r\n\r\n" + body);
}

// A body of exactly kBodyWithHeadSize bytes still goes out with the head in one send. A body of
// kRequestHeadSize + kBodyWithHeadSize bytes takes two.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpRequestWithBody,
    testing::Values(WithBodyCase{"Short", 5, 1},
                    WithBodyCase{"AtTheSizeSentWithTheHead", CHTTPSession::kBodyWithHeadSize, 1},
                    WithBodyCase{"LongerThanHeadAndBodyBuffer",
                                 CHTTPSession::kRequestHeadSize + CHTTPSession::kBodyWithHeadSize,
                                 2}),
    [](const testing::TestParamInfo<WithBodyCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace gw::http
