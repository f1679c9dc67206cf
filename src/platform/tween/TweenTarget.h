#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>

namespace platform {

// What a tween drives, as a small interface any property can plug into (a transform's position
// or scale, a UI rect's anchored position). `alive` is asked before every write so a destroyed
// owner stops its tweens silently; `ownerKey` groups the tweens of one owner for killing.
// Keep captures to a pointer or two: they then live inside std::function's inline buffer and
// starting a tween does not allocate.
struct TweenTarget {
  uint64_t ownerKey = 0;
  std::function<bool()> alive;
  std::function<glm::vec3()> read;
  std::function<void(const glm::vec3&)> write;
};

}  // namespace platform
