#pragma once
// What a field's value is, as data: a tag and the few typed operations the JSON codecs need
// (compiled once, in platform/data/FieldCodec.cpp). Registration code builds these without the
// JSON library; a type of its own that scene data writes in a form of its own declares a
// FieldHook, defined in a file that reads JSON.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/data/Values.h"
#include "platform/math/Math.h"

namespace platform {

enum class FieldTag : uint8_t {
  Bool,
  Int,  // size bytes, isSigned
  Float,
  Double,
  String,
  Floats,  // a vector of size floats (a colour when 4)
  Enum,    // names, toInt/fromInt
  LayerMask,
  Template,
  Reference,  // an object path: a GameObject, a component on it (pointer or Ref)
  Binding,
  Bindings,
  List,    // a std::vector of element
  Custom,  // a FieldHook
};

struct FieldType {
  FieldTag tag = FieldTag::Custom;
  uint8_t size = 0;
  bool isSigned = false;
  // Only scene data can set it: it names things in the scene.
  bool needsScene = false;
  // A value of this type on the heap, for the copies a set from outside scene data decodes into
  // (clone is null when the type cannot be copied).
  void* (*make)() = nullptr;
  void* (*clone)(const void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  void (*swap)(void*, void*) = nullptr;
  // Enum.
  const std::vector<std::pair<std::string, int>>& (*names)() = nullptr;
  int (*toInt)(const void*) = nullptr;
  void (*fromInt)(void*, int) = nullptr;
  // Reference: points the slot at o (its component of the referenced type; null clears); false
  // when o has none. target: the object the slot points at, or null.
  bool (*point)(void* slot, GameObject* o) = nullptr;
  const GameObject* (*target)(const void* slot) = nullptr;
  // List.
  const FieldType* element = nullptr;
  size_t (*count)(const void*) = nullptr;
  void (*reset)(void*, size_t) = nullptr;  // n default values
  void* (*at)(void*, size_t) = nullptr;
  // Custom.
  std::string (*load)(void*, const Json&, LoadContext*) = nullptr;
  void (*save)(const void*, Json&) = nullptr;
};

// Specialised, next to a type, for a value scene data writes in a form of its own:
//   template <> struct FieldHook<Bonus> {
//     static std::string load(Bonus&, const Json&, LoadContext*);  // "" or the problem
//     static void save(const Bonus&, Json& out);
//   };
// A type whose values only operations return needs save alone. (Declared in Values.h.)

template <class T>
const FieldType& fieldTypeOf();

// The codecs, in platform/data/FieldCodec.cpp. load returns "" or the problem.
std::string loadField(const FieldType& type, void* value, const Json& j, LoadContext* ctx);
void saveField(const FieldType& type, const void* value, Json& out);

namespace detail {

template <class T>
concept Hooked = requires {
  &FieldHook<T>::save;
};
template <class T>
concept HookLoads = requires {
  &FieldHook<T>::load;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsFloats : std::false_type {};
template <int N, glm::qualifier Q>
struct IsFloats<glm::vec<N, float, Q>> : std::true_type {
  static constexpr int size = N;
};

template <class T>
void storage(FieldType& t) {
  if constexpr (std::is_default_constructible_v<T>) t.make = []() -> void* { return new T(); };
  if constexpr (std::is_copy_constructible_v<T>)
    t.clone = [](const void* p) -> void* { return new T(*static_cast<const T*>(p)); };
  t.destroy = [](void* p) { delete static_cast<T*>(p); };
  if constexpr (std::is_swappable_v<T>)
    t.swap = [](void* a, void* b) {
      using std::swap;
      swap(*static_cast<T*>(a), *static_cast<T*>(b));
    };
}

template <class T>
FieldType makeFieldType() {
  FieldType t;
  storage<T>(t);
  if constexpr (Hooked<T>) {
    t.tag = FieldTag::Custom;
    if constexpr (HookLoads<T>) {
      t.load = [](void* p, const Json& j, LoadContext* ctx) { return FieldHook<T>::load(*static_cast<T*>(p), j, ctx); };
    }
    t.save = [](const void* p, Json& out) { FieldHook<T>::save(*static_cast<const T*>(p), out); };
  } else if constexpr (std::is_same_v<T, bool>) {
    t.tag = FieldTag::Bool;
  } else if constexpr (std::is_integral_v<T>) {
    t.tag = FieldTag::Int;
    t.size = sizeof(T);
    t.isSigned = std::is_signed_v<T>;
  } else if constexpr (std::is_same_v<T, float>) {
    t.tag = FieldTag::Float;
  } else if constexpr (std::is_same_v<T, double>) {
    t.tag = FieldTag::Double;
  } else if constexpr (std::is_same_v<T, std::string>) {
    t.tag = FieldTag::String;
  } else if constexpr (IsFloats<T>::value) {
    t.tag = FieldTag::Floats;
    t.size = IsFloats<T>::size;
  } else if constexpr (std::is_enum_v<T>) {
    t.tag = FieldTag::Enum;
    t.names = []() -> const std::vector<std::pair<std::string, int>>& { return EnumNames<T>::table(); };
    t.toInt = [](const void* p) { return int(*static_cast<const T*>(p)); };
    t.fromInt = [](void* p, int v) { *static_cast<T*>(p) = T(v); };
  } else if constexpr (std::is_same_v<T, LayerMask>) {
    t.tag = FieldTag::LayerMask;
  } else if constexpr (std::is_same_v<T, TemplateRef>) {
    t.tag = FieldTag::Template;
    t.needsScene = true;
  } else if constexpr (std::is_same_v<T, GameObject*>) {
    t.tag = FieldTag::Reference;
    t.needsScene = true;
    t.point = [](void* slot, GameObject* o) {
      *static_cast<GameObject**>(slot) = o;
      return true;
    };
    t.target = [](const void* slot) -> const GameObject* { return *static_cast<GameObject* const*>(slot); };
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Component, std::remove_pointer_t<T>>) {
    using C = std::remove_pointer_t<T>;
    t.tag = FieldTag::Reference;
    t.needsScene = true;
    t.point = [](void* slot, GameObject* o) {
      C*& ref = *static_cast<C**>(slot);
      ref = o ? o->getComponent<C>() : nullptr;
      return !o || ref != nullptr;
    };
    t.target = [](const void* slot) -> const GameObject* {
      const C* c = *static_cast<C* const*>(slot);
      return c ? &c->gameObject() : nullptr;
    };
  } else if constexpr (IsRef<T>::value) {
    using C = typename IsRef<T>::Target;
    t.tag = FieldTag::Reference;
    t.needsScene = true;
    t.point = [](void* slot, GameObject* o) {
      Ref<C>& ref = *static_cast<Ref<C>*>(slot);
      if constexpr (std::is_same_v<C, GameObject>) {
        ref = Ref<C>(o);
      } else {
        if (!o) {
          ref = Ref<C>();
          return true;
        }
        C* c = o->getComponent<C>();
        if (!c) return false;
        ref = Ref<C>(c);
      }
      return true;
    };
    t.target = [](const void* slot) -> const GameObject* {
      const C* c = static_cast<const Ref<C>*>(slot)->get();
      if constexpr (std::is_same_v<C, GameObject>) {
        return c;
      } else {
        return c ? &c->gameObject() : nullptr;
      }
    };
  } else if constexpr (std::is_same_v<T, MethodBinding>) {
    t.tag = FieldTag::Binding;
    t.needsScene = true;
  } else if constexpr (std::is_same_v<T, BindingList>) {
    t.tag = FieldTag::Bindings;
    t.needsScene = true;
  } else if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    static_assert(!std::is_same_v<E, bool>, "a std::vector<bool> field has no element to point at");
    t.tag = FieldTag::List;
    t.element = &fieldTypeOf<E>();
    t.needsScene = t.element->needsScene;
    t.count = [](const void* p) { return static_cast<const T*>(p)->size(); };
    t.reset = [](void* p, size_t n) {
      T& v = *static_cast<T*>(p);
      v.clear();
      v.resize(n);
    };
    t.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
  } else {
    static_assert(sizeof(T) == 0, "no field type for this value: give it a FieldHook");
  }
  return t;
}

}  // namespace detail

template <class T>
const FieldType& fieldTypeOf() {
  static const FieldType type = detail::makeFieldType<T>();
  return type;
}

// Scene bindings' and the automation interface's arguments, converted as JSON converts them
// (a missing or mistyped argument gives the type's zero).
bool argBool(const Json& j);
int argInt(const Json& j);
long long argInteger(const Json& j);
float argFloat(const Json& j);
double argDouble(const Json& j);
std::string argString(const Json& j);

}  // namespace platform
