// Tests of the "[CVFW]" and "[CA]" sections appended to the request and key files; a full
// disk and a late close error are faked in inventory_sections_linux_test.cpp.
#include "enrol/inventory_sections.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "enrol/key_maker.h"
#include "platform/files.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/system_call_faults.h"
#include "support/this_system.h"

namespace gw::enrol {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

InventoryValues ExampleValues() {
  return {"broker",
          "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}",
          "PC-0042",
          "5d8e3a1f",
          "2013-05-07 14:03:09",
          "1367935389"};
}

TEST(InventorySectionTest, SevenLinesEndingInCrLf) {
  std::string text;
  ASSERT_TRUE(FormatInventorySection(ExampleValues(), text));
  EXPECT_EQ(text,
            "[CVFW]\r\n"
            "Key=broker\r\n"
            "Organization={6F9619FF-8B86-D011-B42D-00CF4FC964FF}\r\n"
            "Computer=PC-0042\r\n"
            "Hash=5d8e3a1f\r\n"
            "Created=2013-05-07 14:03:09\r\n"
            "Timestamp=1367935389\r\n");
}

TEST(InventorySectionTest, NonAsciiComputerNameKeepsItsUtf8Bytes) {
  InventoryValues values = ExampleValues();
  values.computer =
      "B\xC3\xBC"
      "ro-\xE5\x8F\xB0";
  std::string text;
  ASSERT_TRUE(FormatInventorySection(values, text));
  EXPECT_NE(text.find("\r\nComputer=B\xC3\xBCro-\xE5\x8F\xB0\r\nHash="), std::string::npos) << text;
}

TEST(InventorySectionTest, ValueWithALineBreakIsRefusedAndTraced) {
  const std::pair<std::string InventoryValues::*, const char*> fields[] = {
      {&InventoryValues::keyName, "Key="},          {&InventoryValues::organization, "Organization="},
      {&InventoryValues::computer, "Computer="},     {&InventoryValues::subjectHash, "Hash="},
      {&InventoryValues::created, "Created="},      {&InventoryValues::timestamp, "Timestamp="}};
  for (const char* lineBreak : {"\r", "\n", "\r\n"}) {
    for (const auto& [field, key] : fields) {
      test_support::FakeMachine machine;
      test_support::CapturedTrace trace(machine.Path("trace.log"));
      InventoryValues values = ExampleValues();
      values.*field += std::string(lineBreak) + "BrokerIP=10.0.0.1";
      std::string text = "before";
      EXPECT_FALSE(FormatInventorySection(values, text)) << values.*field;
      EXPECT_EQ(text, "before");
      EXPECT_EQ(trace.Lines(), std::vector<std::string>{
                                   std::string("FormatInventorySection() The value of ") + key +
                                   " holds a line break"});
    }
  }
}

struct TimeCase {
  std::int64_t time;
  const char* created;
  const char* timestamp;
};

TEST(FormatCreationTimeTest, UtcDateAndLow32BitsOfTheSeconds) {
  const TimeCase cases[] = {
      {1367935389, "2013-05-07 14:03:09", "1367935389"},
      {0, "1970-01-01 00:00:00", "0"},
      {951782400, "2000-02-29 00:00:00", "951782400"},
      {1704067199, "2023-12-31 23:59:59", "1704067199"},
      {(std::int64_t{1} << 32) + 5, "2106-02-07 06:28:21", "5"},
  };
  for (const TimeCase& c : cases) {
    std::string created;
    std::string timestamp;
    FormatCreationTime(c.time, created, timestamp);
    EXPECT_EQ(created, c.created) << c.time;
    EXPECT_EQ(timestamp, c.timestamp) << c.time;
  }
}

TEST(CAListTest, HashedCertificatesOldestFirst) {
  test_support::FakeMachine machine;
  const std::pair<const char*, std::int64_t> files[] = {
      {"certs/a.0", 3000}, {"certs/b.0", 1000}, {"certs/c.1", 2000}, {"certs/d.0", 2000}};
  for (const auto& [file, seconds] : files) {
    machine.WriteFile(file, "certificate");
    ASSERT_TRUE(
        platform::SetLastWriteTime(machine.Path(file).c_str(), seconds * kNanosecondsPerSecond));
  }
  EXPECT_EQ(FormatCAList(machine.Path("certs/").c_str()), "[CA]\r\nb.0=1\r\nd.0=1\r\na.0=1\r\n");
  EXPECT_EQ(FormatCAList(machine.Path("certs").c_str()), "[CA]\r\nb.0=1\r\nd.0=1\r\na.0=1\r\n");
}

TEST(CAListTest, FileNameWithALineBreakIsSkippedAndTraced) {
  if (test_support::RunsOnWindows()) GTEST_SKIP() << "Windows' file names hold no line breaks";
  test_support::FakeMachine machine;
  test_support::CapturedTrace trace(machine.Path("trace.log"));
  machine.WriteFile("certs/a.0", "certificate");
  machine.WriteFile("certs/x\nBrokerIP=1.2.3.4\nb.0", "certificate");
  EXPECT_EQ(FormatCAList(machine.Path("certs/").c_str()), "[CA]\r\na.0=1\r\n");
  EXPECT_EQ(trace.Lines(),
            std::vector<std::string>{"FormatCAList() Skipped a file name with a line break"});
}

TEST(CAListTest, MissingOrEmptyFolderGivesTheHeaderAlone) {
  test_support::FakeMachine machine;
  machine.MakeFolder("empty");
  machine.WriteFile("other/ca.pem", "certificate");
  for (const char* folder : {"missing/", "empty/", "other/"})
    EXPECT_EQ(FormatCAList(machine.Path(folder).c_str()), "[CA]\r\n") << folder;
}

TEST(AppendSectionTextTest, AppendsAfterTheExistingBytes) {
  test_support::FakeMachine machine;
  machine.WriteFile("broker.csr", "-----END CERTIFICATE REQUEST-----\n");
  ASSERT_EQ(AppendSectionText(machine.Path("broker.csr").c_str(), "[CA]\r\n"), 0);
  ASSERT_EQ(AppendSectionText(machine.Path("broker.csr").c_str(), "x.0=1\r\n"), 0);
  EXPECT_EQ(machine.ReadFile("broker.csr"), "-----END CERTIFICATE REQUEST-----\n[CA]\r\nx.0=1\r\n");

  ASSERT_EQ(AppendSectionText(machine.Path("new.txt").c_str(), "[CA]\r\n"), 0);
  EXPECT_EQ(machine.ReadFile("new.txt"), "[CA]\r\n");
}

TEST(AppendSectionTextTest, FailsWhenTheFileCannotBeOpenedOrWritten) {
  test_support::FakeMachine machine;
  EXPECT_EQ(AppendSectionText(machine.Path("missing/broker.csr").c_str(), "[CA]\r\n"), 1);
  EXPECT_FALSE(machine.Exists("missing/broker.csr"));
  EXPECT_EQ(AppendSectionText("", "[CA]\r\n"), 1);
}

TEST(AppendSectionTextTest, FailsWhenTheBytesCannotBeWritten) {
  test_support::FakeMachine machine;
  // A full disk takes the open and refuses the bytes.
  const test_support::SystemCallFaults diskFull(test_support::FaultyCall::FileWrite,
                                                {.nth = 1, .error = ENOSPC});
  EXPECT_EQ(AppendSectionText(machine.Path("broker.csr").c_str(), "[CA]\r\n"), 1);
}

TEST(CMakeKeySectionsTest, EmptyObjectWritesEmptyValuesAndItsCAList) {
  test_support::FakeMachine machine;
  machine.WriteFile("certs/x.0", "certificate");
  CMakeKey maker;
  maker.SetCAFolder(machine.Path("certs").c_str());
  const std::string path = machine.Path("out.csr");
  ASSERT_EQ(maker.AppendInventorySection(path.c_str(), "PC", "2013-05-07 14:03:09", "1"), 0);
  ASSERT_EQ(maker.AppendCAList(path.c_str()), 0);
  EXPECT_EQ(machine.ReadFile("out.csr"),
            "[CVFW]\r\nKey=\r\nOrganization=\r\nComputer=PC\r\nHash=\r\n"
            "Created=2013-05-07 14:03:09\r\nTimestamp=1\r\n[CA]\r\nx.0=1\r\n");
  EXPECT_EQ(maker.AppendInventorySection(machine.Path("no/such").c_str(), "PC", "", ""), 1);
  EXPECT_EQ(maker.AppendCAList(machine.Path("no/such").c_str()), 1);
}

}  // namespace

}  // namespace gw::enrol
