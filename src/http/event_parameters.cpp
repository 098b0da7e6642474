// Formatting of numbers for the parameters of diagnostic events.
#include "http/event_parameters.h"

#include <cstdio>

namespace gw::http {

DecimalText::DecimalText(long value) { std::snprintf(text, sizeof text, "%ld", value); }

}  // namespace gw::http
