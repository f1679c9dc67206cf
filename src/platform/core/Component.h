#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/math/Math.h"

namespace platform {

class GameObject;
class World;
struct Routine;

// What a contact or trigger hook is told: the other object and both colliders. When the other
// side was destroyed, the end of the pair is still reported, with other and otherCollider null.
struct Collision {
  GameObject* other = nullptr;
  class Component* otherCollider = nullptr;
  class Component* collider = nullptr;
};

// A pointer event routed by the UI to the components of the widget's object.
struct PointerEvent {
  Vec2 position{0.0f};  // pixels, origin bottom-left
  Vec2 delta{0.0f};     // since the previous event of this gesture
  Vec2 pressPosition{0.0f};
};

enum HookBits : uint32_t {
  kHookUpdate = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookStart = 1u << 2,
};

// A behaviour attached to one object. Every hook is optional; only the per-frame ones that a
// type overrides are scheduled (see hooksOf).
class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  World& world() const;
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }
  // The registered type name ("SquadController"), or "" for unregistered types.
  const std::string& typeName() const;
  // A small number for the component's own class, the same for all its instances; from 1, in
  // the order classes are first asked about. GameObject::as keeps its answers by it.
  uint32_t kind() const { return kind_ != 0 ? kind_ : assignKind(); }

  // Routines run until they finish or their object is deactivated or destroyed.
  uint64_t startRoutine(Routine routine);
  void stopRoutine(uint64_t id);
  void stopAllRoutines();
  // Delayed calls belong to this component and are dropped when it is destroyed.
  uint64_t invoke(std::function<void()> fn, float delaySeconds);
  void cancelInvoke(uint64_t id);
  void cancelAllInvokes();

  virtual void onCreated() {}
  virtual void onStart() {}
  virtual void onUpdate() {}
  virtual void onFixedUpdate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroyed() {}
  virtual void onContactStay(const Collision&) {}
  virtual void onContactEnd(const Collision&) {}
  virtual void onTriggerEnter(const Collision&) {}
  virtual void onTriggerStay(const Collision&) {}
  virtual void onTriggerExit(const Collision&) {}
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onPointerClick(const PointerEvent&) {}
  virtual void onBeginDrag(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent&) {}
  virtual void onEndDrag(const PointerEvent&) {}

 private:
  friend class GameObject;
  friend class World;
  uint32_t assignKind() const;

  GameObject* owner_ = nullptr;
  mutable uint32_t kind_ = 0;
  const struct ComponentTypeInfo* type_ = nullptr;
  uint32_t hooks_ = 0;
  uint64_t order_ = 0;  // creation order, for per-frame scheduling
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;
  bool destroyed_ = false;
};

template <class T>
constexpr uint32_t hooksOf() {
  uint32_t mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) mask |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onFixedUpdate), void (Component::*)()>) mask |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onStart), void (Component::*)()>) mask |= kHookStart;
  return mask;
}

// Identity of a component type as the registry knows it; filled by the data layer.
struct ComponentTypeInfo {
  std::string name;
};

}  // namespace platform
