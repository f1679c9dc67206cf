#pragma once
#include "platform/core/Component.h"

namespace Corvane {

// A road piece: its root is its start, the next piece starts length further along +z.
class RoadChunk : public platform::Component {
 public:
  float length = 10.0f;
};

}  // namespace Corvane
