// Marks for functions that take a printf format or a null-ended list of values, so that
// the compiler checks every call; empty for a compiler that knows neither.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
// The format is argument `formatIndex` (counted from 1, `this` included); its values
// start at `firstValue`, or 0 for a va_list.
#define GW_PRINTF(formatIndex, firstValue) __attribute__((format(printf, formatIndex, firstValue)))
// The last argument must be a null pointer.
#define GW_SENTINEL __attribute__((sentinel))
#else
#define GW_PRINTF(formatIndex, firstValue)
#define GW_SENTINEL
#endif
