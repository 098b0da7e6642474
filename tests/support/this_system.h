// Which system the tests run on, for the cases that check what only Linux does (its C
// library's texts, its machine layout without a root) and are skipped elsewhere:
//
//   if (test_support::RunsOnWindows()) GTEST_SKIP() << "why it is Linux's alone";
#pragma once

namespace test_support {

bool RunsOnWindows();

}  // namespace test_support
