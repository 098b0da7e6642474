// Tests of CMakeKey: the key, the request's subject and the files it writes.
#include "enrol/key_maker.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "enrol/inventory_sections.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/system_info.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/fixed_calendar.h"
#include "support/machine_name.h"
#include "support/system_call_faults.h"
#include "support/this_system.h"

namespace gw::enrol {

namespace {

using test_support::FaultyCall;
using test_support::SystemCallFaults;

constexpr const char* kInventoryId = "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}";
constexpr const char* kRequestEnd = "-----END CERTIFICATE REQUEST-----\n";
constexpr const char* kKeyEnd = "-----END ENCRYPTED PRIVATE KEY-----\n";
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

struct CommandResult {
  int status;
  std::string output;
};

// Runs a command line of the test's own making (paths below the fake machine root),
// with its standard output and error collected in a file of the machine.
CommandResult RunCommand(const test_support::FakeMachine& machine, const std::string& command) {
  const std::string output = machine.Path("command-output.txt");
  const int status = std::system((command + " >'" + output + "' 2>&1").c_str());
  return {status, machine.ReadFile("command-output.txt")};
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The subject entry `nid` of the request file at `path`, as UTF-8; "<none>" when the file
// or the entry cannot be read.
std::string SubjectEntry(const std::string& path, int nid) {
  std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "rb"), &BIO_free);
  if (!file) return "<none>";
  std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> request(
      PEM_read_bio_X509_REQ(file.get(), nullptr, nullptr, nullptr), &X509_REQ_free);
  if (!request) return "<none>";
  const X509_NAME* subject = X509_REQ_get_subject_name(request.get());
  const int index = X509_NAME_get_index_by_NID(subject, nid, -1);
  if (index < 0) return "<none>";
  const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, data);
  if (length < 0) return "<none>";
  std::string value(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  return value;
}

// Every name lookup finds nothing.
constexpr test_support::Fault kNoSuchName{.nth = 1, .fromThenOn = true};

// The openssl tool, the second opinion on the files, is a Linux program here.
constexpr const char* kNoTool = "the openssl tool is a Linux program";

std::string ExpectedSection(const CMakeKey& maker) {
  std::string computer;
  EXPECT_TRUE(platform::ComputerName(computer));
  InventoryValues values{
      maker.KeyName(), maker.Organization(), computer, maker.SubjectHash(), "", ""};
  FormatCreationTime(maker.CreationTime(), values.created, values.timestamp);
  std::string text;
  EXPECT_TRUE(FormatInventorySection(values, text));
  return text;
}

// What follows the PEM block that ends with `pemEnd`; the block itself must open the
// file and hold no carriage return.
std::string TextAfterPem(const std::string& file, const char* pemBegin, const char* pemEnd) {
  EXPECT_EQ(file.rfind(pemBegin, 0), 0u) << file;
  const size_t end = file.find(pemEnd);
  if (end == std::string::npos) {
    ADD_FAILURE() << "no " << pemEnd << " in " << file;
    return {};
  }
  const size_t after = end + std::strlen(pemEnd);
  EXPECT_EQ(file.find('\r'), file.find('\r', after)) << "the PEM text ends its lines in LF";
  return file.substr(after);
}

// ---- A request written once, checked by the library and the openssl tool ----

class WrittenRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = std::make_unique<test_support::FakeMachine>();
    machine_->WriteFile("DIVAVOZ.CFG", std::string("Device ID=") + kInventoryId + "\r\n");
    const std::pair<const char*, std::int64_t> certificates[] = {
        {"certs/a.0", 2000}, {"certs/b.0", 1000}, {"certs/c.1", 500}};
    for (const auto& [file, seconds] : certificates) {
      machine_->WriteFile(file, "certificate");
      platform::SetLastWriteTime(machine_->Path(file).c_str(), seconds * kNanosecondsPerSecond);
    }
    machine_->MakeFolder("broker");
    machine_->WriteFile("passphrase.txt", kInventoryId);
    maker_ = std::make_unique<CMakeKey>();
    maker_->SetCAFolder(machine_->Path("certs").c_str());
    makeResult_ = maker_->MakeRequest("broker");
    if (makeResult_ == 0)
      writeResult_ = maker_->WriteRequestFiles(machine_->Path("broker").c_str());
  }
  static void TearDownTestSuite() {
    maker_.reset();
    machine_.reset();
  }
  void SetUp() override {
    ASSERT_EQ(makeResult_, 0) << maker_->LastError();
    ASSERT_EQ(writeResult_, 0) << maker_->LastError();
  }

  static std::string RequestPath() { return machine_->Path("broker/broker.csr"); }
  static std::string KeyPath() { return machine_->Path("broker/broker.key"); }

  static inline std::unique_ptr<test_support::FakeMachine> machine_;
  static inline std::unique_ptr<CMakeKey> maker_;
  static inline int makeResult_ = -1;
  static inline int writeResult_ = -1;
};

TEST_F(WrittenRequestTest, RequestFileCarriesTheSectionAndTheCAListAfterThePem) {
  EXPECT_EQ(maker_->KeyName(), "broker");
  EXPECT_EQ(maker_->Organization(), kInventoryId);
  const std::string request = machine_->ReadFile("broker/broker.csr");
  EXPECT_EQ(TextAfterPem(request, "-----BEGIN CERTIFICATE REQUEST-----\n", kRequestEnd),
            ExpectedSection(*maker_) + "[CA]\r\nb.0=1\r\na.0=1\r\n");
}

TEST_F(WrittenRequestTest, KeyFileCarriesTheSameSectionAndNoCAList) {
  const std::string key = machine_->ReadFile("broker/broker.key");
  EXPECT_EQ(TextAfterPem(key, "-----BEGIN ENCRYPTED PRIVATE KEY-----\n", kKeyEnd),
            ExpectedSection(*maker_));
}

TEST_F(WrittenRequestTest, KeyFileIsOwnerOnly) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "Wine keeps of an access list only what a file mode says; the list the "
                    "layer asks for is checked in win32_platform_test";
  }
  const auto permissions = std::filesystem::status(KeyPath()).permissions();
  EXPECT_EQ(permissions, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(WrittenRequestTest, ToolVerifiesTheRequestAndShowsTheSubjectInOrder) {
  if (test_support::RunsOnWindows()) GTEST_SKIP() << kNoTool;
  const CommandResult result = RunCommand(
      *machine_, "openssl req -in " + Quoted(RequestPath()) + " -noout -verify -subject");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("verify OK"), std::string::npos) << result.output;

  std::string computer;
  ASSERT_TRUE(platform::ComputerName(computer));
  std::string commonName;
  if (!platform::FullyQualifiedName(commonName)) commonName = computer;
  char state[8];
  std::snprintf(state, sizeof state, "%X", static_cast<unsigned>(maker_->CreationTime() & 0xFFFF));
  const std::string subject = std::string("subject=C = NA, ST = ") + state +
                              ", L = CVFW Client, O = " + kInventoryId + ", OU = " + computer +
                              ", CN = " + commonName + "\n";
  EXPECT_NE(result.output.find(subject), std::string::npos)
      << "expected " << subject << "in " << result.output;
}

TEST_F(WrittenRequestTest, RequestIsVersionOneSha1RsaWithoutAttributes) {
  if (test_support::RunsOnWindows()) GTEST_SKIP() << kNoTool;
  const CommandResult result =
      RunCommand(*machine_, "openssl req -in " + Quoted(RequestPath()) + " -noout -text");
  ASSERT_EQ(result.status, 0) << result.output;
  for (const char* expected :
       {"Version: 1 (0x0)", "Public-Key: (1024 bit)", "Exponent: 65537 (0x10001)",
        "Signature Algorithm: sha1WithRSAEncryption", "Attributes:\n            (none)"}) {
    EXPECT_NE(result.output.find(expected), std::string::npos)
        << expected << " missing in " << result.output;
  }
}

TEST_F(WrittenRequestTest, KeyOpensOnlyWithTheInventoryIdAndMatchesTheRequest) {
  if (test_support::RunsOnWindows()) GTEST_SKIP() << kNoTool;
  const CommandResult opened = RunCommand(
      *machine_, "openssl pkey -in " + Quoted(KeyPath()) +
                     " -passin file:" + Quoted(machine_->Path("passphrase.txt")) + " -pubout");
  ASSERT_EQ(opened.status, 0) << opened.output;
  const CommandResult requestKey =
      RunCommand(*machine_, "openssl req -in " + Quoted(RequestPath()) + " -noout -pubkey");
  ASSERT_EQ(requestKey.status, 0) << requestKey.output;
  EXPECT_EQ(opened.output, requestKey.output);
  EXPECT_NE(opened.output.find("-----BEGIN PUBLIC KEY-----"), std::string::npos);

  for (const char* wrong : {"pass:wrong", "pass:6F9619FF-8B86-D011-B42D-00CF4FC964FF", "pass:"}) {
    const CommandResult refused = RunCommand(
        *machine_, "openssl pkey -in " + Quoted(KeyPath()) + " -passin " + wrong + " -noout");
    EXPECT_NE(refused.status, 0) << wrong << ": " << refused.output;
  }
}

TEST_F(WrittenRequestTest, KeyIsEncryptedWithAes256) {
  if (test_support::RunsOnWindows()) GTEST_SKIP() << kNoTool;
  const CommandResult result = RunCommand(*machine_, "openssl asn1parse -in " + Quoted(KeyPath()));
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("PBES2"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("aes-256-cbc"), std::string::npos) << result.output;
}

// The old-style subject hash: the first four bytes of the MD5 digest of the subject's
// DER encoding, least significant first.
TEST_F(WrittenRequestTest, HashIsTheOldStyleSubjectHashOfTheWrittenRequest) {
  std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(RequestPath().c_str(), "rb"),
                                                 &BIO_free);
  ASSERT_TRUE(file);
  std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> request(
      PEM_read_bio_X509_REQ(file.get(), nullptr, nullptr, nullptr), &X509_REQ_free);
  ASSERT_TRUE(request);
  const X509_NAME* subject = X509_REQ_get_subject_name(request.get());
  unsigned char* der = nullptr;
  const int length = i2d_X509_NAME(subject, &der);
  ASSERT_GT(length, 0);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned digestLength = 0;
  const bool digested =
      EVP_Digest(der, static_cast<size_t>(length), digest, &digestLength, EVP_md5(), nullptr) == 1;
  OPENSSL_free(der);
  ASSERT_TRUE(digested);
  const unsigned long hash =
      static_cast<unsigned long>(digest[0]) | static_cast<unsigned long>(digest[1]) << 8 |
      static_cast<unsigned long>(digest[2]) << 16 | static_cast<unsigned long>(digest[3]) << 24;
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08lx", hash);
  EXPECT_EQ(maker_->SubjectHash(), expected);
  EXPECT_NE(
      machine_->ReadFile("broker/broker.csr").find(std::string("\r\nHash=") + expected + "\r\n"),
      std::string::npos);
}

TEST_F(WrittenRequestTest, EarlierFilesAreMovedAsideWithTheNextFreeNumber) {
  const std::pair<const char*, const char*> earlier[] = {
      {"again/broker.csr", "old request"},
      {"again/broker.csr.1", "older request"},
      {"again/broker.key", "old key"},
      {"again/broker.crt", "old certificate"},
  };
  for (const auto& [file, text] : earlier) machine_->WriteFile(file, text);
  ASSERT_EQ(maker_->WriteRequestFiles(machine_->Path("again/").c_str()), 0) << maker_->LastError();
  const std::pair<const char*, const char*> after[] = {
      {"again/broker.csr.1", "older request"},
      {"again/broker.csr.2", "old request"},
      {"again/broker.key.1", "old key"},
      {"again/broker.crt.1", "old certificate"},
  };
  for (const auto& [file, text] : after) EXPECT_EQ(machine_->ReadFile(file), text) << file;
  EXPECT_FALSE(machine_->Exists("again/broker.crt"));
  EXPECT_FALSE(machine_->Exists("again/broker.key.2"));
  EXPECT_EQ(machine_->ReadFile("again/broker.csr").rfind("-----BEGIN CERTIFICATE REQUEST-----", 0),
            0u);
  EXPECT_EQ(
      machine_->ReadFile("again/broker.key").rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);
}

TEST_F(WrittenRequestTest, WriteFailuresNameTheFile) {
  const std::string longFolder = machine_->Path(std::string(platform::kPathSize, 'f'));
  struct Case {
    std::string folder;
    std::string wording;
  } cases[] = {
      {machine_->Path("missing"),
       "failed writing the certificate request file " + machine_->Path("missing/broker.csr")},
      {longFolder, "failed writing the certificate request file "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(maker_->WriteRequestFiles(c.folder.c_str()), 1) << c.folder;
    EXPECT_EQ(maker_->LastError(), c.wording);
  }
  EXPECT_FALSE(machine_->Exists("missing"));
}

TEST_F(WrittenRequestTest, KeyFileThatCannotBeCreatedOwnerOnlyIsNotWritten) {
  machine_->MakeFolder("locked");
  {
    // Only the key's temporary file is refused.
    SystemCallFaults refuseOpen(FaultyCall::FileCreate, {.nth = 1,
                                                         .error = EACCES,
                                                         .fromThenOn = true,
                                                         .pathEnding = "broker.key.new"});
    EXPECT_EQ(maker_->WriteRequestFiles(machine_->Path("locked").c_str()), 1);
  }
  EXPECT_EQ(maker_->LastError(),
            "failed writing the private key file " + machine_->Path("locked/broker.key"));
  EXPECT_FALSE(machine_->Exists("locked/broker.key"));
  // The request file stays, with its sections.
  const std::string request = machine_->ReadFile("locked/broker.csr");
  EXPECT_NE(request.find("\r\n[CA]\r\nb.0=1\r\na.0=1\r\n"), std::string::npos) << request;
}

// ---- Failures of MakeRequest and of the name look-ups ----

TEST(MakeRequestTest, NoInventoryIdAnywhere) {
  test_support::FakeMachine machine;
  CMakeKey maker;
  EXPECT_EQ(maker.MakeRequest("broker"), 1);
  EXPECT_EQ(maker.LastError(), "Failed to obtain the inventory id");
  EXPECT_EQ(maker.KeyName(), "");
  EXPECT_EQ(maker.WriteRequestFiles(machine.Path("").c_str()), 1);
  EXPECT_EQ(maker.LastError(),
            "failed writing the certificate request file " + machine.Path(".csr"));
  EXPECT_FALSE(machine.Exists(".csr"));
}

TEST(MakeRequestTest, HostThatDoesNotResolveGetsTheComputerNameAsCommonName) {
  if (test_support::RunsOnWindows()) GTEST_SKIP() << kNoTool;
  test_support::FakeMachine machine;
  machine.WriteFile("DIVAVOZ.CFG", std::string("Device ID=") + kInventoryId + "\r\n");
  machine.MakeFolder("broker");
  std::string computer;
  ASSERT_TRUE(platform::ComputerName(computer));
  CMakeKey maker;
  {
    SystemCallFaults noAddress(FaultyCall::NameLookup, kNoSuchName);
    ASSERT_EQ(maker.MakeRequest("broker"), 0);
    EXPECT_EQ(maker.LastError(), "failed to get host by name (FQDN)");
    ASSERT_EQ(maker.WriteRequestFiles(machine.Path("broker").c_str()), 0) << maker.LastError();
  }
  const CommandResult result = RunCommand(
      machine, "openssl req -in " + Quoted(machine.Path("broker/broker.csr")) + " -noout -subject");
  ASSERT_EQ(result.status, 0) << result.output;
  const std::string tail = ", OU = " + computer + ", CN = " + computer + "\n";
  EXPECT_NE(result.output.find(tail), std::string::npos) << result.output;
}

TEST(MakeRequestTest, NoHostNameFailsEachOperationWithItsWording) {
  test_support::FakeMachine machine;
  machine.WriteFile("DIVAVOZ.CFG", std::string("Device ID=") + kInventoryId + "\r\n");
  SystemCallFaults noHostName(FaultyCall::HostName,
                              {.nth = 1, .error = EFAULT, .fromThenOn = true});
  CMakeKey maker;
  std::string name = "previous";
  EXPECT_EQ(maker.GetFullyQualifiedName(name), 1);
  EXPECT_EQ(name, "");
  EXPECT_EQ(maker.LastError(), "failed to get host name (FQDN)");
  EXPECT_EQ(maker.GetComputerNameUtf8(name), 1);
  EXPECT_EQ(maker.LastError(), "failed to get the computer name");
  EXPECT_EQ(maker.MakeRequest("broker"), 1);
  EXPECT_EQ(maker.LastError(), "Failed to get the computer name");
}

TEST(MakeRequestTest, StateIsTheLow16BitsOfTheCreationTimeInHexadecimal) {
  test_support::FakeMachine machine;
  machine.WriteFile("DIVAVOZ.CFG", std::string("Device ID=") + kInventoryId + "\r\n");
  machine.MakeFolder("broker");
  const std::pair<std::int64_t, const char*> cases[] = {
      {0x5F5E00AB, "AB"}, {0x5F5E0000, "0"}, {0x5F5EFFFF, "FFFF"}, {0x5F5E1000, "1000"}};
  test_support::FixedCalendar calendar;
  for (const auto& [seconds, state] : cases) {
    calendar.Set(seconds);
    CMakeKey maker;
    ASSERT_EQ(maker.MakeRequest("broker"), 0) << maker.LastError();
    EXPECT_EQ(maker.CreationTime(), seconds);
    ASSERT_EQ(maker.WriteRequestFiles(machine.Path("broker").c_str()), 0) << maker.LastError();
    EXPECT_EQ(SubjectEntry(machine.Path("broker/broker.csr"), NID_stateOrProvinceName), state)
        << std::hex << seconds;
  }
}

// The library takes at most 64 characters per subject entry: longer values are cut to
// 64 bytes without splitting a character, and the trace log says so. The inventory id
// keeps its whole length everywhere else.
TEST(MakeRequestTest, SubjectValuesLongerThan64BytesAreCutAtACharacterBoundary) {
  test_support::FakeMachine machine;
  test_support::CapturedTrace trace(machine.Path("trace.log"));
  const std::string inventoryId = "{" + std::string(68, 'D') + "}";  // 70 bytes
  machine.WriteFile("DIVAVOZ.CFG", "Device ID=" + inventoryId + "\r\n");
  machine.MakeFolder("broker");
  // "x" and 40 two-byte letters: byte 64 is the second half of the 32nd letter.
  std::string computer = "x";
  for (int i = 0; i < 40; ++i) computer += "\xC3\xA9";
  test_support::MachineName hostName(computer);
  SystemCallFaults noAddress(FaultyCall::NameLookup, kNoSuchName);
  CMakeKey maker;
  ASSERT_EQ(maker.MakeRequest("broker"), 0) << maker.LastError();
  EXPECT_EQ(maker.Organization(), inventoryId);
  ASSERT_EQ(maker.WriteRequestFiles(machine.Path("broker").c_str()), 0) << maker.LastError();

  const std::string request = machine.Path("broker/broker.csr");
  EXPECT_EQ(SubjectEntry(request, NID_organizationName), inventoryId.substr(0, 64));
  EXPECT_EQ(SubjectEntry(request, NID_organizationalUnitName), computer.substr(0, 63));
  EXPECT_EQ(SubjectEntry(request, NID_commonName), computer.substr(0, 63));
  EXPECT_NE(machine.ReadFile("broker/broker.csr").find("\r\nOrganization=" + inventoryId + "\r\n"),
            std::string::npos);
  EXPECT_EQ(trace.Lines(),
            (std::vector<std::string>{
                "MakeRequest() The organizationName of the subject was cut from 70 to 64 bytes",
                "MakeRequest() The organizationalUnitName of the subject was cut from 81 to 63 bytes",
                "MakeRequest() The commonName of the subject was cut from 81 to 63 bytes"}));
}

// A carriage return inside the inventory id would add a line of its own to the section:
// neither the request file nor the key file is written.
TEST(MakeRequestTest, InventoryIdWithALineBreakGetsNoSection) {
  test_support::FakeMachine machine;
  test_support::CapturedTrace trace(machine.Path("trace.log"));
  machine.WriteFile("DIVAVOZ.CFG", "Device ID={A}\rBrokerIP=10.0.0.1\r\n");
  machine.MakeFolder("broker");
  CMakeKey maker;
  ASSERT_EQ(maker.MakeRequest("broker"), 0) << maker.LastError();
  EXPECT_EQ(maker.Organization(), "{A}\rBrokerIP=10.0.0.1");

  EXPECT_EQ(maker.WriteRequestFiles(machine.Path("broker").c_str()), 1);

  EXPECT_EQ(maker.LastError(),
            "failed adding inventory data to the request file " + machine.Path("broker/broker.csr"));
  // A request without its section is no request: it is never put in place.
  EXPECT_FALSE(machine.Exists("broker/broker.csr"));
  EXPECT_FALSE(machine.Exists("broker/broker.csr.new"));
  EXPECT_FALSE(machine.Exists("broker/broker.key"));
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{
                               "FormatInventorySection() The value of Organization= holds a line break"});
}

// A disk that fills up at any write of the request or the key leaves neither file empty or
// cut short: each is there whole or not at all, and no temporary stays behind. Files of an
// earlier request were moved aside before and stay there.
TEST(MakeRequestTest, FullDiskLeavesNoEmptyOrPartialFile) {
  struct Case {
    const char* name;
    int nthWrite;  // the write that finds the disk full, counted from the first
    const char* wording;
    bool requestWritten;
  };
  const Case cases[] = {
      {"RequestPem", 1, "failed writing the certificate request file ", false},
      {"RequestSection", 2, "failed adding inventory data to the request file ", false},
      {"RequestCAList", 3, "failed adding CA list to the request file ", false},
      {"KeyPem", 4, "failed writing the private key file ", true},
      {"KeySection", 5, "failed adding inventory data to the key file ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::FakeMachine machine;
    machine.WriteFile("DIVAVOZ.CFG", std::string("Device ID=") + kInventoryId + "\r\n");
    machine.MakeFolder("broker");
    CMakeKey maker;
    ASSERT_EQ(maker.MakeRequest("broker"), 0) << maker.LastError();
    {
      SystemCallFaults full(FaultyCall::FileWrite,
                            {.nth = c.nthWrite, .error = ENOSPC, .halfFirst = true});
      EXPECT_EQ(maker.WriteRequestFiles(machine.Path("broker").c_str()), 1);
    }
    const std::string path = machine.Path(c.requestWritten ? "broker/broker.key" : "broker/broker.csr");
    EXPECT_EQ(maker.LastError(), c.wording + path);
    EXPECT_EQ(machine.Exists("broker/broker.csr"), c.requestWritten);
    EXPECT_FALSE(machine.Exists("broker/broker.key"));
    EXPECT_FALSE(machine.Exists("broker/broker.csr.new"));
    EXPECT_FALSE(machine.Exists("broker/broker.key.new"));
  }
}

// The files are synced to the disk before they take their place: a sync that fails (the
// disk's own write failing late) fails the file as well.
TEST(MakeRequestTest, FailedSyncPutsNoFileInPlace) {
  test_support::FakeMachine machine;
  machine.WriteFile("DIVAVOZ.CFG", std::string("Device ID=") + kInventoryId + "\r\n");
  machine.MakeFolder("broker");
  CMakeKey maker;
  ASSERT_EQ(maker.MakeRequest("broker"), 0) << maker.LastError();
  {
    SystemCallFaults failingSync(FaultyCall::FileSync,
                                 {.nth = 1, .error = EIO, .fromThenOn = true});
    EXPECT_EQ(maker.WriteRequestFiles(machine.Path("broker").c_str()), 1);
  }
  EXPECT_EQ(maker.LastError(),
            "failed writing the certificate request file " + machine.Path("broker/broker.csr"));
  EXPECT_FALSE(machine.Exists("broker/broker.csr"));
  EXPECT_FALSE(machine.Exists("broker/broker.csr.new"));
}

// ---- The whole procedure on a fake agent installation ----

TEST(CreateBrokerRequestTest, WritesTheFilesIntoTheAgentsWorkingFolder) {
  test_support::FakeMachine machine;
  const std::string agent = machine.Path("agent/");
  machine.WriteRegistry(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]\r\n"
      "\"ImagePath\"=\"\\\"" +
      agent + "agentsvc\\\" --service\"\r\n");
  machine.WriteFile("DIVAVOZ.CFG", std::string("Device ID=") + kInventoryId + "\r\n");
  machine.WriteFile("agent/tbxroot/certs/x.0", "certificate");
  machine.WriteFile("agent/tbxroot/broker/broker.crt", "old certificate");

  // Without the working folder nothing can be written.
  ASSERT_TRUE(std::filesystem::remove_all(machine.Path("agent/tbxroot/broker")) > 0);
  EXPECT_FALSE(CreateBrokerRequest());

  machine.WriteFile("agent/tbxroot/broker/broker.crt", "old certificate");
  ASSERT_TRUE(CreateBrokerRequest());
  const std::string request = machine.ReadFile("agent/tbxroot/broker/broker.csr");
  EXPECT_EQ(request.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
  EXPECT_NE(request.find("\r\nKey=broker\r\nOrganization=" + std::string(kInventoryId)),
            std::string::npos);
  EXPECT_EQ(request.substr(request.size() - 13), "[CA]\r\nx.0=1\r\n");
  EXPECT_TRUE(machine.Exists("agent/tbxroot/broker/broker.key"));
  EXPECT_EQ(machine.ReadFile("agent/tbxroot/broker/broker.crt.1"), "old certificate");
  EXPECT_FALSE(machine.Exists("agent/tbxroot/broker/broker.crt"));
}

// ---- Helpers ----

TEST(SetCAFolderTest, AppendsASeparatorOnlyWhenMissing) {
  const std::pair<const char*, const char*> cases[] = {
      {"/agent/tbxroot/certs", "/agent/tbxroot/certs/"},
      {"/agent/tbxroot/certs/", "/agent/tbxroot/certs/"},
      {"C:\\certs\\", "C:\\certs\\"},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& [folder, expected] : cases) {
    CMakeKey maker;
    maker.SetCAFolder(folder);
    EXPECT_EQ(maker.CAFolder(), expected) << (folder ? folder : "(null)");
  }
}

}  // namespace

}  // namespace gw::enrol
