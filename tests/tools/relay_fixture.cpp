// Helpers for the relay's tests: raw client, log recorder, request makers, certificate
// checker.
#include "relay_fixture.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "enrol/openssl_handles.h"
#include "http/core_services.h"
#include "platform/socket.h"
#include "support/fake_machine.h"

namespace gw::relay {

namespace {

enrol::X509ReqPtr MakeRequest(std::string_view organisation) {
  // A fresh 1024-bit RSA key for each request; every field of the subject is fixed except the
  // organisation.
  enrol::PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024)));
  enrol::X509ReqPtr request(X509_REQ_new());
  if (!key || !request) return nullptr;
  X509_NAME* name = X509_REQ_get_subject_name(request.get());
  const std::string org(organisation);
  const std::pair<const char*, const char*> entries[] = {
      {"C", "NA"},        {"ST", "AB"},      {"L", "CVFW Client"},
      {"O", org.c_str()}, {"OU", "PC-0042"}, {"CN", "pc-0042.example.test"}};
  for (const auto& [field, value] : entries) {
    if (X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value), -1, -1, 0) != 1) {
      return nullptr;
    }
  }
  // Version 0 is the encoding of a version 1 request; the request is signed with its own key, and
  // any failure gives nullptr.
  if (X509_REQ_set_version(request.get(), 0) != 1 ||
      X509_REQ_set_pubkey(request.get(), key.get()) != 1 ||
      X509_REQ_sign(request.get(), key.get(), EVP_sha1()) <= 0) {
    return nullptr;
  }
  return request;
}

// A SOAP envelope calling operation with the given parameter elements, laid out as the
// client lays it out.
std::string Envelope(std::string_view operation, std::string_view parameters) {
  // Tabs and newlines lay the envelope out as the client does; the operation element takes the
  // service namespace.
  const std::string op(operation);
  return std::string(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
             "\t<soap:Body>\n\t\t<") +
         op + " xmlns=\"" + http::kServiceNamespace + "\">\n\t\t\t" + std::string(parameters) +
         "</" + op + ">\n\t</soap:Body>\n</soap:Envelope>";
}

std::string RequestPem(X509_REQ* request) {
  enrol::BioPtr out(BIO_new(BIO_s_mem()));
  // Empty text for a null request or a failed write.
  if (!request || !out || PEM_write_bio_X509_REQ(out.get(), request) != 1) return {};
  return enrol::MemoryBioText(out.get());
}

}  // namespace

// Case-insensitive, first match; the pointer points into headers and lasts as long as the answer.
const std::string* WireAnswer::Header(std::string_view name) const {
  for (const HttpHeader& h : headers) {
    if (EqualsNoCase(h.name, name)) return &h.value;
  }
  return nullptr;
}

RawClient::RawClient(const std::string& address) {
  // The host is what comes before the last colon and the port what follows it; atoi turns a port
  // that is not a number into 0.
  const std::size_t colon = address.rfind(':');
  const platform::Ipv4Address host = platform::ParseDottedAddress(address.substr(0, colon).c_str());
  const auto port = static_cast<unsigned short>(std::atoi(address.c_str() + colon + 1));
  // An unparsable host opens no socket at all.
  if (host == platform::kAddressNone) return;
  socket_ = platform::OpenTcpSocket();
  // A failed connect closes the socket and clears socket_, so the client reads as not connected
  // and the destructor closes nothing.
  if (socket_ != platform::kNoSocket && !platform::ConnectIpv4(socket_, host, port)) {
    platform::CloseSocketHandle(socket_);
    socket_ = platform::kNoSocket;
  }
}

RawClient::~RawClient() {
  if (socket_ != platform::kNoSocket) platform::CloseSocketHandle(socket_);
}

bool RawClient::Send(std::string_view bytes) {
  // Loops over partial sends; returns false at the first error or zero-byte send, after which part
  // of the bytes may already be on the wire.
  while (!bytes.empty()) {
    const long n = platform::SendSome(socket_, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RawClient::Fill() {
  if (closed_ || socket_ == platform::kNoSocket) return false;
  // Waits at most kGuardMs; a timeout returns false without marking the connection closed.
  if (platform::WaitReadable(socket_, kGuardMs) <= 0) return false;
  char chunk[65536];
  const long n = platform::ReceiveSome(socket_, chunk, sizeof chunk);
  // A zero or negative receive marks the connection closed for good: later Fill calls return at
  // once.
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<WireAnswer> RawClient::ReadAnswer() {
  std::size_t end;
  // Fills until a whole head is buffered; if the connection closes or goes quiet first the answer
  // is nullopt and the partial bytes stay buffered.
  while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill()) return std::nullopt;
  }
  WireAnswer answer;
  // The head keeps the last header line's CRLF, so every line found below ends in one.
  std::string_view head(buffer_.data(), end + 2);
  std::size_t lineEnd = head.find("\r\n");
  answer.statusLine = std::string(head.substr(0, lineEnd));
  // The status is the number after the first space: "HTTP/1.1 200 OK" gives 200.
  answer.status = std::atoi(answer.statusLine.c_str() + answer.statusLine.find(' ') + 1);
  for (std::size_t at = lineEnd + 2; at < head.size();) {
    std::size_t next = head.find("\r\n", at);
    std::string_view line = head.substr(at, next - at);
    std::size_t colon = line.find(':');
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    answer.headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    at = next + 2;
  }
  answer.raw = buffer_.substr(0, end + 4);
  // Bytes after the head stay buffered for the body or the next answer, so interim and pipelined
  // answers are read one by one.
  buffer_.erase(0, end + 4);
  if (const std::string* length = answer.Header("Content-Length")) {
    auto size = static_cast<std::size_t>(std::strtoul(length->c_str(), nullptr, 10));
    // Fills until the body is complete or the connection stops; a body cut short is returned as
    // far as it came.
    while (buffer_.size() < size && Fill()) {
    }
    answer.body = buffer_.substr(0, size);
    // An answer without Content-Length gets no body; what follows its head stays in the buffer.
    buffer_.erase(0, answer.body.size());
    answer.raw += answer.body;
  }
  return answer;
}

std::string RawClient::ReadUntilClosed() {
  // Stops at close or after kGuardMs of silence, then hands over everything buffered, leftovers
  // included.
  while (Fill()) {
  }
  std::string all = std::move(buffer_);
  buffer_.clear();
  return all;
}

std::string RawClient::ReadSome() {
  // At most one Fill; an empty result means silence or a closed connection.
  if (buffer_.empty()) Fill();
  std::string some = std::move(buffer_);
  buffer_.clear();
  return some;
}

bool RawClient::PeerClosed() {
  // Bytes still unread mean the close, if any, has not yet been reached.
  if (!buffer_.empty()) return false;
  Fill();
  return closed_ && buffer_.empty();
}

bool RawClient::ReadableNow() {
  // Buffered data or a known close count as readable, so callers see them without a wait.
  if (!buffer_.empty() || closed_) return true;
  // A zero timeout: the check never blocks.
  return platform::WaitReadable(socket_, 0) > 0;
}

void RawClient::ShutdownSending() { platform::ShutdownSending(socket_); }

void RawClient::Reset() {
  platform::SetLingerReset(socket_);
  platform::CloseSocketHandle(socket_);
  // Cleared so the destructor does not close the socket a second time.
  socket_ = platform::kNoSocket;
}

unsigned RawClient::LocalPort() const {
  unsigned short port = 0;
  // 0 when the local port cannot be read.
  return platform::LocalPort(socket_, port) ? port : 0;
}

LogRecorder::LogRecorder()
    : log_(std::make_unique<EventLog>([this](std::string_view line) {
        {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(line);
        }
        changed_.notify_all();
      })) {}

bool LogRecorder::WaitForLine(std::string_view text, std::size_t times) {
  std::unique_lock lock(mutex_);
  const auto containsText = [&](const std::string& line) {
    return line.find(text) != std::string::npos;
  };
  // The predicate is checked before the first wait, so lines logged before the call count; false
  // after kGuardMs without enough matching lines.
  return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] {
    return std::count_if(lines_.begin(), lines_.end(), containsText) >=
           static_cast<std::ptrdiff_t>(times);
  });
}

std::vector<std::string> LogRecorder::Lines() {
  std::lock_guard lock(mutex_);
  // A copy taken under the lock, so the caller may keep it while the relay logs on.
  return lines_;
}

TempFolder::TempFolder() : path_(test_support::MakeUniqueFolder("gw-relay-test-").generic_string()) {}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Errors are ignored, so a folder that is already gone does not fail the test.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string MakeRequestFile(std::string_view organisation, std::string_view trailer) {
  enrol::X509ReqPtr request = MakeRequest(organisation);
  return RequestPem(request.get()) + std::string(trailer);
}

std::string MakeTamperedRequestFile() {
  enrol::X509ReqPtr request = MakeRequest("tampered");
  // A request that could not be made gives empty text.
  if (!request) return {};
  // Flip a bit of the signature; the request still parses but no longer verifies.
  const ASN1_BIT_STRING* signature = nullptr;
  X509_REQ_get0_signature(request.get(), &signature, nullptr);
  // The signature is only exposed as const; changing one bit of byte 10 (of 128 for this key size)
  // keeps the request parseable but breaks verification.
  const_cast<ASN1_BIT_STRING*>(signature)->data[10] ^= 0x01;
  return RequestPem(request.get());
}

std::string CvTestEnvelope(std::string_view retDataSize) {
  // Sends four bytes, QWER, and asks for a result of retDataSize characters.
  return Envelope("CVTest", "<sizeData>4</sizeData>\t\t\t<data>QWER</data>\t\t\t<retDataSize>" +
                                std::string(retDataSize) + "</retDataSize>\t\t");
}

std::string CertificateEnvelope(std::string_view requestFile) {
  return Envelope("RequestBrokerCertificate",
                  "<request>" + std::string(requestFile) + "</request>\n\t\t");
}

std::string SoapRequest(std::string_view target, std::string_view operation,
                        std::string_view envelope, std::string_view extraHeaders) {
  // Content-Length is the envelope's byte size; extraHeaders must end each of its lines in CRLF,
  // as TestRequest's header and BasicHeader do, before the blank line that ends the head.
  return "POST " + std::string(target) + " HTTP/1.1\r\nHost:core.example.test\r\n" +
         "Content-Length:" + std::to_string(envelope.size()) + "\r\n" +
         "Content-Type:text/xml\r\nSOAPAction:" + http::kServiceNamespace + std::string(operation) +
         "\r\n" + std::string(extraHeaders) + "\r\n" + std::string(envelope);
}

std::string BasicHeader(std::string_view user, std::string_view password) {
  const std::string plain = std::string(user) + ":" + std::string(password);
  // Room for the Base64 text plus the null that EVP_EncodeBlock writes, e.g. "user:pw" (7 bytes)
  // needs 4 * 3 + 1 = 13.
  std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size()));
  // Drops the null: n counts only the Base64 characters.
  encoded.resize(static_cast<std::size_t>(n));
  return "Authorization:Basic " + encoded + "\r\n";
}

std::optional<std::string> ResultText(std::string_view body, std::string_view element) {
  const std::string open = "<" + std::string(element) + ">";
  const std::string close = "</" + std::string(element) + ">";
  std::size_t start = body.find(open);
  std::size_t end = body.find(close);
  // The first opening and first closing tag are used; nullopt if either is missing or the closing
  // one comes first, and an empty element gives an empty string.
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) {
    return std::nullopt;
  }
  start += open.size();
  return std::string(body.substr(start, end - start));
}

// An empty string means the certificate passed every check; otherwise the text names the first
// check that failed.
std::string CheckIssuedCertificate(std::string_view text, std::string_view caPem,
                                   std::string_view organisation) {
  enrol::BioPtr certBio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  enrol::BioPtr caBio(BIO_new_mem_buf(caPem.data(), static_cast<int>(caPem.size())));
  enrol::X509Ptr certificate(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  enrol::X509Ptr ca(PEM_read_bio_X509(caBio.get(), nullptr, nullptr, nullptr));
  if (!certificate) return "no certificate in the text";
  if (!ca) return "no CA certificate";
  if (X509_verify(certificate.get(), X509_get0_pubkey(ca.get())) != 1) {
    return "signature does not verify with the CA key";
  }
  if (X509_NAME_cmp(X509_get_issuer_name(certificate.get()), X509_get_subject_name(ca.get())) !=
      0) {
    return "issuer is not the CA";
  }
  // A missing organisation leaves org empty, and a longer one is cut to fit the 256 bytes.
  char org[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.get()), NID_organizationName, org,
                            sizeof org);
  if (organisation != org) return "subject organisation is " + std::string(org);
  return {};
}

// One CA folder shared by every test of the suite, created before the first test and removed after
// the last.
TempFolder* RelayTest::caFolder_ = nullptr;

void RelayTest::SetUpTestSuite() { caFolder_ = new TempFolder(); }

void RelayTest::TearDownTestSuite() {
  delete caFolder_;
  caFolder_ = nullptr;
}

RelayConfig RelayTest::DefaultConfig() const {
  RelayConfig config;
  // Port 0 lets the system choose a free port.
  config.listen = "127.0.0.1:0";
  // Each config points at the suite's shared CA folder.
  config.caDir = caFolder_->Path();
  config.credentials = Credentials{kUser, kPassword};
  config.agentFolder = agent_.Path();
  return config;
}

void RelayTest::StartRelay(const RelayConfig& config) {
  // The running relay is stopped first, so the new one can start while the old one is gone.
  relay_.reset();
  std::string error;
  relay_ = Relay::Start(config, log_.Log(), error);
  // On failure the test stops here, with the relay's error.
  ASSERT_TRUE(relay_) << error;
}

std::string RelayTest::CaPem() const {
  return ReadFileText(caFolder_->Path() + "/" + kCaCertificateFile);
}

std::string ReadFileText(const std::string& path) {
  // A missing file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<WireAnswer> RelayTest::Exchange(std::string_view request) {
  // A fresh connection for each exchange; nullopt when it cannot connect or send.
  RawClient client(Address());
  if (!client.Connected() || !client.Send(request)) return std::nullopt;
  return client.ReadAnswer();
}

}  // namespace gw::relay
