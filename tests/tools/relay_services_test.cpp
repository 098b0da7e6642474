// The relay's services on the wire: the test operation, Basic authorisation, certificate
// signing by SOAP and by upload for the configured days, and how requests it cannot take
// are refused.
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <vector>

#include "enrol/openssl_handles.h"
#include "http/core_services.h"
#include "platform/files.h"
#include "relay/basic_authorisation.h"
#include "relay/http_server.h"
#include "relay/misbehaviour.h"
#include "relay_fixture.h"

namespace gw::relay {

namespace {

// Absolute-form targets, as a client going through a proxy sends them; other tests use the bare
// paths, and both reach the same services.
const std::string kRelayedTestUrl =
    std::string("http://core.example.test") + http::kTestServicePath;
const std::string kRelayedSecureUrl =
    std::string("http://core.example.test") + http::kCertificateServicePath;
const std::string kRelayedUploadUrl =
    std::string("http://core.example.test") + http::kUploadHandlerPath;

// The section the stand-in appends by default, byte for byte.
constexpr std::string_view kIssuedSection =
    "-----END "
    "CERTIFICATE-----\n[CVFW]\r\nBrokerIP=127.0.0.1\r\nBrokerHost=gatehouse.example.test\r\n";

// What the client appends to its request file; '<' and '&' travel unescaped in the envelope.
constexpr std::string_view kInventoryTrailer =
    "[CVFW]\r\nKey=broker\r\nOrganization=INV-7\r\nComputer=A<B&C\r\nHash=5d8e3a1f\r\n[CA]\r\n";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

using RelayServices = RelayTest;

TEST_F(RelayServices, TestOperationAnswersExactlyTheSizeAskedOnOneConnection) {
  struct Case {
    std::string target;
    std::string extraHeaders;
    std::size_t size;
  };
  const std::string auth = BasicHeader(kUser, kPassword);
  // Sizes 0, 1 and 100000 cover an empty, a single-character and a large result. The entries on
  // the certificate path carry credentials because that path requires them.
  const Case cases[] = {
      {kRelayedTestUrl, "", 0},
      {kRelayedTestUrl, "", 1},
      {kRelayedTestUrl, "", 27},
      {http::kTestServicePath, "", 50},
      {kRelayedTestUrl, "", 100000},
      {kRelayedSecureUrl, auth, 50},
      {http::kCertificateServicePath, auth, 4096},
  };
  // All on one connection: keep-alive keeps request and answer in step.
  RawClient client(Address());
  ASSERT_TRUE(client.Connected());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " size " + std::to_string(c.size));
    ASSERT_TRUE(client.Send(
        SoapRequest(c.target, "CVTest", CvTestEnvelope(std::to_string(c.size)), c.extraHeaders)));
    std::optional<WireAnswer> answer = client.ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->statusLine, "HTTP/1.1 200 OK");
    ASSERT_TRUE(answer->Header("Content-Length"));
    // ReadAnswer reads exactly Content-Length body bytes, so a wrong length would also put every
    // later answer on this connection out of step.
    EXPECT_EQ(*answer->Header("Content-Length"), std::to_string(answer->body.size()));
    std::optional<std::string> result = ResultText(answer->body, "CVTestResult");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), c.size);
  }
  // The log keeps the request target as sent, in absolute form.
  EXPECT_TRUE(log_.WaitForLine("POST " + kRelayedTestUrl + " HTTP/1.1"));
}

TEST_F(RelayServices, TestOperationRefusesUnusableSizesWithAFault) {
  // Negative, non-numeric, empty, partly numeric and over-large sizes must each give status 500
  // with a SOAP fault naming retDataSize, not a result.
  for (std::string_view size : {"-1", "abc", "", "12x", "99999999999", "8388609"}) {
    SCOPED_TRACE(size);
    std::optional<WireAnswer> answer =
        Exchange(SoapRequest(kRelayedTestUrl, "CVTest", CvTestEnvelope(size)));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 500);
    EXPECT_NE(answer->body.find("<faultstring>retDataSize"), std::string::npos);
  }
}

TEST_F(RelayServices, SecurePathChecksBasicCredentials) {
  struct Case {
    const char* name;
    std::string headers;
    int status;
  };
  // In the last case, substr(20) drops the length of "Authorization:Basic " and keeps only the
  // token and its CR LF. The lower-case name and scheme before it must still be accepted.
  const Case cases[] = {
      {"no credentials", "", 401},
      {"wrong password", BasicHeader(kUser, "s3cret"), 401},
      {"wrong user", BasicHeader("Operator", kPassword), 401},
      {"other scheme", "Authorization:Bearer abc\r\n", 401},
      {"scheme only", "Authorization:Basic\r\n", 401},
      {"right", BasicHeader(kUser, kPassword), 200},
      {"scheme in small letters", "authorization:basic " + BasicHeader(kUser, kPassword).substr(20),
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<WireAnswer> answer =
        Exchange(SoapRequest(kRelayedSecureUrl, "CVTest", CvTestEnvelope("3"), c.headers));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // The challenge header must come with every 401 and with no 200.
    EXPECT_EQ(answer->Header("WWW-Authenticate") != nullptr, c.status == 401);
  }
  // The open path takes no credentials at all.
  std::optional<WireAnswer> open =
      Exchange(SoapRequest(kRelayedTestUrl, "CVTest", CvTestEnvelope("3")));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 200);
}

TEST(BasicAuthorisation, ComparesTheWholeCredentials) {
  struct Case {
    const char* name;
    std::optional<Credentials> expected;
    const char* header;  // null: no header
    bool authorised;
  };
  // IsAuthorised is called directly. With nothing configured any request passes, while a
  // configured pair, even an empty one, needs a header. The token must match whole: one padding
  // character short or one byte extra fails, blanks after the scheme are skipped, and a bare token
  // without "Basic" fails.
  const Case cases[] = {
      {"nothing configured", std::nullopt, nullptr, true},
      {"empty user and password", Credentials{"", ""}, "Basic Og==", true},
      {"empty pair, nothing sent", Credentials{"", ""}, nullptr, false},
      {"user:pw", Credentials{"user", "pw"}, "Basic dXNlcjpwdw==", true},
      {"blanks before token", Credentials{"user", "pw"}, "Basic   dXNlcjpwdw==", true},
      {"token cut", Credentials{"user", "pw"}, "Basic dXNlcjpwdw=", false},
      {"token longer", Credentials{"user", "pw"}, "Basic dXNlcjpwdw==x", false},
      {"user:pw1", Credentials{"user", "pw"}, "Basic dXNlcjpwdzE=", false},
      {"no scheme", Credentials{"user", "pw"}, "dXNlcjpwdw==", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    // A null header leaves the request with no Authorization header at all, which is not the same
    // as an empty value.
    if (c.header) request.headers.push_back({"Authorization", c.header});
    EXPECT_EQ(IsAuthorised(request, c.expected), c.authorised);
  }
}

TEST_F(RelayServices, CertificateRequestIsSignedByTheCaAndCarriesTheGatewaySection) {
  const std::string requestFile = MakeRequestFile("INV-7", kInventoryTrailer);
  ASSERT_FALSE(requestFile.empty());
  std::optional<WireAnswer> answer =
      Exchange(SoapRequest(kRelayedSecureUrl, "RequestBrokerCertificate",
                           CertificateEnvelope(requestFile), BasicHeader(kUser, kPassword)));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  std::optional<std::string> result = ResultText(answer->body, "RequestBrokerCertificateResult");
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->starts_with("-----BEGIN CERTIFICATE-----\n"));
  // kIssuedSection begins with the PEM end line, so this also checks that the section follows the
  // certificate with nothing between them.
  EXPECT_TRUE(EndsWith(*result, kIssuedSection)) << *result;
  // Checks the signature against this program's shared CA and the organisation taken from the
  // request.
  EXPECT_EQ(CheckIssuedCertificate(*result, CaPem(), "INV-7"), "");
}

// Seconds from now to the certificate's end of validity (and from its start to now); a
// large negative number when the text holds no certificate.
struct Validity {
  // Starts far below zero, so that every bound checked in the test fails when no certificate could
  // be read.
  long secondsLeft = -1'000'000'000;
  long secondsSinceStart = -1'000'000'000;
};
Validity ValidityOf(std::string_view text) {
  // PEM_read_bio_X509 takes the first certificate in the text and ignores the appended section
  // after its end line.
  enrol::BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  enrol::X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  Validity validity;
  int days = 0;
  int seconds = 0;
  if (!certificate) return validity;
  // A null time stands for now, and the difference runs from the first time to the second. For
  // example, 9 days and 86340 seconds give 9 * 86400 + 86340 = 863940; the 86400L keeps the
  // product in long.
  if (ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(certificate.get())) == 1) {
    validity.secondsLeft = days * 86400L + seconds;
  }
  if (ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(certificate.get()), nullptr) == 1) {
    validity.secondsSinceStart = days * 86400L + seconds;
  }
  return validity;
}

TEST_F(RelayServices, IssuedCertificatesAreValidForTheConfiguredDaysFromAnHourAgo) {
  struct Case {
    std::optional<int> validDays;  // nullopt: the default
    long expectedDays;
  };
  // nullopt leaves the default in DefaultConfig, which must give 365 days.
  const Case cases[] = {{std::nullopt, 365}, {10, 10}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedDays);
    RelayConfig config = DefaultConfig();
    if (c.validDays) config.validDays = *c.validDays;
    // Replaces the relay that SetUp started; the CA folder is shared, so the new relay signs with
    // the same CA.
    StartRelay(config);
    std::optional<WireAnswer> answer =
        Exchange(SoapRequest(kRelayedSecureUrl, "RequestBrokerCertificate",
                             CertificateEnvelope(MakeRequestFile("INV-7", "")),
                             BasicHeader(kUser, kPassword)));
    ASSERT_TRUE(answer);
    std::optional<std::string> result = ResultText(answer->body, "RequestBrokerCertificateResult");
    ASSERT_TRUE(result);
    const Validity validity = ValidityOf(*result);
    // A minute of slack for a slow machine between signing and this check.
    EXPECT_LE(validity.secondsLeft, c.expectedDays * 86400);
    EXPECT_GT(validity.secondsLeft, c.expectedDays * 86400 - 60);
    EXPECT_GE(validity.secondsSinceStart, 3600);
    EXPECT_LT(validity.secondsSinceStart, 3600 + 60);
  }
}

TEST_F(RelayServices, CertificateRequestsThatCannotBeSignedAreRefused) {
  struct Case {
    const char* name;
    std::string envelope;
    std::string headers;
    int status;
    const char* bodyHas;
  };
  const std::string auth = BasicHeader(kUser, kPassword);
  // Each refusal must name its cause in the answer body: 500 for envelopes that hold no signable
  // request, 401 when credentials are missing.
  const Case cases[] = {
      {"signature damaged", CertificateEnvelope(MakeTamperedRequestFile()), auth, 500,
       "signature does not verify"},
      {"no PEM block", CertificateEnvelope("[CVFW]\r\nKey=broker\r\n"), auth, 500,
       "no certificate request"},
      {"no request element", CvTestEnvelope("5"), auth, 500, "no request element"},
      {"not authorised", CertificateEnvelope(MakeRequestFile("INV-7", "")), "", 401,
       "credentials refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<WireAnswer> answer =
        Exchange(SoapRequest(kRelayedSecureUrl, "RequestBrokerCertificate", c.envelope, c.headers));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_NE(answer->body.find(c.bodyHas), std::string::npos) << answer->body;
  }
  // The certificate operation is not offered on the open path.
  std::optional<WireAnswer> open =
      Exchange(SoapRequest(kRelayedTestUrl, "RequestBrokerCertificate",
                           CertificateEnvelope(MakeRequestFile("INV-7", ""))));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 500);
  // The open path serves only CVTest, so the certificate operation there gets a SOAP fault, not a
  // 401.
  EXPECT_NE(open->body.find("unknown operation"), std::string::npos);
}

TEST_F(RelayServices, UploadIsTakenAndTheCertificateDeliveredIntoTheAgentFolder) {
  const std::string requestFile = MakeRequestFile("INV-9", kInventoryTrailer);
  // An upload's body is the request file itself, not a SOAP envelope.
  const std::string upload = "POST " + kRelayedUploadUrl +
                             " HTTP/1.1\r\nHost:core.example.test\r\n" +
                             "Content-Length:" + std::to_string(requestFile.size()) +
                             "\r\nContent-Type:text/xml\r\n\r\n" + requestFile;
  std::optional<WireAnswer> answer = Exchange(upload);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);

  const std::string path = agent_.Path() + "/tbxroot/broker/broker.crt";
  // The certificate is written to the agent folder apart from the answer. Waiting for the log line
  // means the read does not depend on the 200 arriving after the write.
  ASSERT_TRUE(log_.WaitForLine("delivered " + path));
  const std::string delivered = ReadFileText(path);
  EXPECT_TRUE(EndsWith(delivered, kIssuedSection)) << delivered;
  EXPECT_EQ(CheckIssuedCertificate(delivered, CaPem(), "INV-9"), "");
}

TEST_F(RelayServices, UploadOfSomethingElseIsRefusedAndNothingDelivered) {
  // Both a body that is not a request and an empty body must get 400.
  for (std::string_view body : {std::string_view("not a request"), std::string_view()}) {
    SCOPED_TRACE(body);
    std::optional<WireAnswer> answer = Exchange(
        "POST " + kRelayedUploadUrl + " HTTP/1.1\r\nContent-Length:" + std::to_string(body.size()) +
        "\r\n\r\n" + std::string(body));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
  }
  EXPECT_TRUE(log_.WaitForLine("upload refused"));
  // Checked after the refusals were logged, so no certificate file may exist by then.
  EXPECT_FALSE(std::filesystem::exists(agent_.Path() + "/tbxroot/broker/broker.crt"));
}

// Bytes that are not an acceptable request: the answer's status, then the connection ends.
TEST_F(RelayServices, UnacceptableRequestsAreAnsweredAndClosed) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  std::string manyHeaders = "POST / HTTP/1.1\r\n";
  // 150 header lines must exceed the relay's limit on headers and draw 431.
  for (int i = 0; i < 150; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
  // Each case stands for one way the head can be unacceptable. The binary case passes the length
  // 12 explicitly so that the embedded NUL and the bytes after it are sent.
  const Case cases[] = {
      {"one word", "GARBAGE\r\n\r\n", 400},
      {"binary", std::string("\x01\x02\xff\xfe \x00 x\r\n\r\n", 12), 400},
      {"version", "POST / HTTP/2.0\r\n\r\n", 505},
      {"target without slash", "POST index.html HTTP/1.1\r\n\r\n", 400},
      {"URL without host", "POST http:///x HTTP/1.1\r\n\r\n", 400},
      {"header without colon", "POST / HTTP/1.1\r\nNoColon\r\n\r\n", 400},
      {"empty header name", "POST / HTTP/1.1\r\n: v\r\n\r\n", 400},
      {"folded header", "POST / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 400},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"body too large", "POST / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n", 413},
      {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
      {"request line too long", "POST /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"too many headers", manyHeaders + "\r\n", 431},
      {"unknown misbehaviour", "POST / HTTP/1.1\r\nX-Standin-Misbehave: bogus\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new connection for each case, because the relay closes after each of these answers.
    RawClient client(Address());
    ASSERT_TRUE(client.Send(c.bytes));
    std::optional<WireAnswer> answer = client.ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // After the answer only the close may follow, with no further bytes.
    EXPECT_TRUE(client.PeerClosed());
  }
  // The relay goes on serving.
  std::optional<WireAnswer> after =
      Exchange(SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("2")));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(RelayServices, UnknownPathsAndMethodsAreRefusedButTheConnectionKept) {
  struct Case {
    std::string bytes;
    int status;
  };
  // The third case names an operation "Other" in the service namespace, which the test service
  // does not offer, so it gets a fault.
  const Case cases[] = {
      {"POST /nowhere HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404},
      {"GET " + kRelayedTestUrl + " HTTP/1.1\r\n\r\n", 405},
      {"POST " + kRelayedTestUrl + " HTTP/1.1\r\nSOAPAction:" + http::kServiceNamespace +
           "Other\r\nContent-Length: 0\r\n\r\n",
       500},
  };
  // One connection for all cases: each next answer arrives only if the refusal before it kept the
  // connection open.
  RawClient client(Address());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ASSERT_TRUE(client.Send(c.bytes));
    std::optional<WireAnswer> answer = client.ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
  }
}

TEST_F(RelayServices, IdleAndUnfinishedConnectionsAreClosed) {
  RelayConfig config = DefaultConfig();
  // 100 ms lets the idle close happen quickly, while kGuardMs still bounds a relay that never
  // closes.
  config.idleTimeoutMs = 100;
  StartRelay(config);
  const std::string request = SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("2"));
  struct Case {
    std::string_view sent;
    bool answered;  // a whole request: answered, then idle until the next
  };
  // The cases are nothing sent, a head cut short, and a whole request; none of them may get more
  // than its answer before the close.
  const Case cases[] = {
      {"", false}, {"POST / HTTP/1.1\r\nHost: x", false}, {request, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    RawClient client(Address());
    ASSERT_TRUE(client.Send(c.sent));
    if (c.answered) {
      std::optional<WireAnswer> answer = client.ReadAnswer();
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 200);
    }
    EXPECT_EQ(client.ReadUntilClosed(), "");
    EXPECT_TRUE(client.PeerClosed());
  }
}

// Between requests a connection waits for the next one however it comes: sent with the
// one before, sent later, or not at all when the client ends the connection.
TEST_F(RelayServices, KeptAliveConnectionTakesItsNextRequestsOrItsEnd) {
  // A CVTest result of size n is the first n capital letters, so sizes 3, 5, 9 and 1 give ABC,
  // ABCDE, ABCDEFGHI and A.
  auto request = [](const char* size) {
    return SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope(size));
  };
  RawClient client(Address());
  // Two requests in one send: the relay must answer both, in order, from what it already buffered.
  ASSERT_TRUE(client.Send(request("3") + request("5")));
  for (const char* expected : {"ABC", "ABCDE"}) {
    std::optional<WireAnswer> answer = client.ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(ResultText(answer->body, "CVTestResult"), expected);
  }
  // The relay has nothing left to read: this request finds the connection idle.
  ASSERT_TRUE(client.Send(request("1")));
  std::optional<WireAnswer> later = client.ReadAnswer();
  ASSERT_TRUE(later);
  EXPECT_EQ(ResultText(later->body, "CVTestResult"), "A");
  // Ending the sending half between requests must make the relay close without sending anything
  // more.
  client.ShutdownSending();
  EXPECT_EQ(client.ReadUntilClosed(), "");
  EXPECT_TRUE(client.PeerClosed());
}

// Kept-alive connections waiting for a next request count towards the limit until they end.
TEST_F(RelayServices, IdleConnectionsCountTowardsTheLimitUntilTheyEnd) {
  const std::string request = SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("1"));
  std::vector<std::unique_ptr<RawClient>> idle;
  // Each client finishes one exchange and then stays open and idle, holding one place of the
  // limit.
  for (std::size_t i = 0; i < HttpServer::kMaxConnections; ++i) {
    idle.push_back(std::make_unique<RawClient>(Address()));
    ASSERT_TRUE(idle.back()->Send(request));
    std::optional<WireAnswer> answer = idle.back()->ReadAnswer();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
  }
  std::optional<WireAnswer> refused = Exchange(request);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  // One client leaves: its connection closes and a new one is served.
  idle.front()->ShutdownSending();
  // Waiting for the close makes sure the place is free before the next Exchange.
  EXPECT_EQ(idle.front()->ReadUntilClosed(), "");
  std::optional<WireAnswer> served = Exchange(request);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  // The others are still served on their connections.
  ASSERT_TRUE(idle.back()->Send(request));
  std::optional<WireAnswer> again = idle.back()->ReadAnswer();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
}

// Each connection is served on a thread of its own, so that held ones keep no other
// waiting; past the limit a connection gets a 503 and the close.
TEST_F(RelayServices, ConnectionsUpToTheLimitAreServedAtOnceAndOneMoreRefused) {
  std::vector<std::unique_ptr<RawClient>> held;
  for (std::size_t i = 0; i < HttpServer::kMaxConnections; ++i) {
    held.push_back(std::make_unique<RawClient>(Address()));
    // The silent misbehaviour reads the request and never answers, so each of these connections
    // keeps its thread busy.
    ASSERT_TRUE(held.back()->Send(SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("1"),
                                              "X-Standin-Misbehave: silent\r\n")));
  }
  // Every held request has been read, each by its own thread.
  ASSERT_TRUE(log_.WaitForLine("POST", HttpServer::kMaxConnections));
  RawClient refused(Address());
  ASSERT_TRUE(refused.Send(SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("1"))));
  std::optional<WireAnswer> answer = refused.ReadAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 503);
  EXPECT_TRUE(refused.PeerClosed());
  EXPECT_TRUE(log_.WaitForLine("connection refused: too many connections"));
  // The held clients must have been sent nothing, not even a close, by the refusal of the extra
  // one.
  for (const std::unique_ptr<RawClient>& client : held) EXPECT_FALSE(client->ReadableNow());
}

// A connection its client has already ended no longer counts, though its thread, busy
// with a slow answer (as any thread may be under load), has not noticed yet: the next
// client is served, not refused.
TEST_F(RelayServices, ConnectionsTheirClientsEndedDoNotCountTowardsTheLimit) {
  const std::string slow = SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("1"),
                                       "X-Standin-Misbehave: slow:3600000\r\n");
  const std::string request = SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("1"));
  // A reset ends each held connection abruptly; in the other pass held.clear() closes them
  // normally.
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    StartRelay(DefaultConfig());
    // log_ lives through both passes, so the POST lines already logged are counted first and only
    // this relay's new ones are waited for.
    const std::vector<std::string> lines = log_.Lines();
    const std::size_t posts = static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(),
        [](const std::string& line) { return line.find("POST") != std::string::npos; }));
    std::vector<std::unique_ptr<RawClient>> held;
    for (std::size_t i = 0; i < HttpServer::kMaxConnections; ++i) {
      held.push_back(std::make_unique<RawClient>(Address()));
      ASSERT_TRUE(held.back()->Send(slow));
    }
    // Every held request has been read, each by its own thread.
    ASSERT_TRUE(log_.WaitForLine("POST", posts + HttpServer::kMaxConnections));
    for (const std::unique_ptr<RawClient>& client : held) {
      if (reset) client->Reset();
    }
    held.clear();
    // The held threads are still inside the hour-long slow answer, yet this request must be
    // served, not refused.
    std::optional<WireAnswer> answer = Exchange(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
  }
}

TEST_F(RelayServices, ClientWaitingForLeaveToSendItsBodyGetsIt) {
  const std::string request = SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("9"),
                                          "Expect: 100-continue\r\n");
  // Points just past the blank line, so that the first send is the head alone.
  const std::size_t headEnd = request.find("\r\n\r\n") + 4;
  RawClient client(Address());
  ASSERT_TRUE(client.Send(request.substr(0, headEnd)));
  std::optional<WireAnswer> interim = client.ReadAnswer();
  ASSERT_TRUE(interim);
  // The interim answer has no Content-Length, so ReadAnswer takes no body and raw holds only the
  // status line and the blank line.
  EXPECT_EQ(interim->raw, "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(client.Send(request.substr(headEnd)));
  std::optional<WireAnswer> answer = client.ReadAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(ResultText(answer->body, "CVTestResult"), "ABCDEFGHI");
}

// Waits until the relay has released the record (the writer's lock is the client's sign),
// then reads it.
std::string CompletedRecord(const std::string& path) {
  // "(missing)" makes the comparison in the test fail and show why. AcquireWaiting returns only
  // once the relay's writer lock on the record can be taken.
  if (!platform::PathExists(path.c_str()) ||
      !platform::FileWriterLock::AcquireWaiting(path.c_str())) {
    return "(missing)";
  }
  return ReadFileText(path);
}

// The record of a request to "/a?b=\"c\"&d" that the relay refused, with its time stamps
// removed and the values that vary replaced (the client's address C, times T, durations
// and sizes N).
std::string RefusedRecord(const std::string& misbehaviour, const std::string& status,
                          const std::string& desc) {
  // The path shows up escaped with &quot; and &amp;; status and desc fill both answer lines.
  const std::string answer = "\"status=" + status + "\" \"desc=" + desc + "\"";
  return "0 T: relay.request.received - \"client=C\" \"verb=POST\" "
         "\"path=/a?b=&quot;c&quot;&amp;d\" \"bytes=N\" \"time=T\"\n"
         "0 T: relay.request.headers - \"header=Content-Length: 0\" \"header=CVDiagnostic: 1\" "
         "\"header=X-Standin-Misbehave: " + misbehaviour + "\"\n"
         "0 T: relay.step.finished - \"step=receive\" \"result=ok\" \"ms=N\"\n"
         "0 T: internal.httpbase.http.startsession - \"host=\" \"proxy=\" \"proxyuser=\"\n"
         "0 T: internal.httpbase.http.connectaddr - \"addr=127.0.0.1\"\n"
         "0 T: relay.core.connected - \"core=\" \"route=gateway\" "
         "\"gateway=gatehouse.example.test\" \"ms=N\"\n"
         "0 T: internal.httpbase.http.request - \"verb=POST\" \"path=/a\"\n"
         "0 T: relay.step.finished - \"step=forward\" \"result=ok\" \"ms=N\"\n"
         "1 T: relay.step.finished - \"step=service\" \"result=failed\" \"ms=N\"\n"
         "0 T: internal.httpbase.http.response -\n"
         "1 T: internal.httpbase.http.responsefinished - " + answer + "\n"
         "1 T: relay.answer.relayed - " + answer + " \"bytes=N\" \"ms=N\"\n"
         "0 T: relay.step.finished - \"step=answer\" \"result=ok\" \"ms=N\"\n"
         "1 T: relay.request.finished - \"result=failed\" \"time=T\"\n";
}

TEST_F(RelayServices, DiagnosticRecordIsWrittenOnlyWhenAskedFor) {
  RelayConfig config = DefaultConfig();
  // Diagnostic records go to the temp folder, here agent_, so that the test can find them.
  config.tempFolder = agent_.Path();
  StartRelay(config);
  struct Case {
    const char* header;
    const char* misbehaviour;
    std::string expected;  // empty: no record
  };
  // Only "CVDiagnostic: 1" asks for a record; a 0 or no header at all must leave no file.
  const Case cases[] = {
      {"CVDiagnostic: 1\r\n", "none", RefusedRecord("none", "404", "Not Found")},
      {"CVDiagnostic: 1\r\n", "server-error",
       RefusedRecord("server-error", "500", "Internal Server Error")},
      {"CVDiagnostic: 0\r\n", "none", ""},
      {"", "none", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header) + c.misbehaviour);
    RawClient client(Address());
    ASSERT_TRUE(client.Send(std::string("POST /a?b=\"c\"&d HTTP/1.1\r\nContent-Length: 0\r\n") +
                            c.header + kMisbehaveHeader + ": " + c.misbehaviour + "\r\n\r\n"));
    ASSERT_TRUE(client.ReadAnswer());
    // The record's name includes the client's local port, which tells one connection's record
    // apart from another's.
    const std::string path = agent_.Path() + "/cvgh" + std::to_string(client.LocalPort()) + ".diag";
    if (c.expected.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    std::string record = CompletedRecord(path);
    // Time stamps are "T:hh:mm:ss".
    for (std::size_t at = record.find(" T:"); at != std::string::npos;
         at = record.find(" T:", at + 1)) {
      ASSERT_GE(record.size(), at + 11);
      EXPECT_EQ(record[at + 5], ':');
      EXPECT_EQ(record[at + 8], ':');
      record.erase(at + 3, 8);
    }
    // Replaces the client's port, the full time stamp with milliseconds, and the ms and bytes
    // counts, which change from run to run.
    record = std::regex_replace(record, std::regex(R"re("client=127\.0\.0\.1:\d+")re"), "\"client=C\"");
    record = std::regex_replace(record, std::regex(R"re("time=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}")re"),
                                "\"time=T\"");
    record = std::regex_replace(record, std::regex(R"re("(ms|bytes)=(\d+)")re"), "\"$1=N\"");
    EXPECT_EQ(record, c.expected);
  }
}

TEST_F(RelayServices, DiagnosticRecordStaysBusyWhileTheRequestIsBeingHandled) {
  RelayConfig config = DefaultConfig();
  config.tempFolder = agent_.Path();
  StartRelay(config);
  RawClient client(Address());
  ASSERT_TRUE(client.Send(SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("3"),
                                      "CVDiagnostic: 1\r\nX-Standin-Misbehave: slow:3600000\r\n")));
  // The POST line shows the request was read; the slow answer then keeps the handling going for an
  // hour.
  ASSERT_TRUE(log_.WaitForLine("POST"));
  const std::string path = agent_.Path() + "/cvgh" + std::to_string(client.LocalPort()) + ".diag";
  // While the request is being handled, the record is busy and yet already readable up to the
  // forwarding.
  EXPECT_TRUE(platform::IsFileBusy(path.c_str()));
  EXPECT_NE(ReadFileText(path).find("internal.httpbase.http.request - \"verb=POST\""),
            std::string::npos);
  // Destroying the relay while its thread is still in the slow answer must release the record.
  relay_.reset();
  EXPECT_FALSE(platform::IsFileBusy(path.c_str()));
}

TEST_F(RelayServices, ConnectionCloseIsHonoured) {
  RawClient client(Address());
  ASSERT_TRUE(client.Send(
      SoapRequest(http::kTestServicePath, "CVTest", CvTestEnvelope("4"), "Connection: close\r\n")));
  std::optional<WireAnswer> answer = client.ReadAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(client.PeerClosed());
}

}  // namespace

}  // namespace gw::relay
