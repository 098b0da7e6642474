// The certificate results in words: each listed result has its own description, and a
// value outside the list is told as unknown rather than as one of them.
#include "enrol/certificate_result.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace gw::enrol {

namespace {

TEST(CertificateResult, EveryResultHasItsOwnDescriptionAndOthersAreUnknown) {
  const std::uint32_t results[] = {kCertificateReceived, RESULT_BAD_CREDENTIALS,
                                   RESULT_REQUEST_FAILED, RESULT_NOT_RECEIVED};
  std::set<std::string> texts;
  for (std::uint32_t result : results) {
    const std::string text = DescribeCertificateResult(result);
    EXPECT_NE(text, "an unknown result") << result;
    EXPECT_TRUE(texts.insert(text).second) << result;
  }
  // The low byte of RESULT_NOT_RECEIVED, as the exit code carries it, is not the result.
  EXPECT_STREQ(DescribeCertificateResult(0x2D), "an unknown result");
  EXPECT_STREQ(DescribeCertificateResult(1), "an unknown result");
}

}  // namespace

}  // namespace gw::enrol
