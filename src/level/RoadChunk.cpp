/*
 * Registers the road piece's length as a data field and refuses a negative value.
 */
#include "level/RoadChunk.h"

#include "platform/data/Reflect.h"

namespace Corvane {

PLATFORM_REGISTER_COMPONENT(RoadChunk) {
  t.field("length", &RoadChunk::length);
  t.check([](const RoadChunk& c) -> std::string { return c.length < 0.0f ? "length must not be negative" : ""; });
}

}  // namespace Corvane
