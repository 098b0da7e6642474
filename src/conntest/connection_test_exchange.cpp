// The SOAP test exchange: building and sending the "CVTest" request, reading and checking
// its answer.
#include "conntest/connection_test_exchange.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "conntest/diagnostic_file.h"
#include "gateway/agent_paths.h"
#include "http/base64.h"
#include "http/core_services.h"
#include "http/http_exchange.h"
#include "platform/platform.h"
#include "shell/trace_log.h"

namespace gw::conntest {

namespace {

// Every wait for a byte of the answer's status line and headers.
constexpr int kAnswerWaitSeconds = 480;

constexpr const char* kResultOpenTag = "<CVTestResult>";
constexpr const char* kResultCloseTag = "</CVTestResult>";

bool SizeInRange(int size) { return size >= 0 && size <= kMaxTestContentSize; }

// Each ping thread draws its own letters; no state is shared between threads.
char RandomLetter() {
  // Seeded from random_device at each thread's first call; the modulo maps each draw onto 'A' to
  // 'Z'.
  thread_local std::minstd_rand generator{std::random_device{}()};
  return static_cast<char>('A' + generator() % 26);
}

// Only digits count as a length; answers up to 202 without one are interim.
const http::ExchangeOptions kExchange = [] {
  // Built once by an immediately invoked lambda and shared read-only by every exchange of every
  // test.
  http::ExchangeOptions options;
  options.lengthRule = http::LengthRule::DigitsOnly;
  // The body limit is the same kMaxTestContentSize that bounds the sizes a test may ask for.
  options.maxBodyLength = kMaxTestContentSize;
  options.interimRule = http::InterimRule::UntilLength;
  options.answerWaitSeconds = kAnswerWaitSeconds;
  // A request that did not go out whole must not keep the relay's connection until the
  // next test.
  options.closeOnSendFailure = true;
  options.requestFailedLine = "Could not make HTTP request";
  options.writeFailedLine = "Could not write soap to server";
  options.answerFailedLine = [](int code, int status) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "Response problem; ret = %d, status = %d",
                            code, status);
  };
  options.refusedLengthLine = [](const char* value) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "Soap response length not usable; Content-Length = %.32s", value);
  };
  options.bodyFailedLine = "Could not read soap return content";
  return options;
}();

}  // namespace

std::string BuildTestEnvelope(int sizeData, const char* data, int retDataSize) {
  // Starts from the shared SOAP head for "CVTest"; the tail below closes the CVTest element, the
  // body and the envelope.
  std::string envelope = http::SoapRequestHead("CVTest");
  envelope.reserve(envelope.size() + std::strlen(data) + 256);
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
  platform::CopyBounded(webPath_, webPath);
  request_.reset();
}

void ConnectionTest::SetCredentials(const char* user, const char* password) {
  platform::CopyBounded(user_, user);
  platform::CopyBounded(password_, password);
  request_.reset();
}

void ConnectionTest::SetSizes(int sizeData, int retDataSize) {
  sizeData_ = sizeData;
  retDataSize_ = retDataSize;
  request_.reset();
  // Both buffers are freed before the range check, so out-of-range sizes leave them null and the
  // next send fails with UnusableSizes; SetSizes(-1, 10), for example, ends with no buffers.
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
  request.coreServer[0] = '\0';
  gateway::GetCoreServerName(request.coreServer, sizeof request.coreServer);
  request.path = std::string("http://") + request.coreServer + webPath_;
  request.envelope = BuildTestEnvelope(sizeData_, data_.get(), retDataSize_);
  request.contentLength = std::to_string(request.envelope.size());
  request.soapAction = std::string(http::kServiceNamespace) + "CVTest";
  char credentials[512] = {};
  // Both a user and a password are needed and the encoding must succeed; otherwise no
  // Authorization header is sent.
  if (user_[0] != '\0' && password_[0] != '\0' &&
      http::MakeBasicCredentials(credentials, sizeof credentials, user_, password_) == 0) {
    request.authorization = std::string("Basic ") + credentials;
  }
}

bool ConnectionTest::SendTestRequest() {
  // Whoever waits for the send learns of its end, however it ends.
  struct SendEnd {
    ConnectionTest& test;
    ~SendEnd() { test.EndSend(); }
  } const end{*this};
  // Refused is the default so that a failed connect or send, which sets nothing else, reports it;
  // only the size check and success overwrite it.
  failure_ = TestFailure::Refused;
  if (!data_ || !returnBuffer_) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "Test sizes not usable; size = %d, return size = %d", sizeData_,
                            retDataSize_);
    failure_ = TestFailure::UnusableSizes;
    return false;
  }
  if (!request_) PrepareRequest();
  const PreparedRequest& request = *request_;

  http::InitSockets();
  if (session_.StartSession(request.relay.c_str(), 30, nullptr, nullptr, nullptr) !=
      http::HTTP_OK) {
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

  if (http::SendExchangeRequest(session_, request.path.c_str(), names, values, request.envelope,
                                kExchange) != http::HTTP_OK) {
    return false;
  }
  // The local port only names the relay's diagnostic file; a test without one (every
  // exchange of the ping runner) spares the call.
  unsigned short port = 0;
  if (diagnostic_ != 0 && platform::LocalPort(session_.GetSocket(), port)) {
    localPort_ = port;
    // A new connection gets a new diagnostic file, so the drop mark of the previous one no longer
    // applies.
    diagFileDropped_ = false;
  }
  failure_ = TestFailure::None;
  // 1 here means only that the request went out; ReadTestResponse replaces it with the verdict.
  result_ = 1;
  return true;
}

void ConnectionTest::ReadTestResponse() {
  result_ = 0;
  // Cleared first so that, while the answer is read, GetResult gives 0 rather than the 1 the send
  // left.
  result_ = CheckTestResponse() ? 1 : 0;
  session_.Close(0);
}

bool ConnectionTest::CheckTestResponse() {
  std::string answer;
  bool timedOut = false;
  // The body is read only after the status and headers passed; a timeout in either read reports
  // TimedOut, any other failure BadAnswer.
  if (!http::ReadExchangeAnswer(session_, kExchange, nullptr, &timedOut) ||
      !http::ReadExchangeBody(session_, kExchange, answer, &timedOut)) {
    failure_ = timedOut ? TestFailure::TimedOut : TestFailure::BadAnswer;
    return false;
  }

  // The answer is searched as text: it ends at its first NUL.
  const std::string_view body(answer.c_str());
  const http::TaggedText cut = http::CutBetweenTags(body, kResultOpenTag, kResultCloseTag);
  if (!cut.openFound) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "%s",
                            "Could not find result in soap response");
    failure_ = TestFailure::BadAnswer;
    return false;
  }
  // A missing closing tag reports the size as -1, which no request can ask for.
  const long returned = cut.closeFound ? static_cast<long>(cut.end - cut.start) : -1;
  if (returned != retDataSize_) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "Soap response contains error; ret size = %d, expected %d",
                            static_cast<int>(returned), retDataSize_);
    failure_ = TestFailure::WrongSize;
    return false;
  }
  // returned equals retDataSize_ here and the buffer holds retDataSize_ + 1 bytes, so the copy and
  // its NUL fit.
  std::memcpy(returnBuffer_.get(), body.data() + cut.start, static_cast<std::size_t>(returned));
  returnBuffer_[returned] = '\0';
  return true;
}

void ConnectionTest::EndSend() {
  {
    // The flag is set under the lock that WaitUntilSent's predicate reads, so a waiter cannot
    // check it and then miss the notification.
    const std::lock_guard<std::mutex> guard(progressLock_);
    sendEnded_ = true;
  }
  progress_.notify_all();
}

bool ConnectionTest::WaitUntilSent(unsigned milliseconds) {
  std::unique_lock<std::mutex> lock(progressLock_);
  // The predicate guards against spurious wakeups and returns at once when the send had already
  // ended before the wait began.
  progress_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                     [this] { return sendEnded_ || cancelled_; });
  return sendEnded_ && !cancelled_;
}

void ConnectionTest::Cancel() {
  {
    const std::lock_guard<std::mutex> guard(progressLock_);
    cancelled_ = true;
  }
  progress_.notify_all();
  // Aborting the session makes a connect, send or read blocked in another thread fail at once, so
  // the worker ends too.
  session_.Abort();
}

bool ConnectionTest::IsCancelled() const {
  const std::lock_guard<std::mutex> guard(progressLock_);
  return cancelled_;
}

bool ConnectionTest::RunTest() {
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
  char diagFile[platform::kPathSize];
  // Runs before localPort_ is cleared, because the file's name depends on the port.
  if (GetDiagFileName(*this, diagFile, sizeof diagFile)) platform::DeleteFileAt(diagFile);
  localPort_ = 0;
  lastSeenSize_ = 0;
  diagFileDropped_ = false;
  result_ = 0;
  failure_ = TestFailure::None;
  {
    const std::lock_guard<std::mutex> guard(progressLock_);
    // Cleared so the next WaitUntilSent waits for the next send; cancelled_ is left as it is, so a
    // cancelled test stays cancelled.
    sendEnded_ = false;
  }
  session_.Close(0);
}

}  // namespace gw::conntest
