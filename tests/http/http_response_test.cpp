// Reading status lines and header lines: the parsing table, the header limits, interim
// answers, header lookup and the body left for Read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "event_recorder.h"
#include "http/http_session.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/scripted_server.h"

namespace gw::http {

namespace {

using test_support::AnswerWhen;
using test_support::ConnectionScript;
using test_support::Ending;
using test_support::ScriptedServer;
using Lines = std::vector<std::string>;

// All pieces go out at once and the server then closes, which is what ends RestOfStream's loop.
ConnectionScript Answer(std::vector<std::string> pieces) {
  return {.answer = std::move(pieces), .when = AnswerWhen::AtOnce, .ending = Ending::Close};
}

// The stored headers as "name=value", in order.
Lines StoredHeaders(CHTTPSession& session) {
  Lines headers;
  int index = 0;
  const char* name = nullptr;
  const char* value = nullptr;
  // NextHeader returns 1 while it hands out a header and advances index itself.
  while (session.NextHeader(&index, &name, &value, nullptr) == 1) {
    headers.push_back(std::string(name) + "=" + value);
  }
  return headers;
}

// Everything Read hands out until the connection closes.
std::string RestOfStream(CHTTPSession& session) {
  std::string rest;
  char buffer[7];  // small, so the body is handed out over several calls
  int received = 0;
  // Timeout -1. The loop stops on the first result other than HTTP_OK, such as the server's close
  // after the answer.
  while (session.Read(buffer, sizeof buffer, &received, -1) == HTTP_OK) {
    rest.append(buffer, static_cast<std::size_t>(received));
  }
  return rest;
}

std::string ManyHeaders(int count) {
  std::string lines;
  // Header i is written "Hi: i", which ManyStored expects back as "Hi=i".
  for (int i = 1; i <= count; ++i) lines += "H" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
  return lines;
}

Lines ManyStored(int count) {
  Lines headers;
  for (int i = 1; i <= count; ++i) headers.push_back("H" + std::to_string(i) + "=" + std::to_string(i));
  return headers;
}

// One answer and everything ReadResponse leaves behind: result, status, version, reason, stored
// headers, error events, and the bytes Read hands out after the head.
struct ResponseCase {
  const char* name;
  std::vector<std::string> answer;
  int result;
  int status;
  const char* responseVersion;
  const char* reasonPhrase;
  Lines headers;
  Lines errors;
  std::string rest;  // what Read hands out afterwards
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const ResponseCase& c, std::ostream* out) { *out << c.name; }

class HttpResponseParse : public testing::TestWithParam<ResponseCase> {};

TEST_P(HttpResponseParse, ResultFieldsEventsAndRest) {
  const ResponseCase& c = GetParam();
  ScriptedServer server({Answer(c.answer)});
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  events.Clear();
  // -1 shows that ReadResponse sets status in every row, to 0 when no status line came.
  int status = -1;
  EXPECT_EQ(session.ReadResponse(&status, 30), c.result);
  EXPECT_EQ(status, c.status);
  EXPECT_STREQ(session.GetResponseVersion(), c.responseVersion);
  EXPECT_STREQ(session.GetReasonPhrase(), c.reasonPhrase);
  EXPECT_EQ(StoredHeaders(session), c.headers);
  EXPECT_EQ(events.Errors(), c.errors);
  EXPECT_EQ(events.Lines().front(), "0 internal.httpbase.http.response");
  EXPECT_EQ(RestOfStream(session), c.rest);
}

const std::string kLongValue(4087, 'a');  // "X-Long:" and these make 4094 bytes

// Codes from 100 to 600 are accepted; others are malformed. A malformed status line leaves the
// reason empty and stops reading, so its blank line "\r\n" remains for Read. A code too large for
// int is kept as 2147483647. The reason is trimmed and cut to 31 characters, and the version is
// cut to 15. A header without a colon stops reading right after that line. Names and values are
// trimmed but inner spaces are kept. The 31st header is dropped with one event. At the 4094-byte
// line limit, the next byte 'Z' is lost and "Next: 1" is read as its own line.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpResponseParse,
    testing::Values(
        ResponseCase{"Plain", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-A:b\r\n\r\nhello"},
                     HTTP_OK, 200, "HTTP/1.1", "OK", {"Content-Length=5", "X-A=b"}, {}, "hello"},
        ResponseCase{"HeadInPiecesBodyAfter",
                     {"HTTP/1.1 20", "1 Created\r", "\nA: 1\r\n", "\r", "\nbody", "-more"},
                     HTTP_OK, 201, "HTTP/1.1", "Created", {"A=1"}, {}, "body-more"},
        ResponseCase{"BareLineFeeds", {"HTTP/1.0 202 Accepted\nA: 1\n\nrest"}, HTTP_OK, 202,
                     "HTTP/1.0", "Accepted", {"A=1"}, {}, "rest"},
        ResponseCase{"Status100", {"HTTP/1.1 100 Continue\r\n\r\n"}, HTTP_OK, 100, "HTTP/1.1",
                     "Continue", {}, {}, ""},
        ResponseCase{"Status600", {"HTTP/1.1 600 Odd\r\n\r\n"}, HTTP_OK, 600, "HTTP/1.1", "Odd",
                     {}, {}, ""},
        ResponseCase{"Status99", {"HTTP/1.1 99 Low\r\n\r\n"}, HTTP_MALFORMED, 99, "HTTP/1.1", "",
                     {}, {"1 internal.httpbase.http.badstatus status=99"}, "\r\n"},
        ResponseCase{"Status601", {"HTTP/1.1 601 High\r\n\r\n"}, HTTP_MALFORMED, 601, "HTTP/1.1",
                     "", {}, {"1 internal.httpbase.http.badstatus status=601"}, "\r\n"},
        ResponseCase{"LettersAfterDigits", {"HTTP/1.1 200x OK\r\n\r\n"}, HTTP_MALFORMED, 200,
                     "HTTP/1.1", "", {}, {"1 internal.httpbase.http.badstatus status=200x"},
                     "\r\n"},
        ResponseCase{"NoStatusCode", {"HTTP/1.1\r\n\r\n"}, HTTP_MALFORMED, 0, "HTTP/1.1", "", {},
                     {"1 internal.httpbase.http.badstatus status="}, "\r\n"},
        ResponseCase{"AbsurdStatusCode", {"HTTP/1.1 99999999999999999999 X\r\n\r\n"},
                     HTTP_MALFORMED, 2147483647, "HTTP/1.1", "", {},
                     {"1 internal.httpbase.http.badstatus status=99999999999999999999"}, "\r\n"},
        ResponseCase{"NoReasonPhrase", {"HTTP/1.1 204\r\n\r\n"}, HTTP_OK, 204, "HTTP/1.1", "",
                     {}, {}, ""},
        ResponseCase{"ReasonTrimmedAndCut",
                     {"  HTTP/1.1   404   Not  Found, and a long explanation too  \r\n\r\n"},
                     HTTP_OK, 404, "HTTP/1.1", "Not  Found, and a long explanat", {}, {}, ""},
        ResponseCase{"VersionCutAt15", {"HTTP/1.1-with-more 200 OK\r\n\r\n"}, HTTP_OK, 200,
                     "HTTP/1.1-with-m", "OK", {}, {}, ""},
        ResponseCase{"HeaderWithoutColon", {"HTTP/1.1 200 OK\r\nBogus line\r\nA: 1\r\n\r\n"},
                     HTTP_MALFORMED, 200, "HTTP/1.1", "OK", {},
                     {"1 internal.httpbase.http.nocolon header=Bogus line"}, "A: 1\r\n\r\n"},
        ResponseCase{"EmptyHeaderName", {"HTTP/1.1 200 OK\r\n : v\r\n\r\n"}, HTTP_MALFORMED, 200,
                     "HTTP/1.1", "OK", {}, {"1 internal.httpbase.http.emptyheader"}, "\r\n"},
        ResponseCase{"EmptyValueAndTrimmedName",
                     {"HTTP/1.1 200 OK\r\nEmpty:\r\nName \t:  \tv  x \r\n\r\n"}, HTTP_OK, 200,
                     "HTTP/1.1", "OK", {"Empty=", "Name=v  x"}, {}, ""},
        ResponseCase{"RepeatedHeadersKept", {"HTTP/1.1 200 OK\r\nA: 1\r\na: 2\r\n\r\n"}, HTTP_OK,
                     200, "HTTP/1.1", "OK", {"A=1", "a=2"}, {}, ""},
        ResponseCase{"ThirtyFirstHeaderDropped",
                     {"HTTP/1.1 200 OK\r\n" + ManyHeaders(31) + "\r\nbody"}, HTTP_OK, 200,
                     "HTTP/1.1", "OK", ManyStored(30), {"1 internal.httpbase.http.headbuffull"},
                     "body"},
        ResponseCase{"StorageFullDropsButReadsOn",
                     {"HTTP/1.1 200 OK\r\nA: " + std::string(4000, 'a') + "\r\nB: " +
                      std::string(4000, 'b') + "\r\nC: " + std::string(200, 'c') + "\r\nD: d\r\n\r\n"},
                     HTTP_OK, 200, "HTTP/1.1", "OK",
                     {"A=" + std::string(4000, 'a'), "B=" + std::string(4000, 'b'), "D=d"},
                     {"1 internal.httpbase.http.headbuffull"}, ""},
        // A and B take 4003 bytes each: C fills the rest up to 8191 bytes, or to exactly
        // 8192, which no longer stays below the storage's end.
        ResponseCase{"StorageOneByteShortOfFullStores",
                     {"HTTP/1.1 200 OK\r\nA: " + std::string(4000, 'a') + "\r\nB: " +
                      std::string(4000, 'b') + "\r\nC: " + std::string(182, 'c') + "\r\n\r\n"},
                     HTTP_OK, 200, "HTTP/1.1", "OK",
                     {"A=" + std::string(4000, 'a'), "B=" + std::string(4000, 'b'),
                      "C=" + std::string(182, 'c')},
                     {}, ""},
        ResponseCase{"StorageExactlyFullDrops",
                     {"HTTP/1.1 200 OK\r\nA: " + std::string(4000, 'a') + "\r\nB: " +
                      std::string(4000, 'b') + "\r\nC: " + std::string(183, 'c') + "\r\n\r\n"},
                     HTTP_OK, 200, "HTTP/1.1", "OK",
                     {"A=" + std::string(4000, 'a'), "B=" + std::string(4000, 'b')},
                     {"1 internal.httpbase.http.headbuffull"}, ""},
        ResponseCase{"LongLineCutAt4094",
                     {"HTTP/1.1 200 OK\r\nX-Long:" + kLongValue + "ZNext: 1\r\n\r\n"}, HTTP_OK, 200,
                     "HTTP/1.1", "OK", {"X-Long=" + kLongValue, "Next=1"}, {}, ""},
        ResponseCase{"ClosedBeforeStatus", {}, HTTP_CLOSED, 0, "", "", {},
                     {"1 internal.httpbase.http.responsefailed sessionrc=4"}, ""},
        ResponseCase{"TruncatedHead", {"HTTP/1.1 200 OK\r\nContent-Len"}, HTTP_CLOSED, 200,
                     "HTTP/1.1", "OK", {}, {"1 internal.httpbase.http.responseheader sessionrc=4"},
                     ""}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

// The finished event follows the response event and carries the code and reason phrase.
TEST(HttpResponse, FinishedEventCarriesStatusAndReason) {
  ScriptedServer server({Answer({"HTTP/1.1 401 Unauthorized\r\nA: 1\r\n\r\n"})});
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  events.Clear();
  int status = 0;
  EXPECT_EQ(session.ReadResponse(&status, 30), HTTP_OK);
  EXPECT_EQ(events.Lines(),
            (Lines{"0 internal.httpbase.http.response",
                   "0 internal.httpbase.http.responsefinished status=401 desc=Unauthorized"}));
}

// The finished event is raised even after a malformed header line, with the status line's values.
TEST(HttpResponse, FinishedEventFollowsAFailedHead) {
  ScriptedServer server({Answer({"HTTP/1.1 200 OK\r\nno colon\r\n"})});
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  events.Clear();
  int status = 0;
  EXPECT_EQ(session.ReadResponse(&status, 30), HTTP_MALFORMED);
  EXPECT_EQ(events.Lines(),
            (Lines{"0 internal.httpbase.http.response",
                   "1 internal.httpbase.http.nocolon header=no colon",
                   "0 internal.httpbase.http.responsefinished status=200 desc=OK"}));
}

// With timeout 0 and nothing sent, ReadResponse returns HTTP_NO_DATA, sets status to 0 and reports
// sessionrc=1.
TEST(HttpResponse, NothingArrivingInTimeIsResultOne) {
  ScriptedServer server({{.answer = {}, .when = AnswerWhen::AtOnce, .ending = Ending::Hold}});
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  events.Clear();
  int status = -1;
  EXPECT_EQ(session.ReadResponse(&status, 0), HTTP_NO_DATA);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(events.Errors(), (Lines{"1 internal.httpbase.http.responsefailed sessionrc=1"}));
}

// The 100 answer is returned by itself; the final answer on the same connection needs a second
// ReadResponse.
TEST(HttpResponse, InterimAnswerThenFinalOnOneConnection) {
  ScriptedServer server({Answer({"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"
                                 "Content-Length: 2\r\n\r\nhi"})});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  int status = 0;
  ASSERT_EQ(session.ReadResponse(&status, 30), HTTP_OK);
  EXPECT_EQ(status, 100);
  // The interim answer has no headers, so the final answer's header is not visible yet.
  EXPECT_EQ(session.GetHeader("Content-Length"), nullptr);
  ASSERT_EQ(session.ReadResponse(&status, 30), HTTP_OK);
  EXPECT_EQ(status, 200);
  EXPECT_STREQ(session.GetHeader("content-length"), "2");
  char body[8] = {};
  int received = 0;
  // The body came in the same send as the head, so Read with timeout 0 hands it out.
  EXPECT_EQ(session.Read(body, sizeof body, &received, 0), HTTP_OK);
  EXPECT_EQ(std::string(body, static_cast<std::size_t>(received)), "hi");
}

// A head (status line, header lines, blank line) may take 65536 bytes; one byte more is a
// malformed answer with one trace line naming the limit.
TEST(HttpResponse, HeadIsBoundedAt64KiB) {
  test_support::FakeMachine machine;
  // extra 0 makes the head exactly 65536 bytes; extra 1 makes it one byte more.
  for (const std::size_t extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    test_support::CapturedTrace trace(machine.Path("trace" + std::to_string(extra) + ".log"));
    std::string head = "HTTP/1.1 200 OK\r\n";  // 17 bytes
    // Each X-F line is 4 + 994 + 2 = 1000 bytes, so the head reaches 17 + 65000 = 65017. The X-G
    // line and the blank line add 4 + 511 + 2 + 2 = 519, giving 65536.
    for (int i = 0; i < 65; ++i) head += "X-F:" + std::string(994, 'a') + "\r\n";
    head += "X-G:" + std::string(511 + extra, 'b') + "\r\n\r\n";
    ASSERT_EQ(head.size(), 65536 + extra);
    ScriptedServer server({Answer({head + "after"})});
    CHTTPSession session;
    ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr),
              HTTP_OK);
    int status = 0;
    EXPECT_EQ(session.ReadResponse(&status, 30), extra == 0 ? HTTP_OK : HTTP_MALFORMED);
    EXPECT_EQ(trace.Lines(),
              extra == 0 ? Lines{}
                         : Lines{"CHTTPSession::ReadHeaders() Answer head longer than 65536 bytes"});
  }
}

// The head is parsed without taking a byte of the body from the connection, so whoever
// gets the connection next reads the whole body: straight from the socket, or through
// another session that takes the socket over.
TEST(HttpResponse, BodyStaysOnTheConnectionForWhoeverTakesItOver) {
  // 6 + 3000 + 4 = 3010 bytes, the value sent as Content-Length.
  const std::string body = "body: " + std::string(3000, 'b') + " end";
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body;
  // Two identical answers, one per connection, for the two ways of taking the body over.
  ScriptedServer server({Answer({answer}), Answer({answer})});

  CHTTPSession direct;
  ASSERT_EQ(direct.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  int status = 0;
  ASSERT_EQ(direct.ReadResponse(&status, 30), HTTP_OK);
  std::string fromSocket;
  char chunk[512];
  // ReceiveSome reads the raw socket beneath the session. A count of 0 or less, at the server's
  // close, ends the loop.
  for (long count; (count = platform::ReceiveSome(direct.GetSocket(), chunk, sizeof chunk)) > 0;) {
    fromSocket.append(chunk, static_cast<std::size_t>(count));
  }
  EXPECT_EQ(fromSocket, body);

  CHTTPSession first;
  ASSERT_EQ(first.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  ASSERT_EQ(first.ReadResponse(&status, 30), HTTP_OK);
  CHTTPSession second;
  // second takes the socket over, and first is set to kNoSocket so it holds no socket from then
  // on.
  second.SetSocket(first.GetSocket());
  first.SetSocket(platform::kNoSocket);
  // second never read a head, yet Read hands out the whole body, so nothing of it stayed buffered
  // in first.
  EXPECT_EQ(RestOfStream(second), body);
}

TEST(HttpResponse, LookupsIgnoreCaseAndFilter) {
  ScriptedServer server({Answer({"HTTP/1.1 200 OK\r\nSet-Cookie: a\r\nX: 1\r\nset-cookie: b\r\n\r\n"})});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  int status = 0;
  ASSERT_EQ(session.ReadResponse(&status, 30), HTTP_OK);
  // GetHeader ignores case and returns the first match, "a", not the later "b".
  EXPECT_STREQ(session.GetHeader("SET-COOKIE"), "a");
  EXPECT_EQ(session.GetHeader("Missing"), nullptr);

  Lines cookies;
  int index = 0;
  const char* name = nullptr;
  const char* value = nullptr;
  while (session.NextHeader(&index, &name, &value, "Set-Cookie") == 1) cookies.push_back(value);
  EXPECT_EQ(cookies, (Lines{"a", "b"}));
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(value, nullptr);

  // A negative index returns 0 and also sets name and value to null.
  index = -1;
  name = value = "untouched";
  EXPECT_EQ(session.NextHeader(&index, &name, &value, nullptr), 0);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(value, nullptr);
  // Indexes count from 0 over all stored headers, so 1 is X, and the call leaves index one past
  // it.
  index = 1;
  ASSERT_EQ(session.NextHeader(&index, &name, &value, nullptr), 1);
  EXPECT_STREQ(name, "X");
  EXPECT_EQ(index, 2);

  // A new request forgets the headers of the last answer.
  ASSERT_EQ(session.SendRequest("GET", "/", nullptr, nullptr, nullptr), HTTP_OK);
  EXPECT_EQ(session.GetHeader("X"), nullptr);
}

// The header lines of a 407 answer, and the realm GetProxyRealm must report after it is read.
struct RealmCase {
  const char* name;
  const char* headerLines;
  const char* realm;  // null: no realm
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const RealmCase& c, std::ostream* out) { *out << c.name; }

class HttpProxyRealm : public testing::TestWithParam<RealmCase> {};

TEST_P(HttpProxyRealm, FindsTheBasicRealm) {
  const RealmCase& c = GetParam();
  ScriptedServer server({Answer({std::string("HTTP/1.1 407 Proxy Authentication Required\r\n") +
                                 c.headerLines + "\r\n"})});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  int status = 0;
  // The 407 answer reads as HTTP_OK; GetProxyRealm then works on the answer just read.
  ASSERT_EQ(session.ReadResponse(&status, 30), HTTP_OK);
  const char* realm = session.GetProxyRealm();
  if (c.realm == nullptr) {
    EXPECT_EQ(realm, nullptr);
  } else {
    ASSERT_NE(realm, nullptr);
    EXPECT_STREQ(realm, c.realm);
  }
}

// The Basic scheme and the word realm match in any case, with spaces allowed around '='. The value
// may be quoted, unquoted or missing its closing quote, and may follow other parameters. Another
// scheme, a word that only begins with Basic, a missing '=', or no realm at all gives null.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpProxyRealm,
    testing::Values(
        RealmCase{"Quoted", "Proxy-Authenticate: Basic realm=\"Corp Proxy\"\r\n", "Corp Proxy"},
        RealmCase{"AnyCaseAndSpaces", "proxy-authenticate: bASIC REALM = \"x y\"\r\n", "x y"},
        RealmCase{"Unquoted", "Proxy-Authenticate: Basic realm=plain\r\n", "plain"},
        RealmCase{"Unterminated", "Proxy-Authenticate: Basic realm=\"open\r\n", "open"},
        RealmCase{"AfterOtherParameters",
                  "Proxy-Authenticate: Basic charset=\"UTF-8\", realm=\"r\"\r\n", "r"},
        RealmCase{"NotBasic", "Proxy-Authenticate: Digest realm=\"x\"\r\n", nullptr},
        RealmCase{"BasicPrefixIsNotBasic", "Proxy-Authenticate: Basically realm=\"x\"\r\n",
                  nullptr},
        RealmCase{"NoEqualsSign", "Proxy-Authenticate: Basic realm \"x\"\r\n", nullptr},
        RealmCase{"NoRealm", "Proxy-Authenticate: Basic\r\n", nullptr},
        RealmCase{"NoChallenge", "Via: proxy\r\n", nullptr}),
    [](const testing::TestParamInfo<RealmCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace gw::http
