// The core's test operation "CVTest": answers with a result of exactly the number of
// characters the request asks for in "retDataSize".
#pragma once

#include <cstddef>

#include "http_message.h"
#include "service_reply.h"

namespace gw::relay {

inline constexpr const char* kCvTestOperation = "CVTest";
// The largest result the stand-in makes; bigger requests get a SOAP fault.
inline constexpr std::size_t kMaxTestResultSize = 8 * 1024 * 1024;

ServiceReply HandleCvTest(const HttpRequest& request);

}  // namespace gw::relay
