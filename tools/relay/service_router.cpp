// Routing each request to its service.
#include "service_router.h"

#include <string_view>

#include "certificate_service.h"
#include "cvtest_service.h"
#include "diagnostic_record.h"
#include "http/core_services.h"
#include "soap_text.h"

namespace {

std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

HttpAnswer Unauthorised() {
  return ReplacementAnswer(Misbehaviour{MisbehaviourKind::Unauthorised, 0});
}

}  // namespace

ServiceRouter::ServiceRouter(RouterSettings settings, TestCa& ca, UploadService& uploads,
                             EventLog& log)
    : settings_(std::move(settings)), ca_(ca), uploads_(uploads), log_(log) {}

AfterAnswer ServiceRouter::Serve(HttpConnection& connection, const HttpRequest& request) {
  // Started (and locked) before anything else, so the record is busy from the first moment
  // anyone can see that the request arrived.
  const std::string* diagnostic = request.Header(kDiagnosticHeader);
  DiagnosticRecord record(diagnostic && *diagnostic == "1" ? settings_.diagnosticFolder : "",
                          connection.PeerPort());
  record.Event(0, "internal.httpbase.http.request",
               {{"verb", request.method}, {"path", request.target}});
  log_.Line(Printable(request.requestLine));
  Misbehaviour mode = settings_.misbehaviour;
  if (const std::string* chosen = request.Header(kMisbehaveHeader)) {
    std::optional<Misbehaviour> parsed = ParseMisbehaviour(*chosen);
    if (!parsed) {
      log_.Line("unknown misbehaviour: " + Printable(*chosen));
      WriteAnswer(connection,
                  TextAnswer(400, "text/plain", "unknown misbehaviour: " + *chosen + "\n"),
                  Misbehaviour{});
      return AfterAnswer::Close;
    }
    mode = *parsed;
  }
  if (mode.kind == MisbehaviourKind::Silent) {
    connection.HoldUntilPeerLeaves();
    return AfterAnswer::Close;
  }
  HttpAnswer answer = ReplacesHandling(mode) ? ReplacementAnswer(mode) : Route(request, mode);
  record.Event(0, "internal.httpbase.http.response", {});
  AfterAnswer after = WriteAnswer(connection, answer, mode);
  record.Event(answer.status < 400 ? 0 : 1, "internal.httpbase.http.responsefinished",
               {{"status", std::to_string(answer.status)}, {"desc", answer.reason}});
  return request.KeepAlive() ? after : AfterAnswer::Close;
}

HttpAnswer ServiceRouter::Route(const HttpRequest& request, const Misbehaviour& mode) {
  const bool testPath = EqualsNoCase(request.path, kTestServicePath);
  const bool securePath = EqualsNoCase(request.path, kCertificateServicePath);
  const bool uploadPath = EqualsNoCase(request.path, PathOf(kUploadHandlerPath));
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
  if (EqualsNoCase(operation, kCvTestOperation)) {
    reply = HandleCvTest(request);
  } else if (securePath && EqualsNoCase(operation, kCertificateOperation)) {
    reply = HandleCertificateRequest(request, ca_, settings_.gateway);
  } else {
    return SoapFaultAnswer("unknown operation: " + operation);
  }
  if (HttpAnswer* finished = std::get_if<HttpAnswer>(&reply)) return std::move(*finished);
  SoapResult& result = std::get<SoapResult>(reply);
  if (mode.kind == MisbehaviourKind::ShortResult && !result.text.empty()) result.text.pop_back();
  return SoapResultAnswer(result.operation, result.text);
}
