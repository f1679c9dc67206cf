#pragma once
#include "platform/core/Component.h"
#include "platform/data/Values.h"

namespace Corvane {

// The drag event: bindings to one-number operations, called with the slide vector's x (a
// scene binding carries one scalar; the squad steers by x alone).
struct OnMouseDrag {
  platform::BindingList bindings;
  void invoke(platform::Vec2 value) const;
};

// Turns the primary touch into slide events: down, drag with the slide vector measured from
// where the finger went down, up.
class SlideInput : public platform::Component {
 public:
  platform::Vec2 slideCoefficient{1.0f, 1.0f};
  platform::Vec3 slidePressedPos{0.0f};
  platform::Vec3 slideReleasedPos{0.0f};
  float moveMagnitudeX = 0.0f;
  float moveMagnitudeY = 0.0f;
  bool pressed = false;
  platform::BindingList onMouseDown;
  OnMouseDrag onMouseDrag;
  platform::BindingList onMouseUp;

  void onUpdate() override;

 private:
  platform::Vec3 correctedPosition() const;
};

}  // namespace Corvane

namespace platform {
// Written like any binding list; each bound operation must take one number.
template <>
struct FieldHook<Corvane::OnMouseDrag> {
  static std::string load(Corvane::OnMouseDrag& v, const Json& j, LoadContext* ctx);
  static void save(const Corvane::OnMouseDrag& v, Json& out);
};
}  // namespace platform
