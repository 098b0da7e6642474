// Tests of the certificate request by SOAP against a scripted relay: request bytes, answers,
// trace lines and the certificate file.
#include "enrol/soap_request.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "enrol/certificate_result.h"
#include "enrolment_fixture.h"
#include "support/captured_trace.h"
#include "support/scoped_environment.h"
#include "http/core_services.h"
#include "platform/socket.h"
#include "support/fake_machine.h"
#include "support/fast_clock.h"
#include "support/scripted_server.h"
#include "support/system_call_faults.h"

namespace gw::enrol {

namespace {

using test_support::CapturedTrace;
using test_support::ScopedEnvironment;
using test_support::ConnectionScript;
using test_support::Ending;
using test_support::ScriptedServer;

// Used only as a name in the request line, the Host header and the trace. The tests point
// GATEWRIGHT_RELAY at a scripted server or a closed port and never connect to this host.
constexpr const char* kCoreServer = "core.example.test";
// A request file as the key maker leaves it: PEM with bare line feeds, then a section with
// CR LF and characters that XML would escape, which must travel unchanged.
constexpr const char* kRequestText =
    "-----BEGIN CERTIFICATE REQUEST-----\nMIIBWjCBxAIBADAb\n"
    "-----END CERTIFICATE REQUEST-----\n[CVFW]\r\nComputer=R&D <lab>\r\n";
// The certificate in place before each test. A test expecting failure checks that these bytes are
// still there, unchanged.
constexpr const char* kOldCertificate = "OLD CERTIFICATE\n";

// Builds the SOAP body the relay must receive, byte for byte. The request text goes in raw,
// without XML escaping, so the "&" and "<" of kRequestText appear as they are. The tabs and bare
// line feeds must match exactly.
std::string Envelope(const std::string& request) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
             "\t<soap:Body>\n"
             "\t\t<RequestBrokerCertificate xmlns=\"") +
         http::kServiceNamespace +
         "\">\n"
         "\t\t\t<request>" +
         request +
         "</request>\n"
         "\t\t</RequestBrokerCertificate>\n"
         "\t</soap:Body>\n"
         "</soap:Envelope>";
}

// The head of the request as the relay must receive it; `authorization` is the whole
// line or empty.
std::string RequestHead(std::size_t contentLength, const std::string& authorization) {
  // Header colons carry no space, unlike the answers built by Answer. With an empty
  // `authorization` the head ends "RequestBrokerCertificate\r\n\r\n".
  return std::string(
             "POST http://core.example.test/corvane/fleetwise/core/core.secure/"
             "BrokerCertificateRequest.asmx HTTP/1.1\r\n"
             "Host:core.example.test\r\n"
             "Content-Length:") +
         std::to_string(contentLength) +
         "\r\n"
         "Content-Type:text/xml\r\n"
         "SOAPAction:" +
         http::kServiceNamespace + "RequestBrokerCertificate\r\n" + authorization + "\r\n";
}

// Wraps a result element in a minimal answer envelope. The response element has no namespace, so
// the code under test has to find the result without one.
std::string SoapAnswerBody(const std::string& resultElement) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
         "<RequestBrokerCertificateResponse>" +
         resultElement + "</RequestBrokerCertificateResponse></soap:Body></soap:Envelope>";
}

// Content-Length is taken from the body's real size, so answers built here are always complete.
// The cases that test a cut short, missing or odd length write their heads by hand.
std::string Answer(const std::string& statusLine, const std::string& body) {
  return statusLine +
         "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// A 200 answer whose result element holds `certificate` as written. The certificate file should
// end up holding exactly these bytes.
std::string CertificateAnswer(const std::string& certificate) {
  return Answer("HTTP/1.1 200 OK", SoapAnswerBody("<RequestBrokerCertificateResult>" + certificate +
                                                  "</RequestBrokerCertificateResult>"));
}

// A loopback port on which nothing listens.
std::string ClosedAddress() {
  // Port 0 lets the system choose a free port, which ListenOnLoopback writes back into `port`.
  // Closing the listener at once leaves an address where a connection is refused.
  unsigned short port = 0;
  const platform::SocketHandle listener = platform::ListenOnLoopback(port);
  platform::CloseSocketHandle(listener);
  return "127.0.0.1:" + std::to_string(port);
}

// machine_ must stay the first member. trace_ and both paths are initialised from it, and members
// initialise in declaration order.
class SoapRequestTest : public ::testing::Test {
 protected:
  test_support::FakeMachine machine_;
  CapturedTrace trace_{machine_.Path("trace.log")};
  const std::string requestPath_ = machine_.Path("broker.csr");
  const std::string certificatePath_ = machine_.Path("broker.crt");

  // Runs before each test: it gives the request file its standard text and puts the old
  // certificate in place. A test that needs other contents overwrites them after this.
  void SetUp() override {
    machine_.WriteFile("broker.csr", kRequestText);
    machine_.WriteFile("broker.crt", kOldCertificate);
  }

  // GATEWRIGHT_RELAY names the scripted server only while `relay` lives, which is for the length
  // of this one call.
  std::uint32_t Post(ScriptedServer& server, const char* user, const char* password) {
    ScopedEnvironment relay("GATEWRIGHT_RELAY", server.Address().c_str());
    return PostSoapRequest(kCoreServer, requestPath_.c_str(), certificatePath_.c_str(), user,
                           password);
  }
};

// ---- the request as it goes out ----

struct AuthorizationCase {
  const char* name;
  const char* user;
  const char* password;
  // Empty rather than null when no header is expected, so it can be appended to RequestHead
  // directly.
  const char* line;  // the Authorization line expected, or "" for none
};

// With a colon and an empty password this makes 381 bytes. Base64 turns that into 127 groups of
// four, 508 characters, which is 509 bytes with a terminating NUL.
const std::string kLongUser(380, 'u');

// Used to spell the long Base64 by hand. Each "dXV1" encodes "uuu", so 126 copies cover 378 of the
// 380 "u". "dXU6" then encodes the last "uu" and the colon.
std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// 380 "u", a colon and an empty password: 381 bytes, 508 characters of Base64.
const std::string kLongestAuthorization =
    "Authorization:Basic " + Repeated("dXV1", 126) + "dXU6\r\n";

class SoapRequestBytesTest : public SoapRequestTest,
                             public ::testing::WithParamInterface<AuthorizationCase> {};

// One connection with a one-piece answer. The whole request on connection 0 must equal the head
// plus the envelope, with Content-Length equal to the envelope's size, and the certificate file
// must end up holding "NEW".
TEST_P(SoapRequestBytesTest, SendsHeadersInOrderAndTheEnvelopeByteForByte) {
  const AuthorizationCase& c = GetParam();
  ScriptedServer server({{.answer = {CertificateAnswer("NEW")}}});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Post(server, c.user, c.password), kCertificateReceived);

  const std::string envelope = Envelope(kRequestText);
  EXPECT_EQ(server.Received(0), RequestHead(envelope.size(), c.line) + envelope);
  EXPECT_EQ(machine_.ReadFile("broker.crt"), "NEW");
}

// "dXNlcjpwYXNz" is the Base64 of "user:pass" and "Og==" that of ":" alone. Empty credentials
// therefore still send a header, but a null user or a null password sends none. With "p" the
// credentials come to 382 bytes, which need 512 characters, so the header is dropped.
INSTANTIATE_TEST_SUITE_P(
    Credentials, SoapRequestBytesTest,
    ::testing::Values(AuthorizationCase{"UserAndPassword", "user", "pass",
                                        "Authorization:Basic dXNlcjpwYXNz\r\n"},
                      AuthorizationCase{"BothEmpty", "", "", "Authorization:Basic Og==\r\n"},
                      AuthorizationCase{"BothNull", nullptr, nullptr, ""},
                      AuthorizationCase{"UserWithoutPassword", "user", nullptr, ""},
                      // 381 bytes of user, colon and password need 509 bytes of Base64 and fit the
                      // 512-byte buffer; 382 bytes need 513: the header is left out.
                      AuthorizationCase{"CredentialsAtTheEdge", kLongUser.c_str(), "",
                                        kLongestAuthorization.c_str()},
                      AuthorizationCase{"CredentialsTooLong", kLongUser.c_str(), "p", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ReadRequestFile keeps a NUL (see ReadRequestFileKeepsEveryByte), yet what goes out stops at the
// first one. Content-Length counts only the 6 bytes of "BEFORE".
TEST_F(SoapRequestTest, RequestTextEndsAtItsFirstNul) {
  // The explicit length of 12 keeps the NUL and "AFTER". A plain C string would stop at the NUL.
  machine_.WriteFile("broker.csr", std::string("BEFORE\0AFTER", 12));
  ScriptedServer server({{.answer = {CertificateAnswer("NEW")}}});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Post(server, nullptr, nullptr), kCertificateReceived);

  const std::string envelope = Envelope("BEFORE");
  EXPECT_EQ(server.Received(0), RequestHead(envelope.size(), "") + envelope);
}

// An empty request file is handled like a missing one. Received(0) stays empty because no request
// is sent, and the old certificate survives.
TEST_F(SoapRequestTest, MissingRequestFileSendsNothing) {
  machine_.WriteFile("broker.csr", "");
  ScriptedServer server({{.answer = {CertificateAnswer("NEW")}}});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Post(server, "user", "pass"), RESULT_NOT_RECEIVED);

  EXPECT_EQ(server.Received(0), "");
  EXPECT_TRUE(trace_.HasLine("PostSoapRequest() Could not get soap request data"));
  EXPECT_EQ(machine_.ReadFile("broker.crt"), kOldCertificate);
}

// Set directly instead of through Post, because no ScriptedServer exists here. The trace still
// records host and user before the failed session.
TEST_F(SoapRequestTest, RelayNotListeningFailsTheRequest) {
  ScopedEnvironment relay("GATEWRIGHT_RELAY", ClosedAddress().c_str());

  EXPECT_EQ(PostSoapRequest(kCoreServer, requestPath_.c_str(), certificatePath_.c_str(), "u", "p"),
            RESULT_NOT_RECEIVED);

  EXPECT_TRUE(trace_.HasLine("PostSoapRequest() StartSession returned 3"));
  EXPECT_TRUE(trace_.HasLine("PostSoapRequest() Starting with host core.example.test, user u"));
  EXPECT_EQ(machine_.ReadFile("broker.crt"), kOldCertificate);
}

// A disk that fills up half-way through the certificate leaves no empty or partial
// certificate: an earlier one stays whole, and without one there is none.
TEST_F(SoapRequestTest, FullDiskLeavesNoEmptyCertificate) {
  // Both passes share one fixture and one trace. The second pass removes the certificate first, to
  // check that a failure does not create one.
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "earlier certificate" : "none before");
    if (!earlier) std::filesystem::remove(certificatePath_);
    // In place before the server's thread starts: the certificate's first write takes half
    // its bytes, the next finds the disk full. Other files (the trace log) are written.
    test_support::SystemCallFaults full(test_support::FaultyCall::FileWrite,
                                        {.nth = 1,
                                         .error = ENOSPC,
                                         .halfFirst = true,
                                         .fromThenOn = true,
                                         .pathEnding = "broker.crt.new"});
    ScriptedServer server({{.answer = {CertificateAnswer("NEW CERTIFICATE\n")}}});
    ASSERT_TRUE(server.Listening());

    EXPECT_EQ(Post(server, "user", "pass"), RESULT_NOT_RECEIVED);

    // Only two writes reached broker.crt.new: the half write and the one refused with ENOSPC. The
    // code under test stopped writing after the error.
    EXPECT_EQ(full.Calls(), 2);
    if (earlier) {
      EXPECT_EQ(machine_.ReadFile("broker.crt"), kOldCertificate);
    } else {
      EXPECT_FALSE(machine_.Exists("broker.crt"));
    }
    // The temporary file is gone in both passes, not just left beside the certificate.
    EXPECT_FALSE(machine_.Exists("broker.crt.new"));
    EXPECT_TRUE(trace_.HasLine("ReadSoapResponseToFile() Could not write out cert data"))
        << trace_.Text();
  }
}

// A relay that trickles the answer one byte at a time, each byte well within the wait,
// cannot keep the request past the wait for the whole answer: 90 s of a clock running a
// hundred times faster end it long before the body's 400 bytes (8 s) are through.
TEST_F(SoapRequestTest, TricklingRelayIsCutOffAtTheWaitForTheWholeAnswer) {
  test_support::FastClock fast(100);
  std::string body = SoapAnswerBody("<RequestBrokerCertificateResult>");
  // Fills with "C" up to 400 bytes, then adds the end tag. At 20 ms a piece, the wait of 90 fast
  // seconds is 0.9 s of real time. That lets only about 45 of the one-byte pieces out.
  body += std::string(400 - body.size(), 'C') + "</RequestBrokerCertificateResult>";
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\n\r\n";
  std::vector<std::string> pieces{head};
  // Each byte of the body becomes its own piece, sent 20 ms after the one before.
  for (char byte : body) pieces.emplace_back(1, byte);
  ScriptedServer server({{.answer = pieces, .ending = Ending::Hold, .pieceGapMs = 20}});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Post(server, "user", "pass"), RESULT_NOT_RECEIVED);

  EXPECT_EQ(machine_.ReadFile("broker.crt"), kOldCertificate);
  // The last read found nothing in time (1).
  const std::vector<std::string> lines = trace_.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("ReadSoapResponseToFile() Read returned 1, and read 0"))
      << trace_.Text();
}

// ---- the verdict on the answer ----

struct VerdictCase {
  const char* name;
  std::vector<std::string> answer;
  std::uint32_t result;
  const char* certificate;  // the certificate file afterwards
  const char* traceLine;    // a line the trace log must hold, or "" for none in particular
};

class SoapVerdictTest : public SoapRequestTest,
                        public ::testing::WithParamInterface<VerdictCase> {};

// One scripted answer per case. The result, the certificate file afterwards and, where the case
// names one, a trace line are all checked.
TEST_P(SoapVerdictTest, AnswerGivesResultAndCertificateFile) {
  const VerdictCase& c = GetParam();
  ScriptedServer server({{.answer = c.answer}});
  ASSERT_TRUE(server.Listening());

  EXPECT_EQ(Post(server, "user", "pass"), c.result);

  EXPECT_EQ(machine_.ReadFile("broker.crt"), c.certificate);
  // An empty traceLine means the case checks no particular line.
  if (c.traceLine[0] != '\0') {
    EXPECT_TRUE(trace_.HasLine(c.traceLine)) << trace_.Text();
  }
}

// The CR LF section must reach the file unchanged, like the request text does on the way out.
const std::string kCertificate =
    "-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----\n"
    "[CVFW]\r\nGateway=gw.example.test\r\n";

// Only 200 and 202 answers are taken; 203 and 500 are not, and 401 gives RESULT_BAD_CREDENTIALS. A
// 100 answer is skipped. Result tags match in any case and entities are kept as they are. The
// search for the end tag starts after the start tag. In AnswerInPieces, 78 is the length of the
// whole "<x>…</x>" body, with the length header split across pieces. In the length cases, 66 is
// the exact result element, 100 is more than is sent, and 67108865 is one byte over 64 MiB. An
// empty result keeps the old certificate.
INSTANTIATE_TEST_SUITE_P(
    Answers, SoapVerdictTest,
    ::testing::Values(
        VerdictCase{"Certificate",
                    {CertificateAnswer(kCertificate)},
                    kCertificateReceived,
                    kCertificate.c_str(),
                    "PostSoapRequest() Write returned 0"},
        VerdictCase{"AnswerInPieces",
                    {"HTTP/1.1 200 OK\r\nContent-Len", "gth: 78\r\n\r\n<x><RequestBrokerCert",
                     "ificateResult>PIECES</RequestBrokerCertificateResult>", "</x>"},
                    kCertificateReceived,
                    "PIECES",
                    ""},
        VerdictCase{"InterimAnswerThenCertificate",
                    {"HTTP/1.1 100 Continue\r\n\r\n", CertificateAnswer("AFTER-100")},
                    kCertificateReceived,
                    "AFTER-100",
                    ""},
        VerdictCase{"Accepted202",
                    {Answer("HTTP/1.1 202 Accepted",
                            "<RequestBrokerCertificateResult>C</RequestBrokerCertificateResult>")},
                    kCertificateReceived,
                    "C",
                    ""},
        VerdictCase{"ResultInOtherCaseWithEntities",
                    {Answer("HTTP/1.1 200 OK",
                            SoapAnswerBody("<requestbrokercertificateresult>A&amp;B &lt;C&gt;"
                                           "</REQUESTBROKERCERTIFICATERESULT>"))},
                    kCertificateReceived,
                    "A&amp;B &lt;C&gt;",
                    ""},
        VerdictCase{"EndTagInFrontOfStartTag",
                    {Answer("HTTP/1.1 200 OK",
                            "</RequestBrokerCertificateResult><RequestBrokerCertificateResult>"
                            "LATER</RequestBrokerCertificateResult>tail")},
                    kCertificateReceived,
                    "LATER",
                    ""},
        VerdictCase{"Unauthorised",
                    {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"core\"\r\n"
                     "Content-Length: 6\r\n\r\ndenied"},
                    RESULT_BAD_CREDENTIALS,
                    kOldCertificate,
                    "PostSoapRequest() Write returned 0"},
        VerdictCase{"ServerError",
                    {Answer("HTTP/1.1 500 Internal Server Error",
                            "<RequestBrokerCertificateResult>X</RequestBrokerCertificateResult>")},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    ""},
        VerdictCase{"Status203",
                    {Answer("HTTP/1.1 203 Non-Authoritative",
                            "<RequestBrokerCertificateResult>X</RequestBrokerCertificateResult>")},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    ""},
        VerdictCase{"NoResultElement",
                    {Answer("HTTP/1.1 200 OK", SoapAnswerBody("<Other>X</Other>"))},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    "ReadSoapResponseToFile() Could not find Cert result"},
        VerdictCase{"NoEndTag",
                    {Answer("HTTP/1.1 200 OK", "<RequestBrokerCertificateResult>X")},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    "ReadSoapResponseToFile() Could not find RequestBrokerCertificateResult"},
        VerdictCase{
            "EmptyResult",
            {Answer("HTTP/1.1 200 OK", SoapAnswerBody("<RequestBrokerCertificateResult>"
                                                      "</RequestBrokerCertificateResult>"))},
            RESULT_NOT_RECEIVED,
            kOldCertificate,
            ""},
        VerdictCase{"ZeroLength",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    "ReadSoapResponseToFile() Could not find Cert result"},
        // A length that is not a positive number gives an empty body; a number followed by
        // other text counts as far as its digits go.
        VerdictCase{"LengthNotANumber",
                    {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n"},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    "ReadSoapResponseToFile() Could not find Cert result"},
        VerdictCase{"LengthWithTrailingText",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 66; more\r\n\r\n"
                     "<RequestBrokerCertificateResult>C</RequestBrokerCertificateResult>"},
                    kCertificateReceived,
                    "C",
                    "ReadSoapResponseToFile() Read returned 0, and read 66 bytes"},
        VerdictCase{"LengthNegative",
                    {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    "ReadSoapResponseToFile() Could not find Cert result"},
        VerdictCase{"LengthOver64MiB",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n"},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    "ReadSoapResponseToFile() Refused content length 67108865"},
        VerdictCase{"BodyCutShort",
                    {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n"
                     "<RequestBrokerCertificateResult>X</RequestBrokerCertificateResult>"},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    "ReadSoapResponseToFile() Read returned 4, and read 0 bytes"},
        VerdictCase{"NoLengthThenClosed",
                    {"HTTP/1.1 200 OK\r\n\r\n"},
                    RESULT_NOT_RECEIVED,
                    kOldCertificate,
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the trace log ----

struct TraceCase {
  const char* name;
  std::vector<std::string> answer;
  // Checked for a leading "/": an absolute path is used as it is, and any other is taken below
  // machine_.
  const char* certificate;  // path of the certificate file: below the machine, or absolute
  std::uint32_t result;
  // Compared with the whole log, so any extra, missing or reordered line fails the case.
  std::vector<std::string> lines;  // the whole trace log, time stamps removed
};

class SoapTraceTest : public SoapRequestTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(SoapTraceTest, EveryStepLeavesItsLine) {
  const TraceCase& c = GetParam();
  ScriptedServer server({{.answer = c.answer}});
  ASSERT_TRUE(server.Listening());
  // Set directly rather than through Post, because the certificate path differs per case.
  ScopedEnvironment relay("GATEWRIGHT_RELAY", server.Address().c_str());
  const std::string certificate =
      c.certificate[0] == '/' ? c.certificate : machine_.Path(c.certificate);

  EXPECT_EQ(PostSoapRequest(kCoreServer, requestPath_.c_str(), certificate.c_str(), "operator",
                            "pw"),
            c.result);

  EXPECT_EQ(trace_.Lines(), c.lines);
}

// The lines each case logs once the request has gone out, before anything is read from the answer.
const std::string kSentLines[] = {
    "PostSoapRequest() Starting with host core.example.test, user operator",
    "PostSoapRequest() StartSession returned 0", "PostSoapRequest() Request returned 0",
    "PostSoapRequest() Write returned 0"};
const std::string kNewCertificateBody =
    SoapAnswerBody("<RequestBrokerCertificateResult>NEW</RequestBrokerCertificateResult>");
// The byte count follows the size of kNewCertificateBody, so editing that body keeps this line
// right.
const std::string kBodyReadLine = "ReadSoapResponseToFile() Read returned 0, and read " +
                                  std::to_string(kNewCertificateBody.size()) + " bytes";

// Appends `more` to the lines common to every case, in the order given.
std::vector<std::string> SentLinesAnd(std::initializer_list<std::string> more) {
  std::vector<std::string> lines(std::begin(kSentLines), std::end(kSentLines));
  lines.insert(lines.end(), more);
  return lines;
}

// The 100 answer adds no line of its own. A 401 answer and a relay that closes without answering
// both stop after the Write line, with no read line. In the cases where the certificate cannot be
// opened, the body is read in full before the open fails. This holds both for a missing directory
// and for /dev/full.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SoapTraceTest,
    ::testing::Values(
        TraceCase{"CertificateAfterInterimAnswer",
                  {"HTTP/1.1 100 Continue\r\n\r\n", CertificateAnswer("NEW")},
                  "broker.crt",
                  kCertificateReceived,
                  SentLinesAnd({kBodyReadLine})},
        TraceCase{"Unauthorised",
                  {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"},
                  "broker.crt",
                  RESULT_BAD_CREDENTIALS,
                  SentLinesAnd({})},
        TraceCase{"CertificateFileCannotBeOpened",
                  {CertificateAnswer("NEW")},
                  "missing/broker.crt",
                  RESULT_NOT_RECEIVED,
                  SentLinesAnd({kBodyReadLine,
                                "ReadSoapResponseToFile() Could not open cert file to write"})},
        // A device in the certificate's place is never written to nor replaced (under Wine
        // the same device, through the drive that maps the Linux root).
        TraceCase{"DeviceInTheCertificatesPlace",
                  {CertificateAnswer("NEW")},
                  "/dev/full",
                  RESULT_NOT_RECEIVED,
                  SentLinesAnd({kBodyReadLine,
                                "ReadSoapResponseToFile() Could not open cert file to write"})},
        TraceCase{"RelayClosesWithoutAnswer",
                  {},
                  "broker.crt",
                  RESULT_NOT_RECEIVED,
                  SentLinesAnd({})}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the request file ----

TEST_F(SoapRequestTest, ReadRequestFileKeepsEveryByte) {
  // Holds a NUL and a CR LF, and neither may be dropped or translated. The "untouched" starting
  // value shows that `data` is replaced, not appended to.
  const std::string bytes("A\0B\r\nC", 6);
  machine_.WriteFile("data.bin", bytes);
  std::string data = "untouched";

  EXPECT_TRUE(ReadRequestFile(machine_.Path("data.bin").c_str(), data));
  EXPECT_EQ(data, bytes);
}

TEST_F(SoapRequestTest, ReadRequestFileOfMissingOrEmptyFileGivesNothing) {
  machine_.WriteFile("empty.bin", "");
  // A missing file and an empty file both return false and leave `data` as it was.
  for (const char* name : {"missing.bin", "empty.bin"}) {
    std::string data = "untouched";
    EXPECT_FALSE(ReadRequestFile(machine_.Path(name).c_str(), data)) << name;
    EXPECT_EQ(data, "untouched") << name;
  }
}

// The length returned is the byte size of the envelope built from the standard request file, the
// value that goes out as Content-Length.
TEST_F(SoapRequestTest, GetSoapRequestDataWrapsTheRequestFile) {
  std::string body;
  const long length = GetSoapRequestData(requestPath_.c_str(), body);

  EXPECT_EQ(body, Envelope(kRequestText));
  EXPECT_EQ(length, static_cast<long>(body.size()));
}

}  // namespace

}  // namespace gw::enrol
