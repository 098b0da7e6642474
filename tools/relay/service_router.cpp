// Routing each request to its service.
#include "service_router.h"

#include <chrono>
#include <string_view>
#include <vector>

#include "certificate_service.h"
#include "cvtest_service.h"
#include "diagnostic_record.h"
#include "http/core_services.h"
#include "soap_text.h"

namespace gw::relay {

namespace {

// "/x?y=1" gives "/x"; without a '?' the whole target is kept.
std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

// Events a relay writes about one request, in the order it handles it.
constexpr int kRecordEvents = 14;

using Clock = std::chrono::steady_clock;

// The duration is truncated to whole milliseconds.
std::string MillisecondsSince(Clock::time_point start) {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The request's headers as "Name: value", credentials hidden.
std::vector<std::string> HeaderTexts(const HttpRequest& request) {
  std::vector<std::string> texts;
  // The comparison ignores case, so "authorization" is hidden too.
  for (const HttpHeader& header : request.headers) {
    const bool secret = EqualsNoCase(header.name, "Authorization") ||
                        EqualsNoCase(header.name, "Proxy-Authorization");
    texts.push_back(header.name + ": " + (secret ? std::string("(hidden)") : header.value));
  }
  return texts;
}

void RecordArrival(DiagnosticRecord& record, const HttpRequest& request, unsigned peerPort,
                   const GatewayIdentity& gateway) {
  const Clock::time_point start = Clock::now();
  record.Event(0, "relay.request.received",
               {{"client", "127.0.0.1:" + std::to_string(peerPort)},
                {"verb", request.method},
                {"path", request.target},
                {"bytes", std::to_string(request.body.size())},
                {"time", DiagnosticTimeNow()}});
  const std::vector<std::string> headers = HeaderTexts(request);
  std::vector<DiagnosticRecord::Parameter> headerParameters;
  for (const std::string& text : headers) headerParameters.push_back({"header", text});
  record.Event(0, "relay.request.headers", headerParameters);
  record.Event(0, "relay.step.finished",
               {{"step", "receive"}, {"result", "ok"}, {"ms", MillisecondsSince(start)}});
  const std::string* host = request.Header("Host");
  // A missing Host header gives an empty core name.
  const std::string core = host != nullptr ? *host : std::string();
  record.Event(0, "internal.httpbase.http.startsession",
               {{"host", core}, {"proxy", ""}, {"proxyuser", ""}});
  record.Event(0, "internal.httpbase.http.connectaddr", {{"addr", gateway.ipAddress}});
  record.Event(0, "relay.core.connected",
               {{"core", core},
                {"route", "gateway"},
                {"gateway", gateway.hostName},
                {"ms", MillisecondsSince(start)}});
  record.Event(0, "internal.httpbase.http.request",
               {{"verb", request.method}, {"path", request.path}});
  record.Event(0, "relay.step.finished",
               {{"step", "forward"}, {"result", "ok"}, {"ms", MillisecondsSince(start)}});
}

HttpAnswer Unauthorised() {
  // Refused credentials get the same 401, with its WWW-Authenticate header, as the "unauthorised"
  // mode.
  return ReplacementAnswer(Misbehaviour{MisbehaviourKind::Unauthorised, 0});
}

}  // namespace

ServiceRouter::ServiceRouter(RouterSettings settings, IssuingCa& ca, UploadService& uploads,
                             EventLog& log)
    : settings_(std::move(settings)), ca_(ca), uploads_(uploads), log_(log) {}

// The diagnostic record is opened first, then the request line is logged and the misbehaviour
// chosen. After that the answer is built, the service events are recorded, the answer is written,
// and the final events follow. The "ms" of relay.answer.relayed counts from this function's start.
AfterAnswer ServiceRouter::Serve(HttpConnection& connection, const HttpRequest& request) {
  // Started (and locked) before anything else, so the record is busy from the first moment
  // anyone can see that the request arrived.
  const Clock::time_point start = Clock::now();
  const std::string* diagnostic = request.Header(kDiagnosticHeader);
  // Only the exact value "1" turns recording on.
  const bool recorded = diagnostic != nullptr && *diagnostic == "1";
  // The client's port names the record only; without one it is not asked of the OS.
  DiagnosticRecord record(recorded ? settings_.diagnosticFolder : "",
                          recorded ? connection.PeerPort() : 0);
  if (record.Active()) {
    record.Pace(settings_.diagDurationMs / kRecordEvents,
                [&connection](int ms) { return connection.Pause(ms); });
    RecordArrival(record, request, connection.PeerPort(), settings_.gateway);
  }
  // The line is logged before the mode is parsed, so a request with a bad mode is logged too.
  log_.Line(Printable(request.requestLine));
  Misbehaviour mode = settings_.misbehaviour;
  // The header replaces --misbehave entirely; "none" turns misbehaviour off for this request.
  if (const std::string* chosen = request.Header(kMisbehaveHeader)) {
    std::optional<Misbehaviour> parsed = ParseMisbehaviour(*chosen);
    if (!parsed) {
      log_.Line("unknown misbehaviour: " + Printable(*chosen));
      // The 400 is written normally, and the connection is closed whatever the client asked.
      WriteAnswer(connection,
                  TextAnswer(400, "text/plain", "unknown misbehaviour: " + *chosen + "\n"),
                  Misbehaviour{});
      return AfterAnswer::Close;
    }
    mode = *parsed;
  }
  // Silent is dealt with here, before any service or ReplacementAnswer runs, and no further events
  // are recorded.
  if (mode.kind == MisbehaviourKind::Silent) {
    connection.HoldUntilPeerLeaves();
    return AfterAnswer::Close;
  }
  const Clock::time_point serviceStart = Clock::now();
  HttpAnswer answer = ReplacesHandling(mode) ? ReplacementAnswer(mode) : Route(request, mode);
  // Statuses from 400 upward (401, 404, 405, 500) are recorded at level 1 as "failed".
  const int level = answer.status < 400 ? 0 : 1;
  const char* result = level == 0 ? "ok" : "failed";
  const std::string status = std::to_string(answer.status);
  record.Event(level, "relay.step.finished",
               {{"step", "service"}, {"result", result}, {"ms", MillisecondsSince(serviceStart)}});
  record.Event(0, "internal.httpbase.http.response", {});
  record.Event(level, "internal.httpbase.http.responsefinished",
               {{"status", status}, {"desc", answer.reason}});
  const Clock::time_point answerStart = Clock::now();
  AfterAnswer after = WriteAnswer(connection, answer, mode);
  record.Event(level, "relay.answer.relayed",
               {{"status", status},
                {"desc", answer.reason},
                {"bytes", std::to_string(answer.body.size())},
                {"ms", MillisecondsSince(start)}});
  record.Event(0, "relay.step.finished",
               {{"step", "answer"}, {"result", "ok"}, {"ms", MillisecondsSince(answerStart)}});
  record.Event(level, "relay.request.finished", {{"result", result}, {"time", DiagnosticTimeNow()}});
  // When the client does not ask to keep the connection, it closes even though WriteAnswer would
  // keep it open. A Close from WriteAnswer wins either way.
  return request.KeepAlive() ? after : AfterAnswer::Close;
}

// A path that matches no service gives 404 before the method is checked, so GET on an unknown path
// is 404 and GET on a known one is 405. Uploads are handed over before the credential check, and
// only the secure path checks credentials.
HttpAnswer ServiceRouter::Route(const HttpRequest& request, const Misbehaviour& mode) {
  const bool testPath = EqualsNoCase(request.path, http::kTestServicePath);
  const bool securePath = EqualsNoCase(request.path, http::kCertificateServicePath);
  // The upload constant's query part is dropped, so only its path is compared.
  const bool uploadPath = EqualsNoCase(request.path, PathOf(http::kUploadHandlerPath));
  if (!testPath && !securePath && !uploadPath)
    return TextAnswer(404, "text/plain", "no such service\n");
  if (request.method != "POST") {
    HttpAnswer answer = TextAnswer(405, "text/plain", "POST only\n");
    answer.headers.push_back({"Allow", "POST"});
    return answer;
  }
  if (uploadPath) return uploads_.Handle(request);
  if (securePath && !IsAuthorised(request, settings_.credentials)) return Unauthorised();

  const std::string operation = SoapOperation(request);
  ServiceReply reply;
  // The test operation is served on both the test and the secure path. The certificate operation
  // is served on the secure path only; anything else becomes a SOAP fault.
  if (EqualsNoCase(operation, kCvTestOperation)) {
    reply = HandleCvTest(request);
  } else if (securePath && EqualsNoCase(operation, kCertificateOperation)) {
    reply = HandleCertificateRequest(request, ca_, settings_.gateway);
  } else {
    return SoapFaultAnswer("unknown operation: " + operation);
  }
  // A finished answer is returned as it is, so short-result cannot change it.
  if (HttpAnswer* finished = std::get_if<HttpAnswer>(&reply)) return std::move(*finished);
  SoapResult& result = std::get<SoapResult>(reply);
  // Drops the last character; an empty result is left unchanged.
  if (mode.kind == MisbehaviourKind::ShortResult && !result.text.empty()) result.text.pop_back();
  return SoapResultAnswer(result.operation, result.text);
}

}  // namespace gw::relay
