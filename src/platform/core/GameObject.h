#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

class World;
class GameObject;

// Names one object for as long as it lives, as one 64-bit value: its world's entry in the table
// of live worlds (12 bits), its slot in that world (24 bits) and the slot's generation (28 bits).
// A slot that is freed or taken again gets a new generation, so a handle to what was there no
// longer resolves; validity costs two array reads, no set.
struct ObjectHandle {
  uint64_t bits = 0;  // 0: no object

  static constexpr uint32_t kIndexBits = 24, kWorldBits = 12, kGenerationBits = 28;
  static ObjectHandle make(uint32_t world, uint32_t index, uint32_t generation) {
    return {uint64_t(index) | uint64_t(world) << kIndexBits | uint64_t(generation) << (kIndexBits + kWorldBits)};
  }
  uint32_t index() const { return uint32_t(bits & ((1u << kIndexBits) - 1)); }
  uint32_t world() const { return uint32_t(bits >> kIndexBits) & ((1u << kWorldBits) - 1); }
  uint32_t generation() const { return uint32_t(bits >> (kIndexBits + kWorldBits)); }
  bool operator==(const ObjectHandle&) const = default;
};

// One slot of a world's handle table.
struct HandleSlot {
  GameObject* object = nullptr;
  uint32_t generation = 0;  // 0 while free
};

// The handle tables of the live worlds, by entry (0 is never used). A world takes an entry when
// it is made and clears it when it goes; an entry's generations keep counting across the worlds
// that take it, so a handle into a gone world never resolves in the next one.
struct HandleWorldEntry {
  const std::vector<HandleSlot>* slots = nullptr;
  uint32_t lastGeneration = 0;
};
inline constexpr size_t kMaxLiveWorlds = size_t(1) << ObjectHandle::kWorldBits;
extern HandleWorldEntry gHandleWorlds[kMaxLiveWorlds];

// The object the handle names, or null once it was removed (at the end of the frame it was
// destroyed in) or its world has gone.
inline GameObject* resolve(ObjectHandle handle) {
  const std::vector<HandleSlot>* slots = gHandleWorlds[handle.world()].slots;
  if (!slots || handle.index() >= slots->size()) return nullptr;
  const HandleSlot& slot = (*slots)[handle.index()];
  return slot.generation == handle.generation() && slot.generation != 0 ? slot.object : nullptr;
}
inline bool isAlive(ObjectHandle handle) { return resolve(handle) != nullptr; }

// Whether one component class is a T, and where its T part starts.
struct KindAnswer {
  std::ptrdiff_t offset = 0;
  uint8_t known = 0;
  bool is = false;
};

// A node of the scene tree: name, tag, layer, active flag, transform, ordered children and
// components. Created and destroyed only through its World.
class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  uint64_t id() const { return id_; }
  ObjectHandle handle() const { return handle_; }
  World& world() const { return *world_; }

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);
  uint32_t layerVersion() const { return layerVersion_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  // Marked for destruction at the end of this frame (or already gone).
  bool destroying() const { return destroying_; }

  // Transform. Rotations are quaternions; world values are derived from the parent chain.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  // Changes whenever this object's world transform changes (its own or an ancestor's).
  uint64_t transformVersion() const;
  // A watched object joins its world's moved list when its world transform or layer changes, so a
  // service (physics) can visit only what moved. Counted: several watchers may share one.
  void watchTransform(bool watch);

  GameObject* parent() const { return parent_; }
  // Keeps the world placement when worldPositionStays, else keeps the local values.
  void setParent(GameObject* parent, bool worldPositionStays = true);
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t index) const { return children_.at(index); }
  const std::vector<GameObject*>& children() const { return children_; }
  // Room for this many children, for a parent that objects will be moved under mid-level.
  void reserveChildren(size_t count) { children_.reserve(count); }
  int siblingIndex() const;
  void setSiblingIndex(int index);
  // Path from the scene root, names joined by '/'.
  std::string path() const;
  // Child by relative path "A/B"; "" is this object.
  GameObject* findChild(std::string_view relativePath) const;
  bool isChildOf(const GameObject* ancestor) const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // A final type is matched by its exact type, which is far cheaper than a cast; these look-ups
  // run for every object drawn or touched each frame. One program holds one type_info per type.
  // Any other type answers once per component class (the cast compares type names) and keeps
  // the answer by the class's kind.
  template <class T>
  static T* as(Component* c) {
    if constexpr (std::is_final_v<T>) {
      return &typeid(*c) == &typeid(T) ? static_cast<T*>(c) : nullptr;
    } else {
      static std::vector<KindAnswer> answers;
      const uint32_t kind = c->kind();
      if (kind >= answers.size()) answers.resize(size_t(kind) + 16);
      KindAnswer& a = answers[kind];
      if (a.known == 0) {
        T* t = dynamic_cast<T*>(c);
        a.known = 1;
        a.is = t != nullptr;
        a.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : 0;
      }
      return a.is ? reinterpret_cast<T*>(reinterpret_cast<char*>(c) + a.offset) : nullptr;
    }
  }
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_) {
      if (auto* t = as<T>(c.get()); t && !c->destroyed()) return t;
    }
    return nullptr;
  }
  template <class T>
  void getComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
      if (auto* t = as<T>(c.get()); t && !c->destroyed()) out.push_back(t);
    }
  }
  // Depth-first, this object first; inactive objects only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* child : children_) {
      if (auto* t = child->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    getComponents<T>(out);
    for (auto* child : children_) child->getComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_) {
      if (auto* t = o->getComponent<T>()) return t;
    }
    return nullptr;
  }

  template <class T, class... A>
  T* addComponent(A&&... args) {
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    attach(std::move(owned), hooksOf<T>(), nullptr);
    return raw;
  }
  // Used by the data layer, which knows the type only at run time.
  Component* attach(std::unique_ptr<Component> component, uint32_t hooks, const ComponentTypeInfo* type);

 private:
  friend class World;
  friend class Content;
  GameObject(World& world, uint64_t id, std::string name);
  void markTransformDirty();
  void queueAsMoved();
  void refreshActiveInHierarchy(bool notify);
  void setActiveInHierarchy(bool active, bool notify);

  World* world_;
  uint64_t id_;
  ObjectHandle handle_;
  size_t denseIndex_ = 0;  // place in the world's object list
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  uint32_t layerVersion_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // becomes true when the world activates the object
  bool destroying_ = false;
  bool constructed_ = false;  // false while a loader fills it; hooks wait until then
  bool queuedAsMoved_ = false;
  uint32_t transformWatchers_ = 0;

  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  // World values kept behind dirty flags. A flag set on an object is set on its whole subtree
  // (nothing below can be worked out without it), so marking stops at an object already dirty.
  mutable Mat4 world_matrix_{1.0f};
  mutable Quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable Vec3 worldScale_{1.0f};
  mutable bool worldDirty_ = true;
  mutable bool rotationDirty_ = true;
  mutable bool scaleDirty_ = true;
  uint64_t transformVersion_ = 1;  // of its own changes; an ancestor's count too (see transformVersion)

  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// A weak reference: get() is null once the object (or its owner) has been destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target);  // NOLINT: implicit like a pointer
  T* get() const;
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  bool operator==(const Ref& o) const { return get() == o.get(); }

 private:
  T* target_ = nullptr;
  ObjectHandle object_;
};

template <class T>
Ref<T>::Ref(T* target) : target_(target) {
  if (!target) return;
  if constexpr (std::is_base_of_v<GameObject, T>) {
    object_ = target->handle();
  } else {
    object_ = target->gameObject().handle();
  }
}

template <class T>
T* Ref<T>::get() const {
  if (!target_ || !isAlive(object_)) return nullptr;
  if constexpr (std::is_base_of_v<Component, T>) {
    if (target_->destroyed()) return nullptr;
  }
  return target_;
}

}  // namespace platform
