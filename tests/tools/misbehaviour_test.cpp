// Each misbehaviour as the client sees it on the wire, chosen per request by header or for
// every request by the relay's setting.
#include "relay/misbehaviour.h"

#include <chrono>

#include "http/core_services.h"
#include "relay_fixture.h"

namespace gw::relay {

namespace {

// An empty mode adds no misbehave header, so the relay's own setting decides; retDataSize sets how
// many characters the CVTestResult should hold (5 by default, 6 giving ABCDEF).
std::string TestRequest(std::string_view mode, std::string_view retDataSize = "5") {
  std::string header =
      mode.empty() ? "" : std::string(kMisbehaveHeader) + ": " + std::string(mode) + "\r\n";
  return SoapRequest(std::string("http://core.example.test") + http::kTestServicePath, "CVTest",
                     CvTestEnvelope(retDataSize), header);
}

// Names match without regard to case; a mode may take an argument after a colon, and some have a
// default when it is left out.
TEST(MisbehaviourNames, ParseWithTheirArguments) {
  struct Case {
    const char* text;
    MisbehaviourKind kind;
    long argument;
  };
  // The defaults when no argument is given: 300 for interim-100-length, 601 for bad-status and 31
  // for many-headers.
  const Case cases[] = {
      {"none", MisbehaviourKind::None, 0},
      {"interim-100", MisbehaviourKind::Interim100, 0},
      {"INTERIM-100", MisbehaviourKind::Interim100, 0},
      {"interim-100-length", MisbehaviourKind::Interim100WithLength, 300},
      {"interim-100-length:0", MisbehaviourKind::Interim100WithLength, 0},
      {"unauthorised", MisbehaviourKind::Unauthorised, 0},
      {"server-error", MisbehaviourKind::ServerError, 0},
      {"no-length", MisbehaviourKind::NoContentLength, 0},
      {"short-result", MisbehaviourKind::ShortResult, 0},
      {"bad-status", MisbehaviourKind::StatusOutOfRange, 601},
      {"bad-status:99", MisbehaviourKind::StatusOutOfRange, 99},
      {"many-headers", MisbehaviourKind::ManyHeaders, 31},
      {"many-headers:40", MisbehaviourKind::ManyHeaders, 40},
      {"close-midway", MisbehaviourKind::CloseMidway, 0},
      {"slow:250", MisbehaviourKind::Slow, 250},
      {"silent", MisbehaviourKind::Silent, 0},
      {"endless-interim", MisbehaviourKind::EndlessInterim, 0},
      {"endless-head", MisbehaviourKind::EndlessHead, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Misbehaviour> parsed = ParseMisbehaviour(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->argument, c.argument);
  }
  // Rejected: slow without an argument, an empty, negative or non-numeric argument, an argument to
  // a mode that takes none, a bad-status or many-headers argument out of range, and trailing
  // space.
  for (const char* bad : {"", "bogus", "slow", "slow:", "slow:-1", "slow:1x", "silent:5", "none:1",
                          "bad-status:1000", "many-headers:10001", "interim-100 ",
                          "endless-head:5"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseMisbehaviour(bad));
  }
}

using MisbehaviourOnTheWire = RelayTest;

// Modes after which the connection still carries the next request: what comes before the
// final answer (exactly), the final status line, the result's size (-1: no result), the
// number of header lines.
TEST_F(MisbehaviourOnTheWire, AnswersStayInStepWithTheConnection) {
  struct Case {
    const char* mode;
    std::string interim;
    const char* statusLine;
    int resultSize;
    std::size_t headerCount;
  };
  // The plain answer has 2 header lines; many-headers adds its 31 fillers (33), unauthorised adds
  // one (3), and short-result gives 4 of the 5 characters asked for.
  const Case cases[] = {
      {"none", "", "HTTP/1.1 200 OK", 5, 2},
      {"interim-100", "HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK", 5, 2},
      {"interim-100-length",
       "HTTP/1.1 100 Continue\r\nContent-Length: 300\r\n\r\n" + std::string(300, 'x'),
       "HTTP/1.1 200 OK", 5, 2},
      {"interim-100-length:7", "HTTP/1.1 100 Continue\r\nContent-Length: 7\r\n\r\nxxxxxxx",
       "HTTP/1.1 200 OK", 5, 2},
      {"short-result", "", "HTTP/1.1 200 OK", 4, 2},
      {"bad-status", "", "HTTP/1.1 601 OK", 5, 2},
      {"bad-status:99", "", "HTTP/1.1 99 OK", 5, 2},
      {"many-headers", "", "HTTP/1.1 200 OK", 5, 33},
      {"unauthorised", "", "HTTP/1.1 401 Unauthorized", -1, 3},
      {"server-error", "", "HTTP/1.1 500 Internal Server Error", -1, 2},
      {"slow:20", "", "HTTP/1.1 200 OK", 5, 2},
  };
  // Every case goes over the one connection, so each mode must leave the stream exactly at the
  // next answer; stray or missing bytes would derail every later case.
  RawClient client(Address());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(client.Send(TestRequest(c.mode)));
    if (!c.interim.empty()) {
      // An interim answer is read as an answer of its own; interim-100-length gives it a body of
      // that many 'x' characters, which raw includes.
      std::optional<WireAnswer> interim = client.ReadAnswer();
      ASSERT_TRUE(interim);
      EXPECT_EQ(interim->raw, c.interim);
    }
    std::optional<WireAnswer> answer = client.ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->statusLine, c.statusLine);
    EXPECT_EQ(answer->headers.size(), c.headerCount);
    // The client keeps 30 header lines; the length must be among them.
    std::size_t lengthIndex = 0;
    // Finds the position of Content-Length among the header lines; lengthIndex equals the count
    // when it is absent.
    while (lengthIndex < answer->headers.size() &&
           answer->headers[lengthIndex].name != "Content-Length") {
      ++lengthIndex;
    }
    EXPECT_LT(lengthIndex, 30u);
    std::optional<std::string> result = ResultText(answer->body, "CVTestResult");
    // -1 stands for no CVTestResult element, as in the 401 and 500 answers.
    EXPECT_EQ(result ? static_cast<int>(result->size()) : -1, c.resultSize);
  }
}

TEST_F(MisbehaviourOnTheWire, NoLengthAnswerEndsWithTheConnection) {
  RawClient client(Address());
  // Without a length the body runs until the relay closes; asking for 6 characters yields ABCDEF.
  ASSERT_TRUE(client.Send(TestRequest("no-length", "6")));
  const std::string all = client.ReadUntilClosed();
  EXPECT_TRUE(
      all.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                      "Connection: close\r\n\r\n<?xml"))
      << all;
  EXPECT_EQ(all.find("Content-Length"), std::string::npos);
  EXPECT_NE(all.find("<CVTestResult>ABCDEF</CVTestResult>"), std::string::npos);
  EXPECT_TRUE(all.ends_with("</soap:Envelope>"));
}

TEST_F(MisbehaviourOnTheWire, CloseMidwaySendsHalfTheBodyThenCloses) {
  RawClient client(Address());
  ASSERT_TRUE(client.Send(TestRequest("close-midway", "40")));
  const std::string all = client.ReadUntilClosed();
  const std::size_t headEnd = all.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  const std::size_t lengthAt = all.find("Content-Length: ");
  ASSERT_LT(lengthAt, headEnd);
  // 16 is the length of "Content-Length: "; stoul stops at the line end.
  const std::size_t promised = std::stoul(all.substr(lengthAt + 16));
  // The body received after the blank line is half the promised length, rounded down, e.g. 401
  // promised gives 200 bytes.
  EXPECT_EQ(all.size() - headEnd - 4, promised / 2);
}

TEST_F(MisbehaviourOnTheWire, SlowAnswerWaitsAndGivesWayToShutdown) {
  RawClient prompt(Address());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(prompt.Send(TestRequest("slow:200")));
  std::optional<WireAnswer> answer = prompt.ReadAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // A lower bound only: the relay cannot answer before its delay, however loaded the host.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  RawClient held(Address());
  // An hour's delay, so no answer can arrive while the test runs.
  ASSERT_TRUE(held.Send(TestRequest("slow:3600000")));
  // Its request line follows the first one's: the relay is then in the long wait.
  ASSERT_TRUE(log_.WaitForLine("POST", 2));
  EXPECT_FALSE(held.ReadableNow());
  // Destroying the relay stops it while the held request is still waiting.
  relay_.reset();  // stopping ends the wait at once, without an answer
  // An empty read means the relay closed the connection without sending a byte.
  EXPECT_EQ(held.ReadUntilClosed(), "");
}

TEST_F(MisbehaviourOnTheWire, SilentHoldsTheConnectionUntilTheClientGoes) {
  RawClient client(Address());
  ASSERT_TRUE(client.Send(TestRequest("silent")));
  ASSERT_TRUE(log_.WaitForLine("POST"));
  EXPECT_FALSE(client.ReadableNow());
  // Only once the client stops sending does the relay close, still without answering.
  client.ShutdownSending();
  EXPECT_EQ(client.ReadUntilClosed(), "");
  EXPECT_TRUE(client.PeerClosed());
}

// The endless modes send until the client goes; the relay then serves others as before.
TEST_F(MisbehaviourOnTheWire, EndlessModesSendUntilTheClientGoes) {
  {
    RawClient client(Address());
    ASSERT_TRUE(client.Send(TestRequest("endless-interim")));
    // The first 300 interim answers must be identical; closing the client at the end of the scope
    // ends the stream.
    for (int i = 0; i < 300; ++i) {
      std::optional<WireAnswer> interim = client.ReadAnswer();
      ASSERT_TRUE(interim);
      ASSERT_EQ(interim->raw, "HTTP/1.1 100 Continue\r\n\r\n");
    }
  }
  {
    RawClient client(Address());
    ASSERT_TRUE(client.Send(TestRequest("endless-head")));
    const std::string expected = "HTTP/1.1 200 OK\r\nX-Filler-1: 1\r\nX-Filler-2: 2\r\n";
    std::string received;
    // At least 200000 bytes of header lines arrive and no blank line ever ends the head.
    while (received.size() < 200000) {
      const std::string piece = client.ReadSome();
      ASSERT_FALSE(piece.empty());
      received += piece;
    }
    EXPECT_EQ(received.substr(0, expected.size()), expected);
    EXPECT_EQ(received.find("\r\n\r\n"), std::string::npos);
  }
  // A fresh connection after both endless clients left still gets an ordinary answer.
  RawClient next(Address());
  ASSERT_TRUE(next.Send(TestRequest("")));
  std::optional<WireAnswer> answer = next.ReadAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(MisbehaviourOnTheWire, SettingAppliesToEveryRequestUnlessTheHeaderChoosesOtherwise) {
  RelayConfig config = DefaultConfig();
  // StartRelay replaces the fixture's relay with one that answers 500 unless a request's header
  // says otherwise.
  config.misbehaviour = *ParseMisbehaviour("server-error");
  StartRelay(config);
  struct Case {
    const char* header;
    int status;
  };
  // The last case repeats the first to show that a header's choice applies to its own request
  // only.
  const Case cases[] = {{"", 500}, {"none", 200}, {"unauthorised", 401}, {"", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    std::optional<WireAnswer> answer = Exchange(TestRequest(c.header));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
  }
}

}  // namespace

}  // namespace gw::relay
