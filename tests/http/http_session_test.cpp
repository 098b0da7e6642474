// Opening and closing connections, the raw read and write primitives and the events they
// raise, against a scripted loopback server and through injected system-call faults.
#include "http/http_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "event_recorder.h"
#include "platform/socket.h"
#include "support/scripted_server.h"
#include "support/socket_recorder.h"
#include "support/system_call_faults.h"
#include "support/this_system.h"

namespace gw::http {

namespace {

using test_support::AnswerWhen;
using test_support::ConnectionScript;
using test_support::Ending;
using test_support::FaultyCall;
using test_support::ScriptedServer;
using test_support::SocketErrorOf;
using test_support::SystemCallFaults;
using Lines = std::vector<std::string>;

// A port of 127.0.0.1 on which nothing listens.
unsigned short ClosedPort() {
  unsigned short port = 0;
  const platform::SocketHandle listener = platform::ListenOnLoopback(port);
  platform::CloseSocketHandle(listener);
  return port;
}

ConnectionScript Silent() { return {.answer = {}, .when = AnswerWhen::AtOnce, .ending = Ending::Hold}; }

TEST(HttpSession, StartRaisesEventsInOrderAndConnects) {
  ScriptedServer server({Silent()});
  CHTTPSession session;
  EventRecorder events(session);
  const std::string address = server.Address();
  // The server only accepts and holds, so connecting is all that is tested. Proxy and proxy user
  // are null, and they show up as empty values after "proxy=" and "proxyuser=" in the startsession
  // event. The lines start with 0 because none of them is an error: the error events recorded
  // elsewhere start with 1.
  ASSERT_EQ(session.StartSession(address.c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  EXPECT_TRUE(session.IsConnected());
  EXPECT_NE(session.GetSocket(), platform::kNoSocket);
  EXPECT_EQ(events.Lines(),
            (Lines{"0 CHTTPSession::StartSession calling StartSessionEx",
                   "0 Top of CHTTPSession::StartSessionEx",
                   "0 internal.httpbase.http.startsession host=" + address + " proxy= proxyuser=",
                   "0 internal.httpbase.http.connectaddr addr=127.0.0.1"}));
  // Head and body go out in two sends: neither may wait for a delayed acknowledgement.
  EXPECT_TRUE(test_support::NoDelayIsSet(session.GetSocket()));
  // Received(0) refers to the first connection the server accepted. It stays empty because the
  // session wrote nothing before closing.
  session.Close(0);
  EXPECT_FALSE(session.IsConnected());
  EXPECT_EQ(server.Received(0), "");
}

// Describes one refused start. The first four string fields go unchanged to StartSessionEx, result
// is the return code it must give, and lastEvent is the event line it must record last.
struct StartFailure {
  const char* name;
  std::string host;
  const char* ipAddressToUse;
  const char* proxy;
  const char* proxyUser;
  const char* proxyPassword;
  int result;
  std::string lastEvent;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const StartFailure& c, std::ostream* out) { *out << c.name; }

class HttpSessionStartFailure : public testing::TestWithParam<StartFailure> {};

// Every name lookup fails, so no case depends on the machine's resolver.
constexpr test_support::Fault kNoSuchName{.nth = 1, .fromThenOn = true};

// Name lookup fails in every case, so each refusal must come from argument checks or from the
// failed lookup itself. In every case exactly one error event must appear, and it must be the last
// one recorded.
TEST_P(HttpSessionStartFailure, RefusesWithResultAndEvent) {
  const StartFailure& c = GetParam();
  SystemCallFaults noLookup(FaultyCall::NameLookup, kNoSuchName);
  CHTTPSession session;
  EventRecorder events(session);
  EXPECT_EQ(session.StartSessionEx(c.host.c_str(), c.ipAddressToUse, 30, c.proxy, c.proxyUser,
                                   c.proxyPassword),
            c.result);
  EXPECT_FALSE(session.IsConnected());
  ASSERT_FALSE(events.Lines().empty());
  EXPECT_EQ(events.Lines().back(), c.lastEvent);
  EXPECT_EQ(events.Errors().size(), 1u) << "exactly one error event";
}

// This is defined before the table, so in this translation unit it is constructed before the
// instantiation below copies its c_str() pointer into a case. The string lives for the whole
// program, so that pointer stays valid.
const std::string kCredentials46 = std::string(23, 'u');  // with ':' and 22 bytes: 46

INSTANTIATE_TEST_SUITE_P(
    Table, HttpSessionStartFailure,
    testing::Values(
        StartFailure{"EmptyHost", "", nullptr, nullptr, nullptr, nullptr, HTTP_BAD_ARGUMENT,
                     "1 internal.httpbase.http.emptyhost connectTo=:80"},
        StartFailure{"BlankHost", " \t ", nullptr, nullptr, nullptr, nullptr, HTTP_BAD_ARGUMENT,
                     "1 internal.httpbase.http.emptyhost connectTo=:80"},
        StartFailure{"HostStartsWithColon", ":8080", nullptr, nullptr, nullptr, nullptr,
                     HTTP_BAD_ARGUMENT, "1 internal.httpbase.http.emptyhost connectTo=:8080"},
        StartFailure{"PortTooLarge", "core.example.test:65536", nullptr, nullptr, nullptr,
                     nullptr, HTTP_BAD_ARGUMENT,
                     "1 internal.httpbase.http.emptyhost connectTo=core.example.test:65536"},
        StartFailure{"HostTooLong", std::string(252, 'h'), nullptr, nullptr, nullptr, nullptr,
                     HTTP_BAD_ARGUMENT,
                     "1 internal.httpbase.http.emptyhost connectTo=" + std::string(252, 'h')},
        StartFailure{"ProxyWithoutPort", "core.example.test", nullptr, "  proxy ", nullptr,
                     nullptr, HTTP_BAD_ARGUMENT, "1 internal.httpbase.http.proxyport proxy=proxy"},
        StartFailure{"ProxyWithoutName", "core.example.test", nullptr, ":3128", nullptr, nullptr,
                     HTTP_BAD_ARGUMENT, "1 internal.httpbase.http.emptyhost connectTo=:3128"},
        StartFailure{"ProxyCredentials46Bytes", "core.example.test", nullptr, " proxy:3128",
                     kCredentials46.c_str(), "pppppppppppppppppppppp", HTTP_BAD_ARGUMENT,
                     "1 internal.httpbase.http.proxyauthbuf proxy=proxy:3128"},
        StartFailure{"NameNotResolved", "core.example.test:80", nullptr, nullptr, nullptr, nullptr,
                     HTTP_NOT_RESOLVED,
                     "1 internal.httpbase.http.noresolution connectTo=core.example.test "
                     "addr=255.255.255.255"},
        StartFailure{"ZeroAddressIsLookedUp", "0.0.0.0:80", nullptr, nullptr, nullptr, nullptr,
                     HTTP_NOT_RESOLVED,
                     "1 internal.httpbase.http.noresolution connectTo=0.0.0.0 addr=0.0.0.0"},
        StartFailure{"BroadcastAddressIsLookedUp", "255.255.255.255:80", nullptr, nullptr, nullptr,
                     nullptr, HTTP_NOT_RESOLVED,
                     "1 internal.httpbase.http.noresolution connectTo=255.255.255.255 "
                     "addr=255.255.255.255"},
        StartFailure{"UnusableIpAddressToUse", "core.example.test:80", "not-an-address", nullptr,
                     nullptr, nullptr, HTTP_BAD_ADDRESS,
                     "1 internal.httpbase.https.emptyhost ipAddressToUse=not-an-address"},
        StartFailure{"ZeroIpAddressToUse", "core.example.test:80", "0.0.0.0", nullptr, nullptr,
                     nullptr, HTTP_BAD_ADDRESS,
                     "1 internal.httpbase.https.emptyhost ipAddressToUse=0.0.0.0"}),
    [](const testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.name); });

// ClosedPort leaves nothing listening, so the connect is refused. The event reports the number
// SocketErrorOf gives for ECONNREFUSED, followed by the numeric address.
TEST(HttpSession, ConnectRefusedReportsErrnoAndAddress) {
  CHTTPSession session;
  EventRecorder events(session);
  const std::string host = "127.0.0.1:" + std::to_string(ClosedPort());
  EXPECT_EQ(session.StartSession(host.c_str(), 30, nullptr, nullptr, nullptr), HTTP_SOCKET_ERROR);
  EXPECT_FALSE(session.IsConnected());
  EXPECT_EQ(events.Errors(),
            (Lines{"1 internal.httpbase.http.connectfailed errno=" +
                   std::to_string(SocketErrorOf(ECONNREFUSED)) + " addr=127.0.0.1"}));
}

// Only the first socket open fails, with EMFILE. A numeric host means no lookup is involved, so
// the single error event is sockcreateerr and carries no address.
TEST(HttpSession, SocketCreationFailureReportsErrno) {
  SystemCallFaults noSockets(FaultyCall::SocketOpen, {.nth = 1, .error = EMFILE});
  CHTTPSession session;
  EventRecorder events(session);
  EXPECT_EQ(session.StartSession("127.0.0.1:80", 30, nullptr, nullptr, nullptr), HTTP_SOCKET_ERROR);
  EXPECT_FALSE(session.IsConnected());
  EXPECT_EQ(events.Errors(),
            (Lines{"1 internal.httpbase.http.sockcreateerr errno=" +
                   std::to_string(SocketErrorOf(EMFILE))}));
}

// Every lookup fails, yet the session connects. The address comes from ipAddressToUse, and the
// port still comes from the host string.
TEST(HttpSession, IpAddressToUseReplacesAnUnresolvedName) {
  SystemCallFaults noLookup(FaultyCall::NameLookup, kNoSuchName);
  ScriptedServer server({Silent()});
  CHTTPSession session;
  const std::string host = "core.example.test:" + std::to_string(server.Port());
  EXPECT_EQ(session.StartSessionEx(host.c_str(), "127.0.0.1", 30, nullptr, nullptr, nullptr),
            HTTP_OK);
  EXPECT_TRUE(session.IsConnected());
}

// With a pretended peer, nothing has to listen on port 80. The host's surrounding spaces are
// trimmed, no port gives 80, and the Host line then carries the name alone, with no space after
// the colon. The request may leave in several sends, so they are joined before the comparison.
TEST(HttpSession, HostWithoutPortConnectsToPort80AndOmitsItInTheHostLine) {
  test_support::SocketRecorder recorder(test_support::Peer::Pretended);
  CHTTPSession session;
  ASSERT_EQ(session.StartSessionEx("  core.example.test  ", "127.0.0.1", 30, nullptr, nullptr,
                                   nullptr),
            HTTP_OK);
  EXPECT_EQ(recorder.ConnectedPorts(), std::vector<unsigned short>{80});
  ASSERT_EQ(session.SendRequest("GET", "/", nullptr, nullptr, nullptr), HTTP_OK);
  std::string sent;
  for (const test_support::RecordedSend& part : recorder.Sends()) sent += part.bytes;
  EXPECT_EQ(sent, "GET / HTTP/1.1\r\nHost:core.example.test\r\n\r\n");
}

// The fault is armed only after the connection is made and is aimed at the session's own
// descriptor. Connecting is therefore unaffected, and clearing the events leaves only the write
// error to compare.
TEST(HttpSession, SendFailureReportsWriteError) {
  SystemCallFaults faults(FaultyCall::Send);
  ScriptedServer server({Silent()});
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  faults.Arm({.nth = 1, .error = EPIPE, .descriptor = session.GetSocket()});
  events.Clear();
  EXPECT_EQ(session.Write("abc", 3, nullptr), HTTP_SOCKET_ERROR);
  EXPECT_EQ(events.Lines(),
            (Lines{"1 internal.httpbase.http.writeerror error=" +
                   std::to_string(SocketErrorOf(EPIPE))}));
}

TEST(HttpSession, ReceiveFailureReportsReadError) {
  // Put in place before the server's thread runs; it fails the client's socket only.
  SystemCallFaults faults(FaultyCall::Receive);
  ScriptedServer server({{.answer = {"x"}, .when = AnswerWhen::AtOnce, .ending = Ending::Hold}});
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  faults.Arm({.nth = 1, .error = ECONNRESET, .descriptor = session.GetSocket()});
  events.Clear();
  char byte = 0;
  EXPECT_EQ(session.Read(&byte, 1, nullptr, 30), HTTP_SOCKET_ERROR);
  // The fault counts exactly one receive call, so Read does not retry after the reset error.
  EXPECT_EQ(faults.Calls(), 1);
  EXPECT_EQ(events.Lines(),
            (Lines{"1 internal.httpbase.http.readerror error=" +
                   std::to_string(SocketErrorOf(ECONNRESET))}));
}

// A zero-length write is refused before anything is sent, and the byte count is left as it was.
// The 200000-byte write must report the full size in sent, however many sends it takes.
TEST(HttpSession, WriteSendsAllBytesAndRefusesEmptyWrites) {
  ScriptedServer server({Silent()});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  int sent = -1;
  EXPECT_EQ(session.Write("ignored", 0, &sent), HTTP_BAD_ARGUMENT);
  EXPECT_EQ(sent, -1);
  const std::string big(200000, 'b');
  EXPECT_EQ(session.Write(big.data(), static_cast<int>(big.size()), &sent), HTTP_OK);
  EXPECT_EQ(sent, static_cast<int>(big.size()));
  // A graceful close: a reset could discard bytes the server has not read yet.
  session.CloseSocket(0);
  EXPECT_EQ(server.Received(0), big);
}

// The server answers only after the request arrives, and closes after answering. Reads before the
// Write therefore find nothing, and reading after it ends in HTTP_CLOSED.
TEST(HttpSession, ReadResults) {
  ScriptedServer server({{.answer = {"data"}, .when = AnswerWhen::AfterRequest, .ending = Ending::Close}});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  char buffer[16] = {};
  int received = -1;
  // A zero length is refused before the socket is looked at.
  EXPECT_EQ(session.Read(buffer, 0, &received, 0), HTTP_BAD_ARGUMENT);
  // Nothing has been sent yet, so a wait of 0 finds nothing.
  EXPECT_EQ(session.Read(buffer, sizeof buffer, &received, 0), HTTP_NO_DATA);
  EXPECT_EQ(received, 0);
  // 18 is the length of the request: 14 bytes of request line plus two CRLF pairs.
  ASSERT_EQ(session.Write("GET / HTTP/1.1\r\n\r\n", 18, nullptr), HTTP_OK);
  std::string answer;
  int rc = HTTP_OK;
  // A wait of -1 is used so that each read waits for data or for the close. The loop collects
  // every chunk until a result other than HTTP_OK. That result must be HTTP_CLOSED, with received
  // set back to 0.
  while ((rc = session.Read(buffer, sizeof buffer, &received, -1)) == HTTP_OK) {
    answer.append(buffer, static_cast<std::size_t>(received));
  }
  EXPECT_EQ(answer, "data");
  EXPECT_EQ(rc, HTTP_CLOSED);
  EXPECT_EQ(received, 0);
}

TEST(HttpSession, PeerResetIsAReadError) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "under Wine a close with a zero linger time ends the connection "
                    "gracefully: no reset reaches the peer";
  }
  // The server sends "partial" and then resets. The loop below accepts any number of successful
  // reads before the failure, so it holds whether or not those bytes arrive before the reset.
  ScriptedServer server({{.answer = {"partial"}, .when = AnswerWhen::AtOnce, .ending = Ending::Reset}});
  CHTTPSession session;
  EventRecorder events(session);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  EXPECT_EQ(server.Received(0), "");  // the server has reset the connection
  events.Clear();
  char buffer[4096];
  int received = 0;
  int rc = HTTP_OK;
  while ((rc = session.Read(buffer, sizeof buffer, &received, 30)) == HTTP_OK) {
  }
  EXPECT_EQ(rc, HTTP_SOCKET_ERROR);
  EXPECT_EQ(events.Lines(),
            (Lines{"1 internal.httpbase.http.readerror error=" +
                   std::to_string(SocketErrorOf(ECONNRESET))}));
}

// Describes one ReadUntil case. A nonzero invert stops at the first byte outside delimiters
// instead of inside it. Count is every byte consumed, including the byte that stopped the read,
// and lastChar is the last byte consumed. Stored is what lands in the buffer, and the stopping
// byte is not stored.
struct ReadUntilCase {
  const char* name;
  std::string stream;
  const char* delimiters;
  int invert;
  int bufferSize;  // 0: no buffer, bytes are only consumed
  int result;
  std::string stored;
  int count;
  char lastChar;
  std::string rest;  // what Read hands out afterwards
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const ReadUntilCase& c, std::ostream* out) { *out << c.name; }

class HttpSessionReadUntil : public testing::TestWithParam<ReadUntilCase> {};

TEST_P(HttpSessionReadUntil, StopsAtTheDelimiterOrTheBufferEnd) {
  const ReadUntilCase& c = GetParam();
  ScriptedServer server({{.answer = {c.stream}, .when = AnswerWhen::AtOnce, .ending = Ending::Close}});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  // The buffer is filled with '#' so the check below can show that ReadUntil writes nothing past
  // the stored bytes, not even a terminator.
  std::string buffer(static_cast<std::size_t>(c.bufferSize), '#');
  // With no buffer, start is null and the end pointer equals the start of the empty string.
  // ReadUntil must then consume bytes without storing any.
  char* start = c.bufferSize > 0 ? buffer.data() : nullptr;
  char lastChar = 'x';
  int count = -1;
  EXPECT_EQ(session.ReadUntil(start, buffer.data() + buffer.size(), &lastChar, c.delimiters,
                              c.invert, &count, 30),
            c.result);
  EXPECT_EQ(buffer.substr(0, c.stored.size()), c.stored);
  if (c.stored.size() < buffer.size()) {
    EXPECT_EQ(buffer[c.stored.size()], '#');
  }
  EXPECT_EQ(count, c.count);
  EXPECT_EQ(lastChar, c.lastChar);
  std::string rest;
  char chunk[64];
  int received = 0;
  while (session.Read(chunk, sizeof chunk, &received, -1) == HTTP_OK) rest.append(chunk, received);
  EXPECT_EQ(rest, c.rest);
}

// Take CutAtBufferEnd: "abcdef\n" with a 4-byte buffer stores "abcd" and stops at the buffer end
// with count 4 and lastChar 'd', before reaching '\n', so "ef\n" stays unread.
// ZeroByteIsADelimiter shows that '\0' stops the read even though it is not in the set.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpSessionReadUntil,
    testing::Values(
        ReadUntilCase{"Delimiter", "ab\ncd", "\n", 0, 16, HTTP_OK, "ab", 3, '\n', "cd"},
        ReadUntilCase{"AnyOfTheSet", "ab;cd", ",;", 0, 16, HTTP_OK, "ab", 3, ';', "cd"},
        ReadUntilCase{"CutAtBufferEnd", "abcdef\n", "\n", 0, 4, HTTP_OK, "abcd", 4, 'd', "ef\n"},
        ReadUntilCase{"ZeroByteIsADelimiter", std::string("ab\0cd", 5), "\n", 0, 16, HTTP_OK,
                      "ab", 3, '\0', "cd"},
        ReadUntilCase{"InvertStopsAtNonMember", "   x y", " ", 1, 16, HTTP_OK, "   ", 4, 'x', " y"},
        ReadUntilCase{"NoBufferOnlyConsumes", "abc\nrest", "\n", 0, 0, HTTP_OK, "", 4, '\n',
                      "rest"},
        ReadUntilCase{"ClosedBeforeDelimiter", "ab", "\n", 0, 16, HTTP_CLOSED, "ab", 2, 'b', ""}),
    [](const testing::TestParamInfo<ReadUntilCase>& info) { return std::string(info.param.name); });

// Start equal to end is refused before any socket use, so an unconnected session works here. Count
// and lastChar keep their initial values.
TEST(HttpSession, ReadUntilRefusesAnEmptyBuffer) {
  CHTTPSession session;
  char buffer[4];
  char lastChar = 'x';
  int count = -1;
  EXPECT_EQ(session.ReadUntil(buffer, buffer, &lastChar, "\n", 0, &count, 0), HTTP_BAD_ARGUMENT);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(lastChar, 'x');
}

// With HoldWatchingReset the server can tell whether the client reset the connection. Close(1)
// keeps the connection usable. Close(0) then resets it, yet the bytes written before still reach
// the server.
TEST(HttpSession, CloseKeepOpenLeavesTheConnectionAndCloseResetsIt) {
  ScriptedServer server({{.answer = {}, .when = AnswerWhen::AtOnce, .ending = Ending::HoldWatchingReset}});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  EXPECT_EQ(session.Close(1), HTTP_OK);
  EXPECT_TRUE(session.IsConnected());
  EXPECT_EQ(session.Write("still", 5, nullptr), HTTP_OK);
  EXPECT_EQ(session.Close(0), HTTP_OK);
  EXPECT_FALSE(session.IsConnected());
  EXPECT_EQ(session.GetSocket(), platform::kNoSocket);
  EXPECT_EQ(server.Received(0), "still");
  EXPECT_TRUE(server.ResetByClient(0));
}

// Leaving the scope runs the destructor, which must close the connection in a way that still
// delivers the bytes already written.
TEST(HttpSession, DestructorClosesTheConnection) {
  ScriptedServer server({Silent()});
  {
    CHTTPSession session;
    ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr),
              HTTP_OK);
    ASSERT_EQ(session.Write("bye", 3, nullptr), HTTP_OK);
  }
  EXPECT_EQ(server.Received(0), "bye");
}

// The second StartSession must close the first connection, or Received(0) would have no end to
// return at. The second write belongs to the server's second connection.
TEST(HttpSession, RestartClosesThePreviousConnection) {
  ScriptedServer server({Silent(), Silent()});
  CHTTPSession session;
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  ASSERT_EQ(session.Write("one", 3, nullptr), HTTP_OK);
  ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), HTTP_OK);
  EXPECT_EQ(server.Received(0), "one");
  ASSERT_EQ(session.Write("two", 3, nullptr), HTTP_OK);
  session.Close(0);
  EXPECT_EQ(server.Received(1), "two");
}

// The version defaults to "HTTP/1.1". A longer value is cut to its first 15 characters, so 20
// characters become "0123456789abcde".
TEST(HttpSession, SetVersionCutsAt15Characters) {
  CHTTPSession session;
  EXPECT_STREQ(session.GetVersion(), "HTTP/1.1");
  session.SetVersion("HTTP/1.0");
  EXPECT_STREQ(session.GetVersion(), "HTTP/1.0");
  session.SetVersion("0123456789abcdefghij");
  EXPECT_STREQ(session.GetVersion(), "0123456789abcde");
}

// Naming the base class calls CHTTPBase's own StartSessionEx instead of the session's override. It
// refuses with HTTP_NOT_IMPLEMENTED and records one non-error event.
TEST(HttpBase, DefaultStartSessionExIsNotImplemented) {
  CHTTPSession session;
  EventRecorder events(session);
  EXPECT_EQ(session.CHTTPBase::StartSessionEx("h:1", nullptr, 30, nullptr, nullptr, nullptr),
            HTTP_NOT_IMPLEMENTED);
  EXPECT_EQ(events.Lines(), (Lines{"0 internal.httpbase.http.startsessionex.notimplemented"}));
}

// A callback with the event callback's signature. It keeps only the identifier and ignores the
// other arguments.
struct ProcessSlot {
  std::vector<std::string> identifiers;
  static void Record(void* context, int, const char* identifier, int, va_list) {
    static_cast<ProcessSlot*>(context)->identifiers.push_back(identifier);
  }
};

// Events from a session with no recorder attached go to the process callback, and so does an event
// raised with a null session. The recorded session's four events reach only its recorder, which
// leaves five identifiers in the slot. The callback is cleared before the test ends, so nothing
// writes into the slot after it is destroyed.
TEST(HttpBase, EventsWithoutASessionCallbackGoToTheProcessSlot) {
  ProcessSlot slot;
  SetProcessEventCallback(&ProcessSlot::Record, &slot);
  CHTTPSession plain;
  EXPECT_EQ(plain.StartSession("", 30, nullptr, nullptr, nullptr), HTTP_BAD_ARGUMENT);
  RaiseEvent(nullptr, HTTP_EVENT_ERROR, "outside.any.session", 0, nullptr);
  CHTTPSession recorded;
  EventRecorder events(recorded);
  EXPECT_EQ(recorded.StartSession("", 30, nullptr, nullptr, nullptr), HTTP_BAD_ARGUMENT);
  SetProcessEventCallback(nullptr, nullptr);
  EXPECT_EQ(slot.identifiers,
            (Lines{"CHTTPSession::StartSession calling StartSessionEx",
                   "Top of CHTTPSession::StartSessionEx", "internal.httpbase.http.startsession",
                   "internal.httpbase.http.emptyhost", "outside.any.session"}));
  EXPECT_EQ(events.Lines().size(), 4u);
}

// InitSockets reports success with 0.
TEST(HttpBase, InitSocketsSucceeds) { EXPECT_EQ(InitSockets(), 0); }

}  // namespace

}  // namespace gw::http
