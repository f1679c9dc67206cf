#pragma once
#include "platform/core/World.h"

namespace platform {

struct EngineOptions {
  bool headless = true;
  bool audio = false;  // open an audio device (else silent sources)
  bool render = true;  // false: a simulation that draws nothing, not even a counted frame
};

// Adds the engine's systems (physics, UI, tweens, animation, audio, rendering) to a world in
// the order the frame needs them.
void installEngineSystems(World& world, const EngineOptions& options);

// Which C libraries under the engine allocate from BlockPool::shared().
struct LibraryAllocators {
  bool bullet = false;
  bool sqlite = false;
};

// Has Bullet and SQLite allocate from BlockPool::shared(), so that what they free while a level
// runs serves their next requests. The program's start calls it (runApp does, first thing), as
// the test harness and the benchmarks do, before anything uses either library; a library that
// has allocated already stays on the heap. An AddressSanitizer build leaves both on the heap,
// where it can watch them. Calling it again changes nothing.
LibraryAllocators installLibraryAllocators();
LibraryAllocators libraryAllocators();

}  // namespace platform
