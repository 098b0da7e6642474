#include "http/event_parameters.h"

#include <cstdio>

DecimalText::DecimalText(long value) { std::snprintf(text, sizeof text, "%ld", value); }
