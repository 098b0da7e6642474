// Tests of reading the stored-credentials file.
#include "enrol/stored_credentials.h"

#include <gtest/gtest.h>

#include <string>

#include "enrolment_fixture.h"
#include "support/fake_machine.h"

namespace gw::enrol {

namespace {

// One row: the file's content and the user and password the reader must leave in its two outputs
// afterwards.
struct CredentialsCase {
  const char* name;
  std::string fileText;  // null-free text of the file; "<missing>" for no file
  const char* user;
  const char* password;
};

class StoredCredentialsTest : public ::testing::TestWithParam<CredentialsCase> {
 protected:
  test_support::FakeMachine machine_;
};

TEST_P(StoredCredentialsTest, DecodesUserAndPassword) {
  const CredentialsCase& c = GetParam();
  // The "<missing>" marker writes no file at all, so the reader is handed a path that does not
  // exist.
  if (c.fileText != "<missing>") machine_.WriteFile("Gatewright.lng", c.fileText);
  // Both outputs start non-empty, so a row that expects "" shows the reader clears them when it
  // finds nothing, rather than leaving the caller's old text in place.
  std::string user = "old user";
  std::string password = "old password";

  // Only the effect on the two references is checked; any return value is ignored.
  ReadStoredCredentials(machine_.Path("Gatewright.lng").c_str(), user, password);

  EXPECT_EQ(user, c.user);
  EXPECT_EQ(password, c.password);
}

// The rows pin the split rule: the user is the text before the first colon and the password is
// everything after it, later colons included. With no colon, the whole text becomes both the user
// and the password.
INSTANTIATE_TEST_SUITE_P(
    Files, StoredCredentialsTest,
    ::testing::Values(
        CredentialsCase{"UserAndPassword", StoredCredentialsText("admin:s3cret") + "\n", "admin",
                        "s3cret"},
        CredentialsCase{"WithoutLineEnd", StoredCredentialsText("admin:s3cret"), "admin", "s3cret"},
        CredentialsCase{"CarriageReturnLineEnd", StoredCredentialsText("admin:s3cret") + "\r\n",
                        "admin", "s3cret"},
        // The collected bytes are a text: a zero byte ends it, whatever follows.
        CredentialsCase{"ZeroByteThenFiller",
                        StoredCredentialsText(std::string("admin:s3cret\0junk:more", 23)), "admin",
                        "s3cret"},
        CredentialsCase{
            "OnlyFirstLineCounts",
            StoredCredentialsText("first:one") + "\n" + StoredCredentialsText("second:two"),
            "first", "one"},
        CredentialsCase{"PasswordKeepsLaterColons", StoredCredentialsText("u:a:b"), "u", "a:b"},
        CredentialsCase{"EmptyPassword", StoredCredentialsText("user:"), "user", ""},
        CredentialsCase{"EmptyUser", StoredCredentialsText(":pw"), "", "pw"},
        CredentialsCase{"NoColon", StoredCredentialsText("lonely"), "lonely", "lonely"},
        CredentialsCase{"FirstByteZero", StoredCredentialsText("admin:s3cret", 0), "", ""},
        CredentialsCase{"NotBase64", "%%%% ~~~~ !!!!\n", "", ""},
        CredentialsCase{"TooShortForAnyTextByte", "QUJD\n", "", ""},
        CredentialsCase{"EmptyFile", "", "", ""},
        CredentialsCase{"MissingFile", "<missing>", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredCredentialsLineTest, LineLongerThan4159CharactersIsCut) {
  test_support::FakeMachine machine;
  // 4159 characters decode to 3119 bytes: offsets 7, 23, ... up to 3111 are read, the
  // text byte at 3127 beyond the cut is not.
  const std::string text(196, 'x');
  const std::string encoded = StoredCredentialsText(text);
  // Guards that the encoded line really is longer than the cut. Otherwise all 196 characters would
  // be read and the test would not exercise the limit.
  ASSERT_GT(encoded.size(), 4159u);
  machine.WriteFile("Gatewright.lng", encoded);
  std::string user;
  std::string password;

  ReadStoredCredentials(machine.Path("Gatewright.lng").c_str(), user, password);

  // Offsets 7 + 16k up to 3111 give k = 0..194, so 195 characters survive. With no colon in the
  // text, the password equals the user.
  EXPECT_EQ(user, std::string(195, 'x'));
  EXPECT_EQ(password, user);
}

}  // namespace

}  // namespace gw::enrol
