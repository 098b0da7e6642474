// Tests of Base64 and the Basic credentials.
#include "http/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/case_name.h"

namespace gw::http {

namespace {

// One row of the encoding table. The rows show that result is 0 when the text and its closing NUL
// fit in outSize; otherwise it is the size needed. For example, "f" encodes to 4 characters, so an
// outSize of 4 returns 5 and an outSize of 5 succeeds.
struct EncodeCase {
  std::string input;
  unsigned outSize;
  int result;
  const char* text;  // null: the buffer stays untouched
};

class Base64EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(Base64EncodeTest, WritesTextOrNeededSize) {
  const EncodeCase& c = GetParam();
  char out[64];
  // The '#' fill makes every write visible. A finished text overwrites it, while a refused call
  // leaves out[0] as '#'. So does an empty input: it returns 0 without writing even a NUL.
  std::memset(out, '#', sizeof out);
  const int result = Base64Encode(out, c.outSize, reinterpret_cast<const unsigned char*>(c.input.data()),
                                  static_cast<unsigned>(c.input.size()));
  EXPECT_EQ(result, c.result);
  if (c.text != nullptr) {
    EXPECT_STREQ(out, c.text);
  } else {
    EXPECT_EQ(out[0], '#') << "nothing may be written";
  }
}

// One, two and three input bytes give two, one and no '=' padding. '+', '/' and NUL bytes inside
// the input are covered. The size boundary is traced on "foob": 8 characters plus NUL need 9, so
// outSize 8 returns 9.
INSTANTIATE_TEST_SUITE_P(
    Table, Base64EncodeTest,
    testing::Values(EncodeCase{"", 64, 0, nullptr},
                    EncodeCase{"f", 5, 0, "Zg=="},
                    EncodeCase{"f", 4, 5, nullptr},
                    EncodeCase{"fo", 5, 0, "Zm8="},
                    EncodeCase{"foo", 5, 0, "Zm9v"},
                    EncodeCase{"foob", 9, 0, "Zm9vYg=="},
                    EncodeCase{"foob", 8, 9, nullptr},
                    EncodeCase{"fooba", 64, 0, "Zm9vYmE="},
                    EncodeCase{"foobar", 9, 0, "Zm9vYmFy"},
                    EncodeCase{"\xfb\xff", 64, 0, "+/8="},
                    EncodeCase{"\xff\xfe\xfd", 64, 0, "//79"},
                    EncodeCase{std::string("\0\0\0\0", 4), 64, 0, "AAAAAA=="}),
    test_support::CaseNameOf<&EncodeCase::input>());

// One decoding row. capacity goes in as the output size, and decodedSize is what Base64Decode
// leaves in that same variable afterwards.
struct DecodeCase {
  const char* input;
  unsigned inLength;  // 0: up to the NUL
  unsigned capacity;
  int result;
  unsigned decodedSize;
  std::string stored;  // the bytes written into the output
};

class Base64DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTest, DecodesAndCounts) {
  const DecodeCase& c = GetParam();
  unsigned char out[32];
  std::memset(out, '#', sizeof out);
  // Base64Decode reads the capacity from this variable and writes back the decoded size. That size
  // can exceed the capacity, as in the row with capacity 4 and six decodable bytes.
  unsigned capacity = c.capacity;
  EXPECT_EQ(Base64Decode(out, &capacity, c.input, c.inLength), c.result);
  EXPECT_EQ(capacity, c.decodedSize);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), c.stored.size()), c.stored);
  // The byte just past the expected bytes must still be '#'. A decode needing 6 bytes with
  // capacity 4 writes "foob" and nothing after it.
  EXPECT_EQ(out[c.stored.size()], '#') << "written beyond the capacity or the decoded bytes";
}

// Line breaks in the text are skipped and missing padding is accepted. A lone trailing character
// yields no byte. inLength 4 limits the input to "Zm9v", so 3 bytes come out. Capacity 4 for 6
// decodable bytes returns 6 and reports 6.
INSTANTIATE_TEST_SUITE_P(
    Table, Base64DecodeTest,
    testing::Values(DecodeCase{"Zm9vYmFy", 0, 16, 0, 6, "foobar"},
                    DecodeCase{"Zm9vYg==", 0, 16, 0, 4, "foob"},
                    DecodeCase{"Zm9v\r\nYmE=", 0, 16, 0, 5, "fooba"},
                    DecodeCase{"Zg", 0, 16, 0, 1, "f"},
                    DecodeCase{"Zm8", 0, 16, 0, 2, "fo"},
                    DecodeCase{"Z", 0, 16, 0, 0, ""},
                    DecodeCase{"Zm9vYmFy", 4, 16, 0, 3, "foo"},
                    DecodeCase{"Zm9vYmFy", 0, 6, 0, 6, "foobar"},
                    DecodeCase{"Zm9vYmFy", 0, 4, 6, 6, "foob"},
                    DecodeCase{"+/8=", 0, 16, 0, 2, "\xfb\xff"},
                    DecodeCase{"", 0, 16, 0, 0, ""}),
    test_support::CaseNameOf<&DecodeCase::input>());

struct CredentialsCase {
  std::string user;
  std::string password;
  unsigned outSize;
  int result;
  const char* text;
};

class BasicCredentialsTest : public testing::TestWithParam<CredentialsCase> {};

TEST_P(BasicCredentialsTest, EncodesUserColonPassword) {
  const CredentialsCase& c = GetParam();
  // Zero-filled, so a refused call shows as the empty text every failing row expects.
  char out[128] = {};
  EXPECT_EQ(MakeBasicCredentials(out, c.outSize, c.user.c_str(), c.password.c_str()), c.result);
  EXPECT_STREQ(out, c.text);
}

// user, colon and password of 45 bytes need 61 bytes of output; 46 bytes need 65.
INSTANTIATE_TEST_SUITE_P(
    Table, BasicCredentialsTest,
    testing::Values(CredentialsCase{"Aladdin", "open sesame", 64, 0, "QWgmTVQrizupeAZnTFYvy4DjXS=="},
                    CredentialsCase{"", "", 64, 0, "Og=="},
                    CredentialsCase{"user", "pass", 13, 0, "dXNlcjpwYXNz"},
                    CredentialsCase{"user", "pass", 12, 1, ""},
                    CredentialsCase{std::string(22, 'u'), std::string(22, 'p'), 64, 0,
                                    "dXV1dXV1dXV1dXV1dXV1dXV1dXV1dTpwcHBwcHBwcHBwcHBwcHBwcHBwcHBw"},
                    CredentialsCase{std::string(23, 'u'), std::string(22, 'p'), 64, 1, ""}),
    test_support::CaseNameOf<&CredentialsCase::user>());

// Each null argument alone makes MakeBasicCredentials return 1, and none of the three calls writes
// into out.
TEST(BasicCredentials, NullArgumentsFail) {
  char out[64] = {};
  EXPECT_EQ(MakeBasicCredentials(nullptr, 64, "u", "p"), 1);
  EXPECT_EQ(MakeBasicCredentials(out, 64, nullptr, "p"), 1);
  EXPECT_EQ(MakeBasicCredentials(out, 64, "u", nullptr), 1);
  EXPECT_STREQ(out, "");
}

}  // namespace

}  // namespace gw::http
