// Tests of the --status report: its JSON object with every documented key (parsed, never
// compared as text), the readable lines, and the exit code.
#include "console/status_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace gw::console {

namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1797163200;  // 2026-12-13T12:00:00Z

// Builds a fully enrolled, usable status relative to kNow. The certificate became valid an hour
// before kNow and expires 30 days minus one hour after it.
enrol::MachineStatus Enrolled() {
  enrol::MachineStatus status;
  status.now = kNow;
  status.certificatePath = "/a/broker.crt";
  status.certificatePresent = true;
  status.check.verdict = enrol::CertificateVerdict::Matches;
  status.check.keyMatches = true;
  status.check.subject = "C=NA, O=device";
  status.check.issuer = "O=Test CA";
  status.check.fingerprint = "AB:CD";
  status.check.notBefore = "2026-12-13 11:00:00 UTC";
  status.check.notAfter = "2027-01-12 11:00:00 UTC";
  status.check.notBeforeSeconds = kNow - 3600;
  status.check.notAfterSeconds = kNow + 30 * 86400 - 3600;
  status.requestPresent = true;
  status.keyPresent = true;
  // The fields are host, address, proxy and route. The empty address is expected as null in JSON
  // and as "(none)" in the text, so an empty string means no value.
  status.gateway = {"gw.example.com", "", "proxy.example.com:3128", "gateway"};
  status.coreServer = "core.example.com";
  status.deviceIdFound = true;
  status.logPath = "/l/gatewright.log";
  status.logWritable = true;
  status.usable = true;
  return status;
}

TEST(StatusReport, JsonHoldsEveryFact) {
  // The output is parsed and compared key by key, so the key order and spacing of StatusJson can
  // change freely.
  const json object = json::parse(StatusJson(Enrolled()));
  EXPECT_EQ(object["usable"], true);
  EXPECT_TRUE(object["problem"].is_null());
  const json& certificate = object["certificate"];
  EXPECT_EQ(certificate["present"], true);
  EXPECT_EQ(certificate["subject"], "C=NA, O=device");
  EXPECT_EQ(certificate["issuer"], "O=Test CA");
  EXPECT_EQ(certificate["sha256"], "AB:CD");
  // The JSON is expected to give the times in a different form from the readable notBefore and
  // notAfter strings set in Enrolled.
  EXPECT_EQ(certificate["not_before"], "2026-12-13T11:00:00Z");
  EXPECT_EQ(certificate["not_after"], "2027-01-12T11:00:00Z");
  // 30 × 86400 − 3600 seconds remain, so days_left counts whole days and drops the partial one.
  EXPECT_EQ(certificate["days_left"], 29);  // 29 days and 23 hours
  EXPECT_EQ(certificate["matches_key"], true);
  EXPECT_EQ(object["request_present"], true);
  EXPECT_EQ(object["key_present"], true);
  EXPECT_EQ(object["gateway"], (json{{"host", "gw.example.com"},
                                     {"ipaddress", nullptr},
                                     {"proxy", "proxy.example.com:3128"},
                                     {"route", "gateway"}}));
  EXPECT_EQ(object["core_server"], "core.example.com");
  EXPECT_EQ(object["device_id_found"], true);
  EXPECT_EQ(object["log"], (json{{"path", "/l/gatewright.log"}, {"writable", true}}));
  EXPECT_EQ(StatusExitCode(Enrolled()), 0);
}

// Only the path, route and problem are set; everything else keeps the MachineStatus defaults. The
// test expects those defaults to report no certificate and an unusable machine.
TEST(StatusReport, WithoutACertificateEveryFactOfItIsNullAndTheProblemIsSaid) {
  enrol::MachineStatus status;
  status.now = kNow;
  status.certificatePath = "/a/broker.crt";
  status.gateway.route = "dynamic";
  status.problem = "no certificate at /a/broker.crt";
  const json object = json::parse(StatusJson(status));
  EXPECT_EQ(object["usable"], false);
  EXPECT_EQ(object["problem"], "no certificate at /a/broker.crt");
  EXPECT_EQ(object["certificate"]["present"], false);
  for (const char* key : {"subject", "issuer", "sha256", "not_before", "not_after", "days_left"}) {
    EXPECT_TRUE(object["certificate"][key].is_null()) << key;
  }
  // Unlike the other certificate facts, matches_key stays a boolean false when there is no
  // certificate.
  EXPECT_EQ(object["certificate"]["matches_key"], false);
  // A core server that was never set is reported as null, not as an empty string.
  EXPECT_TRUE(object["core_server"].is_null());
  // An unusable status gives exit code 1, against 0 for the enrolled one.
  EXPECT_EQ(StatusExitCode(status), 1);

  const std::string text = StatusText(status);
  EXPECT_NE(text.find("certificate: /a/broker.crt (missing)\n"), std::string::npos) << text;
  // The last line gives the verdict followed by the problem text.
  EXPECT_TRUE(text.ends_with("usable: no, no certificate at /a/broker.crt\n")) << text;
}

// Each expected line only has to appear somewhere, so other lines and their order may change.
// Lines about the certificate are indented by two spaces.
TEST(StatusReport, TextForAPerson) {
  const std::string text = StatusText(Enrolled());
  for (const char* line :
       {"  subject: C=NA, O=device\n",
        "  valid: 2026-12-13 11:00:00 UTC to 2027-01-12 11:00:00 UTC (29 days left)\n",
        "  matches the key: yes\n", "gateway host: gw.example.com\n", "gateway address: (none)\n",
        "proxy: proxy.example.com:3128\n", "route: gateway\n", "trace log: /l/gatewright.log\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_TRUE(text.ends_with("usable: yes\n")) << text;
}

}  // namespace

}  // namespace gw::console
