// The invariant date text of the ad pacing: parsed, and a parsed date written back the same.
#include <cstdlib>
#include <string_view>

#include "run/InvariantDate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto date = game::parseInvariantDate(text)) {
    if (game::formatInvariantDate(*date) != text) std::abort();
  }
  return 0;
}
