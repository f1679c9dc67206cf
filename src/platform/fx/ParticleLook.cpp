/*
 * Registers the fields of ParticleLook and the names Disc and Square by which data refers to
 * sprite shapes.
 */
#include "platform/fx/ParticleLook.h"

#include "platform/data/Reflect.h"

namespace platform {

[[maybe_unused]] static const bool kShapeNames =
    registerEnum<SpriteShape>({{"Disc", SpriteShape::Disc}, {"Square", SpriteShape::Square}});

PLATFORM_REGISTER_COMPONENT(ParticleLook) {
  t.field("shape", &ParticleLook::shape);
  t.field("spin", &ParticleLook::spin);
}

}  // namespace platform
