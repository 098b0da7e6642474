// The SOAP test exchange against a scripted relay: the request on the wire byte for byte,
// and the verdict on each kind of answer with its trace line.
#include "conntest/connection_test_exchange.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conntest/diagnostic_file.h"
#include "exchange_fixture.h"
#include "http/core_services.h"
#include "platform/path.h"
#include "support/scripted_server.h"
#include "support/system_call_faults.h"
#include "support/timed_out_waits.h"

namespace gw::conntest {

namespace {

using test_support::ConnectionScript;
using test_support::Ending;
using test_support::FaultyCall;
using test_support::ScriptedServer;
using test_support::SystemCallFaults;

class ConnectionTestExchange : public ExchangeTest {};

// The letters between <data> and </data> of a request, checked to be capitals.
std::string SentLetters(const std::string& request) {
  const std::size_t open = request.find("<data>");
  const std::size_t close = request.find("</data>");
  if (open == std::string::npos || close == std::string::npos) return "";
  std::string letters = request.substr(open + 6, close - open - 6);
  for (char c : letters) EXPECT_TRUE(c >= 'A' && c <= 'Z') << "sent letter " << int(c);
  return letters;
}

std::string ExpectedEnvelope(const std::string& letters, int sizeData, int retDataSize) {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") +
         "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
         "\t<soap:Body>\n"
         "\t\t<CVTest xmlns=\"" + http::kServiceNamespace + "\">\n"
         "\t\t\t<sizeData>" + std::to_string(sizeData) + "</sizeData>"
         "\t\t\t<data>" + letters + "</data>"
         "\t\t\t<retDataSize>" + std::to_string(retDataSize) + "</retDataSize>"
         "\t\t</CVTest>\n"
         "\t</soap:Body>\n"
         "</soap:Envelope>";
}

TEST_F(ConnectionTestExchange, SendsTheRequestByteForByte) {
  ScriptedServer server({{.answer = {GoodAnswer("abcdefg")}}});
  ASSERT_TRUE(server.Listening());
  UseRelay(server.Address());

  ConnectionTest test;
  test.SetSizes(5, 7);
  test.SetWebPath(http::kTestServicePath);
  test.SetCredentials("", "");
  ASSERT_TRUE(test.RunTest());
  EXPECT_EQ(test.GetResult(), 1);
  EXPECT_STREQ(test.GetReturnedContent(), "abcdefg");

  const std::string request = server.Received(0);
  const std::string letters = SentLetters(request);
  ASSERT_EQ(letters.size(), 5u);
  const std::string envelope = ExpectedEnvelope(letters, 5, 7);
  EXPECT_EQ(request,
            std::string("POST http://core.example.test") + http::kTestServicePath +
                " HTTP/1.1\r\n"
                "Host:core.example.test\r\n"
                "Content-Length:" + std::to_string(envelope.size()) + "\r\n"
                "Content-Type:text/xml\r\n"
                "SOAPAction:" + http::kServiceNamespace + "CVTest\r\n"
                "\r\n" + envelope);
  EXPECT_TRUE(LogLines().empty());
}

// Which optional headers go out, as the lines between SOAPAction and the blank line.
struct HeaderCase {
  const char* name;
  const char* user;
  const char* password;
  int diagnostic;
  const char* extraLines;
};

// Test names show the case name, not the bytes of the case.
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

const std::string kLongUser(300, 'u');
const std::string kLongPassword(300, 'p');
// kLongUser is cut to 259 bytes; with the colon and this password, 381 bytes: 508
// characters of Base64.
const std::string kEdgePassword(121, 'p');
const std::string kEdgeAuthorization = [] {
  std::string line = "Authorization:Basic ";
  for (int i = 0; i < 86; ++i) line += "dXV1";
  line += "dTpw";
  for (int i = 0; i < 40; ++i) line += "cHBw";
  return line + "\r\n";
}();
const std::string kPastEdgePassword(122, 'p');

class OptionalHeaders : public ConnectionTestExchange,
                        public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(OptionalHeaders, FollowCredentialsAndDiagnosticFlag) {
  const HeaderCase& c = GetParam();
  ScriptedServer server({{.answer = {GoodAnswer("xy")}}});
  UseRelay(server.Address());
  ConnectionTest test;
  test.SetSizes(1, 2);
  test.SetWebPath(http::kCertificateServicePath);
  test.SetCredentials(c.user, c.password);
  test.SetDiagnostic(c.diagnostic);
  ASSERT_TRUE(test.RunTest());
  EXPECT_EQ(test.GetResult(), 1);

  const std::string request = server.Received(0);
  const std::string soapAction =
      std::string("SOAPAction:") + http::kServiceNamespace + "CVTest\r\n";
  const std::size_t from = request.find(soapAction);
  const std::size_t headEnd = request.find("\r\n\r\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(headEnd, std::string::npos);
  EXPECT_EQ(request.substr(from + soapAction.size(), headEnd + 2 - from - soapAction.size()),
            c.extraLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionalHeaders,
    ::testing::Values(
        HeaderCase{"Neither", "", "", 0, ""},
        HeaderCase{"UserAndPassword", "gw-user", "gw-secret", 0,
                   "Authorization:Basic Z3ctdXNlcjpndy1zZWNyZXQ=\r\n"},
        HeaderCase{"UserOnly", "gw-user", "", 0, ""},
        HeaderCase{"PasswordOnly", "", "gw-secret", 0, ""},
        HeaderCase{"Diagnostic", "", "", 1, "CVDiagnostic:1\r\n"},
        HeaderCase{"Both", "a", "b", 1, "Authorization:Basic YTpi\r\nCVDiagnostic:1\r\n"},
        // User, colon and password of 381 bytes fit the header's 512-byte buffer as Base64;
        // 382 bytes and more do not.
        HeaderCase{"CredentialsAtTheEdge", kLongUser.c_str(), kEdgePassword.c_str(), 0,
                   kEdgeAuthorization.c_str()},
        HeaderCase{"CredentialsOneByteTooLong", kLongUser.c_str(), kPastEdgePassword.c_str(), 0, ""},
        HeaderCase{"CredentialsTooLong", kLongUser.c_str(), kLongPassword.c_str(), 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One answer of the relay, the verdict it must get and the trace line that records it
// (empty: none).
struct VerdictCase {
  const char* name;
  std::vector<std::string> answer;
  int result;
  TestFailure failure;  // why it failed, for the ping test's summary
  std::string logLine;
};

void PrintTo(const VerdictCase& c, std::ostream* out) { *out << c.name; }

class AnswerVerdict : public ConnectionTestExchange,
                      public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(AnswerVerdict, IsRecorded) {
  const VerdictCase& c = GetParam();
  ScriptedServer server({{.answer = c.answer, .ending = Ending::Close}});
  UseRelay(server.Address());
  ConnectionTest test;
  test.SetSizes(4, 7);
  test.SetWebPath(http::kTestServicePath);
  test.SetCredentials("", "");

  // The exchange takes place whatever the answer; the verdict is the result.
  ASSERT_TRUE(test.SendTestRequest());
  EXPECT_EQ(test.GetResult(), 1);
  test.ReadTestResponse();
  EXPECT_EQ(test.GetResult(), c.result);
  EXPECT_EQ(test.GetFailure(), c.failure);

  const std::vector<std::string> lines = LogLines();
  if (c.logLine.empty()) {
    EXPECT_TRUE(lines.empty()) << lines.front();
  } else {
    EXPECT_EQ(lines, std::vector<std::string>{c.logLine});
  }
  // The connection is closed after the answer, so the server saw the request end.
  EXPECT_FALSE(server.Received(0).empty());
}

const std::string kSevenLetters = "ABCDEFG";

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerVerdict,
    ::testing::Values(
        VerdictCase{"SizeRight", {GoodAnswer(kSevenLetters)}, 1, TestFailure::None, ""},
        // The content is not compared with anything: only its length counts.
        VerdictCase{"AnyCharactersOfTheRightSize", {GoodAnswer("1 <&> 2")}, 1, TestFailure::None, ""},
        VerdictCase{"AnswerInPieces",
                    {"HTTP/1.1 200 OK\r\nContent-Len", "gth: " +
                         std::to_string(SoapAnswerBody(kSevenLetters).size()) + "\r\n\r\n",
                     SoapAnswerBody(kSevenLetters).substr(0, 50),
                     SoapAnswerBody(kSevenLetters).substr(50)},
                    1, TestFailure::None, ""},
        VerdictCase{"TagsInSmallLetters",
                    {HttpAnswer("HTTP/1.1 200 OK",
                                SoapAnswerBody(kSevenLetters, "<cvtestresult>", "</cvTestResult>"))},
                    1, TestFailure::None, ""},
        VerdictCase{"Status202", {HttpAnswer("HTTP/1.1 202 Accepted", SoapAnswerBody(kSevenLetters))},
                    1, TestFailure::None, ""},
        VerdictCase{"OneMore", {GoodAnswer(kSevenLetters + "H")}, 0, TestFailure::WrongSize,
                    "Soap response contains error; ret size = 8, expected 7"},
        VerdictCase{"OneLess", {GoodAnswer("ABCDEF")}, 0, TestFailure::WrongSize,
                    "Soap response contains error; ret size = 6, expected 7"},
        VerdictCase{"NoClosingTag",
                    {HttpAnswer("HTTP/1.1 200 OK", SoapAnswerBody(kSevenLetters, "<CVTestResult>", ""))},
                    0, TestFailure::WrongSize, "Soap response contains error; ret size = -1, expected 7"},
        VerdictCase{"NoResult", {HttpAnswer("HTTP/1.1 200 OK", "<soap:Envelope/>")}, 0, TestFailure::BadAnswer,
                    "Could not find result in soap response"},
        // The answer is searched as text, which ends at its first NUL.
        VerdictCase{"ResultAfterANul",
                    {HttpAnswer("HTTP/1.1 200 OK",
                                std::string("<x>\0", 4) + SoapAnswerBody(kSevenLetters))},
                    0, TestFailure::BadAnswer, "Could not find result in soap response"},
        VerdictCase{"Unauthorised", {HttpAnswer("HTTP/1.1 401 Unauthorized", "denied")}, 0, TestFailure::BadAnswer,
                    "Response problem; ret = 0, status = 401"},
        VerdictCase{"ServerError", {HttpAnswer("HTTP/1.1 500 Internal Server Error", "")}, 0, TestFailure::BadAnswer,
                    "Response problem; ret = 0, status = 500"},
        VerdictCase{"ClosedBeforeTheAnswer", {}, 0, TestFailure::BadAnswer, "Response problem; ret = 4, status = 0"},
        VerdictCase{"InterimWithoutLength",
                    {"HTTP/1.1 100 Continue\r\n\r\n", GoodAnswer(kSevenLetters)}, 1, TestFailure::None, ""},
        // A 200 without a length is not final: the next status line is awaited.
        VerdictCase{"NoLengthThenClose", {"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n"}, 0, TestFailure::BadAnswer,
                    "Response problem; ret = 4, status = 0"},
        VerdictCase{"BodyCutShort",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + SoapAnswerBody(kSevenLetters)},
                    0, TestFailure::BadAnswer, "Could not read soap return content"},
        VerdictCase{"LengthNotANumber", {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n"}, 0, TestFailure::BadAnswer,
                    "Soap response length not usable; Content-Length = abc"},
        VerdictCase{"LengthNegative", {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"}, 0, TestFailure::BadAnswer,
                    "Soap response length not usable; Content-Length = -5"},
        VerdictCase{"LengthWithTrailingText", {"HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n"}, 0, TestFailure::BadAnswer,
                    "Soap response length not usable; Content-Length = 12x"},
        VerdictCase{"LengthAbsurd",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n"}, 0, TestFailure::BadAnswer,
                    "Soap response length not usable; Content-Length = 99999999999999999999999"},
        VerdictCase{"LengthJustAboveTheLimit",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n"}, 0, TestFailure::BadAnswer,
                    "Soap response length not usable; Content-Length = 67108865"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTestExchange, RelayNotListeningFailsAtOnceWithoutTrace) {
  UseRelay(DeadAddress());
  ConnectionTest test;
  test.SetSizes(4, 7);
  test.SetWebPath(http::kTestServicePath);
  EXPECT_FALSE(test.RunTest());
  EXPECT_EQ(test.GetResult(), 0);
  EXPECT_EQ(test.GetFailure(), TestFailure::Refused);
  EXPECT_EQ(test.GetLocalPort(), 0u);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ConnectionTestExchange, FailedSendsAreRecorded) {
  // Head and envelope leave in one send: a failure before the head is out fails the
  // request, one after it the envelope. Half of the bytes lie past the head, as the
  // envelope of 400 letters is longer than the head.
  const std::vector<std::pair<bool, std::string>> cases{
      {false, "Could not make HTTP request"}, {true, "Could not write soap to server"}};
  for (const auto& [halfFirst, logLine] : cases) {
    // This thread's first send fails (after sending half its bytes, or at once); in place
    // before the server's thread runs, so nothing swaps the table under it.
    SystemCallFaults faults(FaultyCall::Send, {.nth = 1,
                                               .error = ECONNRESET,
                                               .halfFirst = halfFirst,
                                               .armingThreadOnly = true});
    ScriptedServer server({{.answer = {GoodAnswer("ABCDEFG")}}});
    UseRelay(server.Address());
    machine_.WriteFile("test.log", "");
    ConnectionTest test;
    test.SetSizes(400, 7);
    test.SetWebPath(http::kTestServicePath);
    EXPECT_FALSE(test.RunTest()) << logLine;
    EXPECT_EQ(test.GetResult(), 0);
    EXPECT_EQ(test.GetFailure(), TestFailure::Refused);
    EXPECT_EQ(LogLines(), std::vector<std::string>{logLine});
  }
}

// A peer that resets the connection at any point of the exchange fails it: at a send of
// the request the exchange does not take place, at a receive of the answer its verdict is
// a failure; once the point lies past the exchange's last call, the test passes.
TEST_F(ConnectionTestExchange, ResetAtEveryPointFailsTheTest) {
  for (const FaultyCall call : {FaultyCall::Send, FaultyCall::Receive}) {
    // In place before any server thread runs; it counts this thread's calls only.
    SystemCallFaults faults(call);
    bool passedTheEnd = false;
    for (int nth = 1; nth <= 5000 && !passedTheEnd; ++nth) {
      SCOPED_TRACE(std::string(call == FaultyCall::Send ? "send " : "receive ") +
                   std::to_string(nth));
      ScriptedServer server({{.answer = {GoodAnswer("ABCDEFG")}}});
      UseRelay(server.Address());
      ConnectionTest test;
      test.SetSizes(4, 7);
      test.SetWebPath(http::kTestServicePath);
      faults.Arm({.nth = nth, .error = ECONNRESET, .armingThreadOnly = true});
      const bool tookPlace = test.RunTest();
      passedTheEnd = faults.Calls() < nth;
      EXPECT_EQ(tookPlace, call == FaultyCall::Receive || passedTheEnd);
      EXPECT_EQ(test.GetResult(), passedTheEnd ? 1 : 0);
      faults.Arm({});
    }
    EXPECT_TRUE(passedTheEnd);
  }
}

TEST_F(ConnectionTestExchange, AnswerIsAwaited480Seconds) {
  ScriptedServer server({{.answer = {}, .ending = Ending::Hold}});
  UseRelay(server.Address());
  ConnectionTest test;
  test.SetSizes(4, 7);
  test.SetWebPath(http::kTestServicePath);
  ASSERT_TRUE(test.SendTestRequest());
  std::uint64_t waitedMs = 0;
  {
    // This thread's waits end at once; the scripted server's go on.
    test_support::TimedOutWaits waits;
    test.ReadTestResponse();
    waitedMs = waits.WaitedMs();
  }
  EXPECT_EQ(test.GetResult(), 0);
  EXPECT_EQ(test.GetFailure(), TestFailure::TimedOut);
  // The wait is counted down from its start, so a moment may already have gone.
  EXPECT_LE(waitedMs, 480000u);
  EXPECT_GT(waitedMs, 479000u);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Response problem; ret = 1, status = 0"});
}

TEST_F(ConnectionTestExchange, SizesOutOfRangeAreRefusedBeforeConnecting) {
  ScriptedServer server({});
  UseRelay(server.Address());
  for (const auto& [sizeData, retDataSize] :
       std::vector<std::pair<int, int>>{{-1, 7}, {4, -1}, {kMaxTestContentSize + 1, 7}}) {
    ConnectionTest test;
    test.SetSizes(sizeData, retDataSize);
    test.SetWebPath(http::kTestServicePath);
    EXPECT_FALSE(test.RunTest()) << sizeData << " " << retDataSize;
  }
  EXPECT_EQ(server.Accepted(), 0u);
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Test sizes not usable; size = -1, return size = 7");
  EXPECT_EQ(lines[2], "Test sizes not usable; size = 67108865, return size = 7");
}

TEST_F(ConnectionTestExchange, ResetForgetsTheTestAndRemovesItsDiagnosticFile) {
  ScriptedServer server({{.answer = {GoodAnswer("ABCDEFG")}}});
  UseRelay(server.Address());
  ConnectionTest test;
  test.SetSizes(4, 7);
  test.SetWebPath(http::kTestServicePath);
  test.SetDiagnostic(1);
  ASSERT_TRUE(test.SendTestRequest());
  ASSERT_NE(test.GetLocalPort(), 0u);

  // The relay's file for this connection, in the machine's temp folder.
  char diagFile[platform::kPathSize];
  ASSERT_TRUE(GetDiagFileName(test, diagFile, sizeof diagFile));
  const std::string name = "tmp/cvgh" + std::to_string(test.GetLocalPort()) + ".diag";
  EXPECT_EQ(diagFile, machine_.Path(name));
  machine_.WriteFile(name, "internal.httpbase.http.request verb=POST\n");

  test.ReadTestResponse();
  EXPECT_EQ(test.GetResult(), 1);
  test.ResetTest();
  EXPECT_FALSE(machine_.Exists(name));
  EXPECT_EQ(test.GetLocalPort(), 0u);
  EXPECT_EQ(test.GetResult(), 0);
  EXPECT_STREQ(test.GetReturnedContent(), "");
  // The flag stays: only the setters change it.
  EXPECT_EQ(test.GetDiagnostic(), 1);
}

// The local port only names the relay's diagnostic file: a test that asks for none (every
// exchange of the ping runner) does not ask the system for it.
TEST_F(ConnectionTestExchange, LocalPortIsNotedOnlyForADiagnosticFile) {
  // Made before the server's thread uses the layer; it counts this thread's calls only.
  SystemCallFaults asked(FaultyCall::LocalAddress);
  ScriptedServer server({{.answer = {GoodAnswer("ABCDEFG")}}, {.answer = {GoodAnswer("ABCDEFG")}}});
  UseRelay(server.Address());
  for (const int diagnostic : {0, 1}) {
    SCOPED_TRACE(diagnostic);
    asked.Arm({.armingThreadOnly = true});
    ConnectionTest test;
    test.SetSizes(4, 7);
    test.SetWebPath(http::kTestServicePath);
    test.SetDiagnostic(diagnostic);
    ASSERT_TRUE(test.SendTestRequest());
    EXPECT_EQ(asked.Calls(), diagnostic);
    EXPECT_EQ(test.GetLocalPort() != 0, diagnostic != 0);
    test.ReadTestResponse();
    EXPECT_EQ(test.GetResult(), 1);
  }
}

TEST_F(ConnectionTestExchange, LongTextsAreCutAt259Characters) {
  ScriptedServer server({{.answer = {GoodAnswer("AB")}}});
  UseRelay(server.Address());
  ConnectionTest test;
  test.SetSizes(0, 2);
  test.SetWebPath(("/" + std::string(300, 'p')).c_str());
  ASSERT_TRUE(test.RunTest());
  const std::string request = server.Received(0);
  EXPECT_EQ(request.substr(0, request.find("\r\n")),
            "POST http://core.example.test/" + std::string(258, 'p') + " HTTP/1.1");
  EXPECT_NE(request.find("<sizeData>0</sizeData>\t\t\t<data></data>"), std::string::npos);
}

// The request line and Host line of a request.
std::string RequestStart(const std::string& request) {
  return request.substr(0, request.find("\r\n", request.find("\r\n") + 2));
}

TEST_F(ConnectionTestExchange, CoreServerNameIsReadOncePerSetUp) {
  ScriptedServer server({{.answer = {GoodAnswer("AB")}},
                         {.answer = {GoodAnswer("AB")}},
                         {.answer = {GoodAnswer("AB")}}});
  UseRelay(server.Address());
  ConnectionTest test;
  auto setUp = [&] {
    test.ResetTest();
    test.SetSizes(1, 2);
    test.SetWebPath("/svc");
  };
  setUp();
  ASSERT_TRUE(test.RunTest());
  // A registry without the name: a repeated exchange keeps the name it read...
  machine_.WriteRegistry("Windows Registry Editor Version 5.00\n");
  ASSERT_TRUE(test.RunTest());
  // ...and the next set-up reads it again, finding none.
  setUp();
  ASSERT_TRUE(test.RunTest());

  EXPECT_EQ(RequestStart(server.Received(0)),
            "POST http://core.example.test/svc HTTP/1.1\r\nHost:core.example.test");
  EXPECT_EQ(RequestStart(server.Received(1)),
            "POST http://core.example.test/svc HTTP/1.1\r\nHost:core.example.test");
  EXPECT_EQ(RequestStart(server.Received(2)), "POST http:///svc HTTP/1.1\r\nHost:");
}

// The body of a request: what follows its blank line.
std::string RequestBody(const std::string& request) {
  const std::size_t headEnd = request.find("\r\n\r\n");
  return headEnd == std::string::npos ? "" : request.substr(headEnd + 4);
}

TEST_F(ConnectionTestExchange, SettersBetweenExchangesChangeTheNextRequest) {
  ScriptedServer server({{.answer = {GoodAnswer("AB")}},
                         {.answer = {GoodAnswer("AB")}},
                         {.answer = {GoodAnswer("AB")}},
                         {.answer = {GoodAnswer("AB")}}});
  UseRelay(server.Address());
  ConnectionTest test;
  test.SetSizes(1, 2);
  test.SetWebPath("/one");
  test.SetCredentials("", "");
  ASSERT_TRUE(test.RunTest());
  test.SetCredentials("a", "b");
  ASSERT_TRUE(test.RunTest());
  test.SetWebPath("/two");
  test.SetDiagnostic(1);
  ASSERT_TRUE(test.RunTest());
  test.SetSizes(3, 2);
  ASSERT_TRUE(test.RunTest());

  std::vector<std::string> requests;
  for (std::size_t i = 0; i < 4; ++i) requests.push_back(server.Received(i));
  const std::string soapAction =
      std::string("SOAPAction:") + http::kServiceNamespace + "CVTest\r\n";
  // Request line, then the headers after SOAPAction.
  auto shape = [&](const std::string& request) {
    const std::size_t from = request.find(soapAction) + soapAction.size();
    return request.substr(0, request.find("\r\n")) + "|" +
           request.substr(from, request.find("\r\n\r\n") + 2 - from);
  };
  EXPECT_EQ(shape(requests[0]), "POST http://core.example.test/one HTTP/1.1|");
  EXPECT_EQ(shape(requests[1]),
            "POST http://core.example.test/one HTTP/1.1|Authorization:Basic YTpi\r\n");
  EXPECT_EQ(shape(requests[2]),
            "POST http://core.example.test/two HTTP/1.1|Authorization:Basic YTpi\r\n"
            "CVDiagnostic:1\r\n");
  EXPECT_EQ(shape(requests[3]), shape(requests[2]));

  // The letters are drawn by SetSizes: the same set-up sends the same envelope again.
  EXPECT_EQ(RequestBody(requests[1]), RequestBody(requests[0]));
  EXPECT_EQ(RequestBody(requests[2]), RequestBody(requests[0]));
  const std::string letters = SentLetters(requests[3]);
  ASSERT_EQ(letters.size(), 3u);
  const std::string envelope = ExpectedEnvelope(letters, 3, 2);
  EXPECT_EQ(RequestBody(requests[3]), envelope);
  EXPECT_NE(requests[3].find("\r\nContent-Length:" + std::to_string(envelope.size()) + "\r\n"),
            std::string::npos);
}

// Where a diagnostic file lies when ResetTest runs, and whether ResetTest removes it.
struct ResetCase {
  const char* name;
  int diagnostic;
  bool systemTemp;     // the system temp folder exists
  const char* folder;  // where the file lies
  bool removed;
};

void PrintTo(const ResetCase& c, std::ostream* out) { *out << c.name; }

class ResetDiagnosticFile : public ConnectionTestExchange,
                            public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetDiagnosticFile, RemovesOnlyTheFileOfATestThatAskedForOne) {
  const ResetCase& c = GetParam();
  if (!c.systemTemp) std::filesystem::remove(machine_.Path("tmp"));
  ScriptedServer server({{.answer = {GoodAnswer("AB")}}});
  UseRelay(server.Address());
  ConnectionTest test;
  test.SetSizes(1, 2);
  test.SetWebPath(http::kTestServicePath);
  // Only a test that asks for a file notes its port: every case asks while it sends, and
  // the flag at the reset decides.
  test.SetDiagnostic(1);
  ASSERT_TRUE(test.RunTest());
  ASSERT_NE(test.GetLocalPort(), 0u);
  const std::string file =
      std::string(c.folder) + "/cvgh" + std::to_string(test.GetLocalPort()) + ".diag";
  machine_.WriteFile(file, "internal.httpbase.http.request verb=POST\n");

  test.SetDiagnostic(c.diagnostic);
  test.ResetTest();
  EXPECT_EQ(machine_.Exists(file), !c.removed);
  EXPECT_EQ(test.GetLocalPort(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResetDiagnosticFile,
    ::testing::Values(ResetCase{"Asked", 1, true, "tmp", true},
                      ResetCase{"NotAsked", 0, true, "tmp", false},
                      ResetCase{"FallbackFolder", 1, false, "var/tmp", true},
                      // While the system temp folder exists the fallback is not looked at.
                      ResetCase{"FallbackIgnored", 1, true, "var/tmp", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiagnosticFileName, NeedsTheFlagAndAPort) {
  test_support::FakeMachine machine;
  ConnectionTest test;
  char buffer[platform::kPathSize] = "junk";
  EXPECT_FALSE(GetDiagFileName(test, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  // The flag alone is not enough: no connection was made yet.
  test.SetDiagnostic(1);
  std::snprintf(buffer, sizeof buffer, "junk");
  EXPECT_FALSE(GetDiagFileName(test, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
}

TEST(TempFolder, FallsBackAndNeverCreatesOne) {
  test_support::FakeMachine machine;
  char folder[platform::kPathSize];
  ASSERT_EQ(GetTempFolder(folder, sizeof folder), 0);
  EXPECT_EQ(folder, machine.Path("tmp/"));
  // Too small a buffer is a failure, not a cut path.
  EXPECT_EQ(GetTempFolder(folder, static_cast<unsigned>(machine.Path("tmp").size() + 1)), 1);
  EXPECT_STREQ(folder, "");

  std::filesystem::remove(machine.Path("tmp"));
  ASSERT_EQ(GetTempFolder(folder, sizeof folder), 0);
  EXPECT_EQ(folder, machine.Path("var/tmp/"));

  std::filesystem::remove(machine.Path("var/tmp"));
  EXPECT_EQ(GetTempFolder(folder, sizeof folder), 1);
  EXPECT_STREQ(folder, "");
  EXPECT_FALSE(machine.Exists("tmp"));
  EXPECT_FALSE(machine.Exists("var/tmp"));
}

}  // namespace

}  // namespace gw::conntest
