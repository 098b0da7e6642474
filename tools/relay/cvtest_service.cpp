// The core's "CVTest" operation.
#include "cvtest_service.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "soap_text.h"

namespace gw::relay {

namespace {

// Gives a size only when the trimmed "retDataSize" text is all decimal digits and at most
// kMaxTestResultSize; an empty value, a sign, "12a" or a number too big for size_t gives nullopt,
// because from_chars rejects or stops short on these.
std::optional<std::size_t> RequestedSize(const HttpRequest& request) {
  std::optional<std::string_view> text = ElementText(request.body, "retDataSize");
  if (!text) return std::nullopt;
  const std::string_view digits = TrimBlanks(*text);
  std::size_t size = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      size > kMaxTestResultSize) {
    return std::nullopt;
  }
  return size;
}

}  // namespace

ServiceReply HandleCvTest(const HttpRequest& request) {
  std::optional<std::size_t> size = RequestedSize(request);
  if (!size) return SoapFaultAnswer("retDataSize is missing, not a number or above the limit");
  std::string letters(*size, 'A');
  // The letters run A to Z and then repeat, so a size of 28 gives "ABCDEFGHIJKLMNOPQRSTUVWXYZAB".
  for (std::size_t i = 0; i < letters.size(); ++i) letters[i] = static_cast<char>('A' + i % 26);
  return SoapResult{kCvTestOperation, std::move(letters)};
}

}  // namespace gw::relay
