/*
 * Runs one SOAP "CVTest" exchange through the local relay. SetSizes fills a buffer with random
 * capital letters, and each setter drops any prepared request. The first SendTestRequest after
 * that builds the path, envelope and headers, then reuses them for later sends. SendTestRequest
 * connects and writes head and envelope; ReadTestResponse reads the answer, checks that the text
 * between the result tags is exactly as long as asked, and closes the connection. ResetTest clears
 * the texts, buffers and result and deletes this test's diagnostic file.
 */
#include "conntest/connection_test.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "conntest/diagnostic_file.h"
#include "gateway/agent_paths.h"
#include "http/base64.h"
#include "http/core_services.h"
#include "http/text_util.h"
#include "platform/platform.h"
#include "shell/trace_log.h"

namespace {

// Every wait for a byte of the answer's status line and headers.
constexpr int kAnswerWaitSeconds = 480;

constexpr const char* kResultOpenTag = "<CVTestResult>";
constexpr const char* kResultCloseTag = "</CVTestResult>";

// snprintf cuts the text to 259 characters plus its NUL, and a null text becomes empty, so each
// field always holds a terminated string.
void CopyText(char (&field)[260], const char* text) {
  std::snprintf(field, sizeof field, "%s", text != nullptr ? text : "");
}

bool SizeInRange(int size) { return size >= 0 && size <= kMaxTestContentSize; }

// Each ping thread draws its own letters; no state is shared between threads.
char RandomLetter() {
  // Seeded from random_device at each thread's first call; the modulo maps each draw onto 'A' to
  // 'Z'.
  thread_local std::minstd_rand generator{std::random_device{}()};
  return static_cast<char>('A' + generator() % 26);
}

// A "Content-Length" value made of decimal digits only and not above the limit;
// -1 for anything else (empty, signed, not a number, absurdly large).
long ParseContentLength(const char* text) {
  // Checking after each digit stops a long run of digits before the value grows further; "12"
  // gives 1 then 12, while "1x" and "-5" give -1.
  if (*text == '\0') return -1;
  long length = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    length = length * 10 + (*p - '0');
    if (length > kMaxTestContentSize) return -1;
  }
  return length;
}

// Reads exactly `length` bytes of the answer's body; false when a read fails first.
bool ReadBody(CHTTPSession& session, std::string& body, long length) {
  // Sized up front so each read writes straight into the string; a length of 0 skips the loop and
  // yields an empty body.
  body.resize(static_cast<std::size_t>(length));
  long received = 0;
  while (received < length) {
    int count = 0;
    if (session.Read(body.data() + received, static_cast<int>(length - received), &count, -1) !=
        HTTP_OK) {
      return false;
    }
    received += count;
  }
  return true;
}

}  // namespace

std::string BuildTestEnvelope(int sizeData, const char* data, int retDataSize) {
  std::string envelope;
  envelope.reserve(std::strlen(data) + 512);
  envelope += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  envelope +=
      "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n";
  envelope += "\t<soap:Body>\n";
  envelope += "\t\t<CVTest xmlns=\"";
  envelope += kServiceNamespace;
  envelope += "\">\n";
  envelope += "\t\t\t<sizeData>" + std::to_string(sizeData) + "</sizeData>";
  envelope += "\t\t\t<data>";
  envelope += data;
  envelope += "</data>";
  envelope += "\t\t\t<retDataSize>" + std::to_string(retDataSize) + "</retDataSize>";
  envelope += "\t\t</CVTest>\n\t</soap:Body>\n</soap:Envelope>";
  return envelope;
}

ConnectionTest::ConnectionTest() = default;

ConnectionTest::~ConnectionTest() { ResetTest(); }

void ConnectionTest::SetWebPath(const char* webPath) {
  CopyText(webPath_, webPath);
  request_.reset();
}

void ConnectionTest::SetCredentials(const char* user, const char* password) {
  CopyText(user_, user);
  CopyText(password_, password);
  request_.reset();
}

void ConnectionTest::SetSizes(int sizeData, int retDataSize) {
  sizeData_ = sizeData;
  retDataSize_ = retDataSize;
  request_.reset();
  // Both buffers are freed before the range check, so out-of-range sizes leave them null and the
  // next send refuses; SetSizes(-1, 10) ends with no buffers.
  data_.reset();
  returnBuffer_.reset();
  if (!SizeInRange(sizeData) || !SizeInRange(retDataSize)) return;
  data_.reset(new (std::nothrow) char[static_cast<std::size_t>(sizeData) + 1]);
  returnBuffer_.reset(new (std::nothrow) char[static_cast<std::size_t>(retDataSize) + 1]);
  // If either allocation failed, both are dropped, so the buffers are present together or absent
  // together.
  if (!data_ || !returnBuffer_) {
    data_.reset();
    returnBuffer_.reset();
    return;
  }
  for (int i = 0; i < sizeData; ++i) data_[i] = RandomLetter();
  data_[sizeData] = '\0';
  returnBuffer_[0] = '\0';
}

void ConnectionTest::SetDiagnostic(int flag) { diagnostic_ = flag; }

void ConnectionTest::PrepareRequest() {
  PreparedRequest& request = request_.emplace();
  request.relay = platform::RelayAddress();
  // A missing name stays empty; the relay then refuses the request.
  GetCoreServerName(request.coreServer, sizeof request.coreServer);
  request.path = std::string("http://") + request.coreServer + webPath_;
  request.envelope = BuildTestEnvelope(sizeData_, data_.get(), retDataSize_);
  request.contentLength = std::to_string(request.envelope.size());
  request.soapAction = std::string(kServiceNamespace) + "CVTest";
  char credentials[512] = {};
  // Both a user and a password are needed and the encoding must succeed; otherwise the request
  // carries no Authorization header.
  if (user_[0] != '\0' && password_[0] != '\0' &&
      MakeBasicCredentials(credentials, sizeof credentials, user_, password_) == 0) {
    request.authorization = std::string("Basic ") + credentials;
  }
}

bool ConnectionTest::SendTestRequest() {
  if (!data_ || !returnBuffer_) {
    TraceLog::Printf(3, "Test sizes not usable; size = %d, return size = %d", sizeData_,
                     retDataSize_);
    return false;
  }
  if (!request_) PrepareRequest();
  const PreparedRequest& request = *request_;

  InitSockets();
  if (session_.StartSession(request.relay.c_str(), 30, nullptr, nullptr, nullptr) != HTTP_OK) {
    return false;
  }
  // Four fixed headers plus at most Authorization and CVDiagnostic fill six of the seven slots;
  // the slots after the last header stay null.
  const char* names[7] = {"Host", "Content-Length", "Content-Type", "SOAPAction"};
  const char* values[7] = {request.coreServer, request.contentLength.c_str(), "text/xml",
                           request.soapAction.c_str()};
  int count = 4;
  if (!request.authorization.empty()) {
    names[count] = "Authorization";
    values[count++] = request.authorization.c_str();
  }
  if (diagnostic_ != 0) {
    names[count] = "CVDiagnostic";
    values[count++] = "1";
  }

  // A request that did not go out whole must not keep the relay's connection until the
  // next test.
  if (session_.SendRequest("POST", request.path.c_str(), names, values, nullptr) != HTTP_OK) {
    TraceLog::Printf(3, "%s", "Could not make HTTP request");
    session_.Close(0);
    return false;
  }
  if (session_.Write(request.envelope.data(), static_cast<int>(request.envelope.size()),
                     nullptr) != HTTP_OK) {
    TraceLog::Printf(3, "%s", "Could not write soap to server");
    session_.Close(0);
    return false;
  }
  unsigned short port = 0;
  if (platform::LocalPort(session_.GetSocket(), port)) localPort_ = port;
  // 1 here means only that the request went out; ReadTestResponse replaces it with the verdict.
  result_ = 1;
  return true;
}

void ConnectionTest::ReadTestResponse() {
  result_ = 0;
  // Cleared first so that, while the answer is being read, the result reads 0 rather than the 1
  // the send left.
  result_ = CheckTestResponse() ? 1 : 0;
  session_.Close(0);
}

bool ConnectionTest::CheckTestResponse() {
  // Interim answers without a length are skipped; the final one has a length or fails.
  int status = 0;
  int rc = HTTP_OK;
  for (;;) {
    rc = session_.ReadResponse(&status, kAnswerWaitSeconds);
    // A transport failure or a status above 202 ends the loop as a failure; an answer up to 202
    // without Content-Length is skipped, e.g. a "100 Continue" before a "200" with a length.
    if (rc != HTTP_OK || status > 202) break;
    if (status >= 100 && session_.GetHeader("Content-Length") != nullptr) break;
  }
  if (rc != HTTP_OK || status > 202) {
    TraceLog::Printf(3, "Response problem; ret = %d, status = %d", rc, status);
    return false;
  }

  // Only the break that found this header gets past the check above, so lengthText is not null
  // here.
  const char* lengthText = session_.GetHeader("Content-Length");
  const long length = ParseContentLength(lengthText);
  if (length < 0) {
    TraceLog::Printf(3, "Soap response length not usable; Content-Length = %.32s", lengthText);
    return false;
  }
  std::string answer;
  if (!ReadBody(session_, answer, length)) {
    TraceLog::Printf(3, "%s", "Could not read soap return content");
    return false;
  }

  // The answer is searched as text: it ends at its first NUL.
  const char* body = answer.c_str();
  const char* open = FindNoCase(body, kResultOpenTag);
  if (open == nullptr) {
    TraceLog::Printf(3, "%s", "Could not find result in soap response");
    return false;
  }
  const char* start = open + std::strlen(kResultOpenTag);
  const char* close = FindNoCase(start, kResultCloseTag);
  // A missing closing tag reports the size as -1, which no request can ask for.
  const long returned = close == nullptr ? -1 : close - start;
  if (returned != retDataSize_) {
    TraceLog::Printf(3, "Soap response contains error; ret size = %d, expected %d",
                     static_cast<int>(returned), retDataSize_);
    return false;
  }
  // returned equals retDataSize_ here and the buffer has retDataSize_ + 1 bytes, so the copy and
  // its NUL fit.
  std::memcpy(returnBuffer_.get(), start, static_cast<std::size_t>(returned));
  returnBuffer_[returned] = '\0';
  return true;
}

bool ConnectionTest::RunTest() {
  // True means only that the exchange happened, even when the answer was wrong; the verdict is the
  // result.
  if (!SendTestRequest()) return false;
  ReadTestResponse();
  return true;
}

void ConnectionTest::ResetTest() {
  webPath_[0] = '\0';
  user_[0] = '\0';
  password_[0] = '\0';
  request_.reset();
  data_.reset();
  returnBuffer_.reset();
  char diagFile[260];
  // Runs before localPort_ is cleared, because the file's name is derived from this test's state.
  if (GetDiagFileName(*this, diagFile, sizeof diagFile)) platform::DeleteFileAt(diagFile);
  localPort_ = 0;
  lastSeenSize_ = 0;
  result_ = 0;
  session_.Close(0);
}
