// Tests of the check of an arrived certificate: each verdict with certificates the
// stand-in's test CA issues for a request the key maker wrote, and the trace line.
#include "enrol/certificate_check.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <regex>
#include <string>

#include "enrol/device_identity.h"
#include "enrol/key_maker.h"
#include "enrolment_fixture.h"
#include "platform/clock.h"
#include "relay/issuing_ca.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/fixed_calendar.h"
#include "support/scoped_environment.h"

namespace gw::enrol {

namespace {

// Two years of 365 days in seconds (63,072,000). This is far enough past either end of a
// certificate valid for a year from an hour ago to flip the verdict.
constexpr std::int64_t kTwoYears = 2 * 365 * 24 * 3600;

// A fixed calendar time for the clock seam.
// One agent whose key maker has written broker.csr and broker.key; the CA is made once
// for all tests (a CA key takes a while).
class CertificateCheckTest : public ::testing::Test {
 protected:
  // One CA serves the whole suite. The raw pointer is owned by the fixture class and deleted in
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    std::string error;
    ca_ = relay::IssuingCa::Open("", error).release();
    ASSERT_NE(ca_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  void SetUp() override {
    // Each test starts from a fresh agent layout with a new key and request. The key file is read
    // with the inventory id as its passphrase, as the KeyUnreadable case below shows.
    LayOutAgent(machine_, {.coreServer = "core.example.test"});
    ASSERT_TRUE(CreateBrokerRequest());
    char id[256] = {};
    // GetInventoryId returns 0 on success and fills the zeroed 256-byte buffer with a terminated
    // id.
    ASSERT_EQ(GetInventoryId(id, sizeof id), 0);
    passphrase_ = id;
  }
  // The CA is shared, so the kind Issue last set would otherwise carry into the next test.
  void TearDown() override { ca_->SetIssueKind(relay::IssueKind::Valid); }

  // broker.crt as the CA issues it for broker.csr.
  void Issue(relay::IssueKind kind) {
    ca_->SetIssueKind(kind);
    std::string pem;
    std::string error;
    ASSERT_TRUE(ca_->Sign(machine_.ReadFile(kCsr), pem, error)) << error;
    // The [CVFW] section after the PEM means the check must find the certificate in a file that
    // holds more than it.
    machine_.WriteFile(kCrt, pem + "[CVFW]\r\nBrokerIP=127.0.0.1\r\n");
  }

  // The clock defaults to now. Tests pass other times to move it instead of changing the system
  // time.
  CertificateCheck Check(std::int64_t now = platform::SecondsSince1970()) {
    return CheckCertificate(machine_.Path(kCrt).c_str(), machine_.Path(kKey).c_str(),
                            machine_.Path(kCsr).c_str(), passphrase_.c_str(), now);
  }

  static relay::IssuingCa* ca_;
  test_support::FakeMachine machine_;
  // Unsets CVFW_LOCAL_DIR so the inventory id comes from the fake machine's own sources and not
  // from a folder on the host.
  test_support::ScopedEnvironment noLocalDir_{"CVFW_LOCAL_DIR", nullptr};
  std::string passphrase_;
};

relay::IssuingCa* CertificateCheckTest::ca_ = nullptr;

// Thirty-two upper-case hex pairs joined by colons, one pair per byte of a SHA-256 digest.
const std::string kFingerprint = "([0-9A-F]{2}:){31}[0-9A-F]{2}";
const std::string kTime = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC";
const std::string kIssuer = "O=Gatewright Test, CN=Gatewright Stand-in Test CA";
// O holds the braced 36-character inventory id, which the subject test below checks against the
// passphrase.
const std::string kSubject =
    "C=NA, ST=[0-9A-F]{1,4}, L=CVFW Client, O=\\{[0-9A-F-]{36}\\}, OU=.+, CN=.+";
// Opens every failure line that still has a certificate to fingerprint. An unreadable certificate
// gets a shorter line without one.
const std::string kMismatch = "Certificate SHA-256 " + kFingerprint + " does not match: ";

struct IssueCase {
  const char* name;
  relay::IssueKind kind;
  CertificateVerdict verdict;
  std::string line;  // what the trace text says, as a pattern
};

class CertificateVerdictTest : public CertificateCheckTest,
                               public ::testing::WithParamInterface<IssueCase> {};

TEST_P(CertificateVerdictTest, IssuedCertificateGetsItsVerdict) {
  const IssueCase& c = GetParam();
  Issue(c.kind);
  const CertificateCheck check = Check();
  EXPECT_EQ(check.verdict, c.verdict);
  // regex_match must match the whole description, so any extra text after the expected line fails
  // the case.
  EXPECT_TRUE(std::regex_match(DescribeCertificateCheck(check), std::regex(c.line)))
      << DescribeCertificateCheck(check);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Issued, CertificateVerdictTest,
    ::testing::Values(
        IssueCase{"Valid", relay::IssueKind::Valid, CertificateVerdict::Matches,
                  "Certificate SHA-256 " + kFingerprint + ", subject " + kSubject +
                          ", issuer " + kIssuer + ", expires " + kTime},
        IssueCase{"OtherKey", relay::IssueKind::OtherKey, CertificateVerdict::WrongKey,
                  kMismatch + "wrong key, its public key is not the key file's"},
        IssueCase{"OtherSubject", relay::IssueKind::OtherSubject, CertificateVerdict::WrongSubject,
                  kMismatch + "wrong subject, issued for O=Another Device, requested for " +
                          kSubject},
        IssueCase{"Expired", relay::IssueKind::Expired, CertificateVerdict::Expired,
                  kMismatch + "expired on " + kTime},
        IssueCase{"NotYetValid", relay::IssueKind::NotYetValid, CertificateVerdict::NotYetValid,
                  kMismatch + "not yet valid, valid from " + kTime}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(CertificateCheckTest, ValidCertificateNamesItsSubjectIssuerAndDates) {
  Issue(relay::IssueKind::Valid);
  const CertificateCheck check = Check();
  ASSERT_EQ(check.verdict, CertificateVerdict::Matches);
  // A matching certificate carries exactly the subject written into the request.
  EXPECT_EQ(check.subject, check.requestSubject);
  EXPECT_NE(check.subject.find("O={"), std::string::npos);
  // The inventory id without its braces is the 36 characters after the opening brace, and it must
  // appear inside the subject.
  EXPECT_NE(check.subject.find(passphrase_.substr(1, 36)), std::string::npos);
  EXPECT_EQ(check.issuer, kIssuer);
  // Issued for a year from an hour ago.
  EXPECT_LT(check.notBefore, check.notAfter);
}

TEST_F(CertificateCheckTest, FingerprintIsTheSha256OfTheDerForm) {
  Issue(relay::IssueKind::Valid);
  const std::string pem = machine_.ReadFile(kCrt);
  // PEM_read_bio_X509 reads the first certificate block, so the trailing [CVFW] section does not
  // get in its way.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
  ASSERT_TRUE(certificate);
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the DER buffer itself. It must be released with
  // OPENSSL_free, which happens only after the bytes are written back to the file below.
  const int length = i2d_X509(certificate.get(), &der);
  ASSERT_GT(length, 0);
  unsigned char digest[32];
  unsigned int digestLength = 0;
  ASSERT_EQ(
      EVP_Digest(der, static_cast<size_t>(length), digest, &digestLength, EVP_sha256(), nullptr),
      1);
  char expected[100] = {};
  for (unsigned i = 0; i < digestLength; ++i) {
    // Each byte takes two digits and a colon, with none after the last, so 32 bytes give 95
    // characters. The size of 4 leaves room for snprintf's terminator, which the next byte then
    // overwrites.
    std::snprintf(expected + 3 * i, 4, i + 1 < digestLength ? "%02X:" : "%02X", digest[i]);
  }
  EXPECT_EQ(Check().fingerprint, expected);

  // The same certificate in DER form, without the section, is read as well.
  machine_.WriteFile(
      kCrt, std::string(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length)));
  OPENSSL_free(der);
  // The bare DER file has neither armour nor section, yet it gives the same verdict and
  // fingerprint as the PEM one.
  EXPECT_EQ(Check().verdict, CertificateVerdict::Matches);
  EXPECT_EQ(Check().fingerprint, expected);
}

// What cannot be read, and the clock deciding validity.
TEST_F(CertificateCheckTest, UnreadableFilesAndTheClockGiveTheirVerdicts) {
  Issue(relay::IssueKind::Valid);
  const std::int64_t now = platform::SecondsSince1970();
  // Only the time passed in moves, so the same file is judged expired two years on and not yet
  // valid two years back.
  EXPECT_EQ(Check(now + kTwoYears).verdict, CertificateVerdict::Expired);
  EXPECT_EQ(Check(now - kTwoYears).verdict, CertificateVerdict::NotYetValid);

  passphrase_ = "not the inventory id";
  // A wrong passphrase makes the key the unreadable part, even though the certificate itself is
  // fine.
  EXPECT_EQ(Check().verdict, CertificateVerdict::KeyUnreadable);
  // The certificate is still read, so the line keeps its fingerprint before naming the key.
  EXPECT_EQ(DescribeCertificateCheck(Check()).substr(0, 20), "Certificate SHA-256 ");
  EXPECT_NE(DescribeCertificateCheck(Check()).find(
                " does not match: key file unreadable with the device's passphrase"),
            std::string::npos);
  SetUp();  // a new request and key, and the right passphrase

  Issue(relay::IssueKind::Valid);
  // The certificate and key are fine and the passphrase is right again, so the verdict can only
  // come from the request file.
  machine_.WriteFile(kCsr, "no request here\r\n");
  EXPECT_EQ(Check().verdict, CertificateVerdict::RequestUnreadable);

  for (const char* text :
       {"", "-----BEGIN CERTIFICATE-----\nISSUED\n-----END CERTIFICATE-----\n", "\x30\x82\x01"}) {
    machine_.WriteFile(kCrt, text);
    const CertificateCheck check = Check();
    EXPECT_EQ(check.verdict, CertificateVerdict::CertificateUnreadable) << text;
    EXPECT_EQ(DescribeCertificateCheck(check),
              "Certificate does not match: certificate file unreadable");
  }
}

TEST_F(CertificateCheckTest, TraceLineUsesTheInventoryIdAndTheCalendarClock) {
  test_support::CapturedTrace trace(machine_.Path("trace.log"));
  Issue(relay::IssueKind::Valid);
  const std::string crt = machine_.Path(kCrt);
  const std::string key = machine_.Path(kKey);
  const std::string csr = machine_.Path(kCsr);

  // CheckAgentCertificate takes neither passphrase nor time. It finds the inventory id itself and
  // reads the calendar clock.
  TraceCertificateCheck(CheckAgentCertificate(crt.c_str(), key.c_str(), csr.c_str()));
  {
    const std::int64_t twoYearsOn = platform::SecondsSince1970() + kTwoYears;
    // The fixed calendar holds only inside this block, so the first check ran at the real time and
    // the second runs two years on.
    test_support::FixedCalendar later;
    later.Set(twoYearsOn);
    TraceCertificateCheck(CheckAgentCertificate(crt.c_str(), key.c_str(), csr.c_str()));
  }

  const std::vector<std::string> lines = trace.Lines();
  // Exactly one trace line per traced check, each prefixed with GetCertificate().
  ASSERT_EQ(lines.size(), 2u) << trace.Text();
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("GetCertificate\\(\\) Certificate SHA-256 " +
                                                    kFingerprint + ", subject .*")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex("GetCertificate\\(\\) " + kMismatch + "expired on " + kTime)))
      << lines[1];
}

}  // namespace

}  // namespace gw::enrol
