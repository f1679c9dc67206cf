// Sound recipes and animator controllers, both from JSON text; the first byte picks which.
#include <string_view>

#include "platform/anim/AnimatorController.h"
#include "platform/audio/Synth.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Log::setEchoToStderr(false);
  // Without a first byte there is nothing to choose by, and size - 1 would wrap round.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    platform::SoundBank bank;
    // An empty result means no error, so only a bank that parsed is synthesized.
    if (platform::SoundBank::parse(text, "sounds.json", bank).empty()) {
      for (const auto& name : bank.names()) platform::synthesize(*bank.find(name), name, 8000);
    }
  } else {
    platform::AnimatorController::parseText(text, "fuzzed.json");
  }
  // Inputs share one process, so messages would otherwise pile up.
  platform::Log::clear();
  return 0;
}
