// Tests of what /r shows at its end: the result line for each kind of outcome, and the
// JSON object (parsed, never compared as text).
#include "console/certificate_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "console/json_facts.h"

namespace gw::console {

namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1797163200;  // 2026-12-13T12:00:00Z

enrol::CertificateCheck ArrivedCheck(enrol::CertificateVerdict verdict, bool keyMatches) {
  enrol::CertificateCheck check;
  check.verdict = verdict;
  check.keyMatches = keyMatches;
  check.fingerprint = "AB:CD";
  check.subject = "C=NA, O=device";
  check.issuer = "O=Test CA";
  check.notBefore = "2026-12-13 11:00:00 UTC";
  check.notAfter = "2027-12-13 11:00:00 UTC";
  check.notBeforeSeconds = kNow - 3600;
  check.notAfterSeconds = kNow + 365 * 86400 - 3600;
  return check;
}

TEST(IsoUtc, FormatsSecondsAsIso8601Utc) {
  EXPECT_EQ(IsoUtc(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(IsoUtc(kNow), "2026-12-13T12:00:00Z");
  EXPECT_EQ(IsoUtc(951782400), "2000-02-29T00:00:00Z");
  EXPECT_EQ(IsoUtc(-1), "1969-12-31T23:59:59Z");
}

TEST(CertificateResult, LineSaysWhatCameOfTheRequest) {
  struct Case {
    const char* name;
    enrol::CertificateOutcome outcome;
    std::string line;
  };
  enrol::CertificateOutcome received{enrol::kCertificateReceived, "", "/a/broker.crt",
                                     ArrivedCheck(enrol::CertificateVerdict::Matches, true)};
  const Case cases[] = {
      {"Received", received,
       "gatewright: certificate /a/broker.crt, subject C=NA, O=device, expires 2027-12-13 "
       "11:00:00 UTC\n"},
      {"NotReceived",
       {enrol::RESULT_NOT_RECEIVED, "no certificate arrived within 300 s", "/a/broker.crt", {}},
       "gatewright: failed with 45 (0x8010002D): no certificate arrived within 300 s; trace "
       "log /l/gatewright.log\n"},
      {"Refused",
       {enrol::RESULT_BAD_CREDENTIALS, "the core refused the user name or password",
        "/a/broker.crt", {}},
       "gatewright: failed with 5 (0x00000005): the core refused the user name or password; "
       "trace log /l/gatewright.log\n"},
      {"RequestFailed",
       {enrol::RESULT_REQUEST_FAILED, "no device id: /DIVAVOZ.CFG", "/a/broker.crt", {}},
       "gatewright: failed with 8 (0x800B0108): no device id: /DIVAVOZ.CFG; trace log "
       "/l/gatewright.log\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CertificateResultLine(c.outcome, "/l/gatewright.log"), c.line);
  }
}

TEST(CertificateResult, JsonOfAMismatchAndOfNoCertificate) {
  const enrol::CertificateOutcome mismatch{
      enrol::RESULT_NOT_RECEIVED, "wrong key", "/a/broker.crt",
      ArrivedCheck(enrol::CertificateVerdict::WrongKey, false)};
  const json object = json::parse(CertificateResultJson(mismatch, "/l/g.log", kNow));
  EXPECT_EQ(object["mode"], "r");
  EXPECT_EQ(object["result"], 45);
  EXPECT_EQ(object["ok"], false);
  EXPECT_EQ(object["reason"], "wrong key");
  EXPECT_EQ(object["renewed"], false);
  EXPECT_EQ(object["log"], "/l/g.log");
  const json& certificate = object["certificate"];
  EXPECT_EQ(certificate["path"], "/a/broker.crt");
  EXPECT_EQ(certificate["subject"], "C=NA, O=device");
  EXPECT_EQ(certificate["issuer"], "O=Test CA");
  EXPECT_EQ(certificate["sha256"], "AB:CD");
  EXPECT_EQ(certificate["not_before"], "2026-12-13T11:00:00Z");
  EXPECT_EQ(certificate["not_after"], "2027-12-13T11:00:00Z");
  EXPECT_EQ(certificate["days_left"], 364);
  EXPECT_EQ(certificate["matches_key"], false);

  const enrol::CertificateOutcome none{
      enrol::RESULT_NOT_RECEIVED, "no certificate arrived within 300 s", "/a/broker.crt", {}};
  const json nothing = json::parse(CertificateResultJson(none, "/l/g.log", kNow));
  EXPECT_TRUE(nothing["certificate"].is_null());

  const enrol::CertificateOutcome unreadable{enrol::RESULT_NOT_RECEIVED, "unreadable",
                                             "/a/broker.crt", enrol::CertificateCheck{}};
  const json unread = json::parse(CertificateResultJson(unreadable, "/l/g.log", kNow));
  EXPECT_TRUE(unread["certificate"]["subject"].is_null());
  EXPECT_EQ(unread["certificate"]["matches_key"], false);
}

// Bytes of a certificate's name that are not UTF-8 are replaced, never the end of the run.
TEST(CertificateResult, JsonKeepsGoingOverBytesThatAreNotUtf8) {
  enrol::CertificateOutcome received{enrol::kCertificateReceived, "", "/a/broker.crt",
                                     ArrivedCheck(enrol::CertificateVerdict::Matches, true)};
  received.check->subject = "O=\xff\xfe";
  const json object = json::parse(CertificateResultJson(received, "/l", kNow));
  EXPECT_EQ(object["ok"], true);
  EXPECT_EQ(object["certificate"]["subject"], "O=\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace

}  // namespace gw::console
