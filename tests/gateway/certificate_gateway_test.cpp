// Tests of the gateway address read from the "[CVFW]" section of certificate files.
#include <gtest/gtest.h>

#include <string>

#include "gateway/certificate_gateway.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/case_name.h"
#include "support/fake_machine.h"

namespace gw::gateway {

namespace {

// One FindKeyValue case: the text searched, the key, the expected return (0 when a value was
// found, 1 when not) and the value expected afterwards, which stays "unchanged" whenever nothing
// is written.
struct KeyCase {
  std::string text;
  const char* key;
  int result;
  const char* value;
};

class FindKeyValueTest : public testing::TestWithParam<KeyCase> {};

TEST_P(FindKeyValueTest, KeyAtLineStartWithNonEmptyValue) {
  const KeyCase& c = GetParam();
  // Seeded so that each case also shows whether the output was touched: every case that returns 1
  // expects it left exactly as it was.
  std::string value = "unchanged";
  EXPECT_EQ(FindKeyValue(c.text, c.key, value), c.result) << c.text;
  EXPECT_EQ(value, c.value) << c.text;
}

// Keys match without regard to case and only at a line start, so "XBrokerIP" is passed over and a
// later "BrokerIP" is found. Spaces, tabs and a CR around the value are trimmed. A blank value or
// a key with no "=" after it gives 1. The value ends at a NUL byte, which the explicit 23-byte
// length keeps in the text with "rest" after it. An "[OTHER]" header before the key does not hide
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindKeyValueTest,
    testing::Values(
        KeyCase{"[CVFW]\nBrokerIP=10.0.0.1\n", "BrokerIP", 0, "10.0.0.1"},
        KeyCase{"[cvfw]\nbrokerip = 10.0.0.5\r\nBrokerHost=gw\r\n", "BrokerIP", 0, "10.0.0.5"},
        KeyCase{"[cvfw]\nbrokerip = 10.0.0.5\r\nBrokerHost=gw\r\n", "BrokerHost", 0, "gw"},
        KeyCase{"[CVFW]\nBrokerIP= \t \nBrokerHost=h\n", "BrokerIP", 1, "unchanged"},
        KeyCase{"[CVFW]\nXBrokerIP=1\n", "BrokerIP", 1, "unchanged"},
        KeyCase{"[CVFW]\nXBrokerIP=1\nBrokerIP=2", "BrokerIP", 0, "2"},
        KeyCase{"[CVFW]\nBrokerIPv4=9\n", "BrokerIP", 0, "9"},  // matched as a prefix
        KeyCase{"[CVFW]\nBrokerIP", "BrokerIP", 1, "unchanged"},
        KeyCase{"[CVFW]\nBrokerIP\nx=5\n", "BrokerIP", 0, "5"},  // the next "=" anywhere
        KeyCase{"[CVFW]\nBrokerIP=\t1.2.3.4", "BrokerIP", 0, "1.2.3.4"},
        KeyCase{std::string("[CVFW]\n\nBrokerIP=1\0rest", 23), "BrokerIP", 0, "1"},
        KeyCase{"[CVFW]\nName=x\n[OTHER]\nBrokerIP=7\n", "BrokerIP", 0, "7"}),
    test_support::CaseNameOf<&KeyCase::text>());

class CertificateGatewayTest : public testing::Test {
 protected:
  std::string Agent() const { return machine_.Path("agent/"); }
  // Writes below <root>/agent/ and then backdates the file by ageSeconds, so tests can put
  // certificates in order by last-write time.
  void WriteCert(const std::string& relative, const std::string& contents, int ageSeconds) {
    machine_.WriteFile("agent/" + relative, contents);
    SetAge(relative, ageSeconds);
  }
  // The time is given in nanoseconds since 1970: an age of 100 sets it to (now - 100) *
  // 1000000000.
  void SetAge(const std::string& relative, int ageSeconds) {
    const std::string path = machine_.Path("agent/" + relative);
    // Through the layer, which also dates a folder on Windows (the C runtime cannot).
    ASSERT_TRUE(platform::SetLastWriteTime(
        path.c_str(), (platform::SecondsSince1970() - ageSeconds) * 1000000000LL));
  }
  test_support::FakeMachine machine_;
};

// A certificate body with no "[CVFW]" section. Tests append the section after it, so the keys are
// read from past the PEM block.
const std::string kPem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";

TEST_F(CertificateGatewayTest, ReadCertificateSectionFindsTheKeys) {
  // a.crt has a lower-case section name and CRLF line ends, none.crt lacks the section, empty.crt
  // has the section but neither key, and folder.crt is a folder bearing a certificate's name.
  WriteCert("a.crt", kPem + "[cvfw]\r\nBrokerHost=gw.test\r\nBrokerIP=10.2.3.4\r\n", 0);
  WriteCert("none.crt", kPem, 0);
  WriteCert("empty.crt", kPem + "[CVFW]\n", 0);
  machine_.MakeFolder("agent/folder.crt");
  struct Case {
    const char* name;
    int result;
    const char* ip;
    const char* host;
  } cases[] = {{"a.crt", 0, "10.2.3.4", "gw.test"},
               {"none.crt", 1, "", ""},
               {"empty.crt", 0, "", ""},
               {"missing.crt", 1, "", ""},
               {"folder.crt", 1, "", ""}};
  for (const Case& c : cases) {
    // Seeded with non-empty text: every case expects both outputs emptied, the failing ones
    // included, so they are shown cleared even when the call returns 1.
    std::string ip = "x";
    std::string host = "y";
    EXPECT_EQ(ReadCertificateSection((Agent() + c.name).c_str(), ip, host), c.result) << c.name;
    EXPECT_EQ(ip, c.ip) << c.name;
    EXPECT_EQ(host, c.host) << c.name;
  }
}

TEST_F(CertificateGatewayTest, ClientCertificateComesFirst) {
  // The client certificate under tbxroot/broker is newer than the trusted one, yet it wins because
  // it is read before anything in tbxroot/certs.
  WriteCert("tbxroot/broker/broker.crt", kPem + "[CVFW]\nBrokerIP=10.0.0.1\nBrokerHost=client\n", 0);
  WriteCert("tbxroot/certs/old.0", kPem + "[CVFW]\nBrokerIP=10.0.0.9\n", 100);
  std::string ip, host;
  EXPECT_EQ(FindGatewayInCertificates(Agent().c_str(), ip, host), 0);
  EXPECT_EQ(ip, "10.0.0.1");
  EXPECT_EQ(host, "client");
}

TEST_F(CertificateGatewayTest, TrustedCertificatesOldestFirstSkippingUnusableOnes) {
  // The client certificate's address is blank; the oldest entry is a folder, the next a
  // certificate with a host but no address, then two usable ones.
  WriteCert("tbxroot/broker/broker.crt", kPem + "[CVFW]\nBrokerIP=  \nBrokerHost=client\n", 0);
  // Ages run dir.0 500, hostonly.0 400, older.0 300, newer.0 200 and oldest.pem 600. oldest.pem is
  // passed over although it is the oldest. The folder and the entry without BrokerIP are skipped,
  // and older.0 is taken before newer.0.
  machine_.MakeFolder("agent/tbxroot/certs/dir.0");
  SetAge("tbxroot/certs/dir.0", 500);
  WriteCert("tbxroot/certs/hostonly.0", kPem + "[CVFW]\nBrokerHost=nohost\n", 400);
  WriteCert("tbxroot/certs/older.0", kPem + "[CVFW]\nBrokerIP=10.0.0.7\nBrokerHost=older\n", 300);
  WriteCert("tbxroot/certs/newer.0", kPem + "[CVFW]\nBrokerIP=10.0.0.8\n", 200);
  WriteCert("tbxroot/certs/oldest.pem", kPem + "[CVFW]\nBrokerIP=10.0.0.6\n", 600);
  std::string ip, host;
  EXPECT_EQ(FindGatewayInCertificates(Agent().c_str(), ip, host), 0);
  // The host comes from the certificate that gave the address, not from the client certificate
  // skipped earlier.
  EXPECT_EQ(ip, "10.0.0.7");
  EXPECT_EQ(host, "older");
}

TEST_F(CertificateGatewayTest, NoAddressAnywhereGivesOneAndEmptyOutputs) {
  // Only tbxroot exists beforehand; the check at the end shows the search makes tbxroot/broker
  // itself.
  machine_.MakeFolder("agent/tbxroot");
  WriteCert("tbxroot/certs/a.0", kPem + "[CVFW]\nBrokerHost=h\n", 0);
  // A certificate with a host but no address still leaves both outputs empty, overwriting the
  // stale text.
  std::string ip = "stale";
  std::string host = "stale";
  EXPECT_EQ(FindGatewayInCertificates(Agent().c_str(), ip, host), 1);
  EXPECT_EQ(ip, "");
  EXPECT_EQ(host, "");
  EXPECT_TRUE(machine_.Exists("agent/tbxroot/broker"));  // created on the way
}

// With no agent folder made at all, the search returns 1 with the address empty.
TEST_F(CertificateGatewayTest, NoCertificateFolderGivesOne) {
  std::string ip, host;
  EXPECT_EQ(FindGatewayInCertificates(Agent().c_str(), ip, host), 1);
  EXPECT_EQ(ip, "");
}

}  // namespace

}  // namespace gw::gateway
