/*
 * Turns compile-time member pointers into closures over Component&, so code that knows a class
 * only by name can read, write and call it. During static initialization the registration macro
 * calls Registry::add, which creates a ComponentType, lets the registration body fill it through a
 * TypeBuilder, then stores it by C++ type and by name. Builder calls append to that record and
 * return the builder for chaining. The closures cast Component& down to T unchecked, so a record
 * may only be used with a T or a class derived from it.
 */
#pragma once
// What registration code needs: the type builder behind PLATFORM_REGISTER_COMPONENT. Fields are
// described by their type (platform/data/FieldType.h), not by codecs: registering a component
// compiles no JSON. Only .cpp files include this.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/FieldType.h"
#include "platform/data/Registry.h"

namespace platform {

template <class A>
constexpr ArgKind argKindOf() {
  // Bool has to be tested before the integral types, because std::is_integral_v<bool> is true and
  // a bool operation would otherwise be reported as Int. Enums count as Int; an unsupported type
  // stops the build.
  if constexpr (std::is_same_v<A, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>)
    return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<A>)
    return ArgKind::Float;
  else if constexpr (std::is_same_v<A, std::string>)
    return ArgKind::String;
  else
    static_assert(sizeof(A) == 0, "unsupported argument type for a bindable operation");
}

template <class A>
A argFromJson(const Json& j) {
  // The order matters here too: bool is also integral and float is also floating-point, so each
  // exact test precedes its general one. Enums are read as an int and then cast.
  if constexpr (std::is_same_v<A, bool>)
    return argBool(j);
  else if constexpr (std::is_enum_v<A>)
    return A(argInt(j));
  else if constexpr (std::is_same_v<A, float>)
    return argFloat(j);
  else if constexpr (std::is_floating_point_v<A>)
    return A(argDouble(j));
  else if constexpr (std::is_integral_v<A>)
    return A(argInteger(j));
  else
    return argString(j);
}

// Saves what an operation returned into out.
template <class R>
void saveResult(R&& value, Json& out) {
  using V = std::decay_t<R>;
  const V& held = value;
  // The value travels as an untyped address beside its descriptor, so both must be for the same
  // decayed type V.
  saveField(fieldTypeOf<V>(), &held, out);
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <class F>
  TypeBuilder& field(std::string name, F T::*member) {
    FieldInfo info;
    info.name = std::move(name);
    info.type = &fieldTypeOf<F>();
    // Captures only the member pointer, so one slot serves every instance; the address it returns
    // is the live member, and a write through it takes effect at once.
    info.slot = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    type_.fields.push_back(std::move(info));
    return *this;
  }

  // A field behind a getter and a setter, for components that must hear of every change.
  template <class Get, class Set>
  TypeBuilder& property(std::string name, Get get, Set set) {
    using F = std::decay_t<std::invoke_result_t<Get, const T&>>;
    // The getter's decayed return type F alone decides the field's type, so the setter must accept
    // an F. Callers of get and set must pass the address of a real F, since the void pointers are
    // cast back unchecked.
    FieldInfo info;
    info.name = std::move(name);
    info.type = &fieldTypeOf<F>();
    info.get = [get](const Component& c, void* out) {
      *static_cast<F*>(out) = std::invoke(get, static_cast<const T&>(c));
    };
    info.set = [set](Component& c, const void* value) {
      std::invoke(set, static_cast<T&>(c), *static_cast<const F*>(value));
    };
    type_.fields.push_back(std::move(info));
    return *this;
  }

  template <class R, class... A>
  TypeBuilder& method(std::string name, R (T::*fn)(A...)) {
    static_assert(sizeof...(A) <= 1, "bindable operations take at most one argument");
    MethodInfo info;
    info.name = std::move(name);
    if constexpr (sizeof...(A) == 1) {
      using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
      info.arg = argKindOf<Arg>();
      // Converts the JSON argument when the binding is made and keeps the typed value in the
      // returned closure, so repeated calls reuse it.
      info.bind = [fn](const Json& arg) -> std::function<void(Component&)> {
        return [fn, value = argFromJson<Arg>(arg)](Component& c) { (static_cast<T&>(c).*fn)(value); };
      };
      if constexpr (std::is_floating_point_v<Arg>)
        info.callFloat = [fn](Component& c, float value) { (static_cast<T&>(c).*fn)(Arg(value)); };
      // Unlike bind, this converts the argument on each call. A void operation leaves out
      // untouched, so the caller's initial value is what it sees as the result.
      info.invoke = [fn](Component& c, const Json& arg, [[maybe_unused]] Json& out) {
        Arg value = argFromJson<Arg>(arg);
        if constexpr (std::is_void_v<R>) {
          (static_cast<T&>(c).*fn)(value);
        } else {
          saveResult((static_cast<T&>(c).*fn)(value), out);
        }
      };
    } else {
      // Operations without an argument ignore the JSON passed in, and info.arg keeps its default,
      // ArgKind::None.
      info.bind = [fn](const Json&) -> std::function<void(Component&)> {
        return [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
      };
      info.invoke = [fn](Component& c, const Json&, [[maybe_unused]] Json& out) {
        if constexpr (std::is_void_v<R>) {
          (static_cast<T&>(c).*fn)();
        } else {
          saveResult((static_cast<T&>(c).*fn)(), out);
        }
      };
    }
    type_.methods.push_back(std::move(info));
    return *this;
  }
  template <class R, class... A>
  TypeBuilder& method(std::string name, R (T::*fn)(A...) const) {
    return method(std::move(name), reinterpret_cast<R (T::*)(A...)>(fn));
  }

  // A check of the loaded values; returns "" or the problem ("radius must not be negative").
  TypeBuilder& check(std::function<std::string(const T&)> fn) {
    type_.checks.push_back([fn = std::move(fn)](const Component& c) { return fn(static_cast<const T&>(c)); });
    return *this;
  }

 private:
  ComponentType& type_;
};

template <class T>
bool Registry::add(std::string name, void (*reflect)(TypeBuilder<T>&)) {
  auto type = std::make_unique<ComponentType>();
  type->name = std::move(name);
  type->type = typeid(T);
  // An abstract class still gets its record, with fields and methods, but no create function, so
  // Registry::addTo returns null for it.
  if constexpr (!std::is_abstract_v<T>) type->create = [] { return std::make_unique<T>(); };
  type->hooks = hooksOf<T>();
  TypeBuilder<T> builder(*type);
  reflect(builder);
  // This raw pointer must be taken before the next line moves type away, which leaves it null.
  // byName_ owns the record; byType_ only points to it.
  byType_[type->type] = type.get();
  byName_[type->name] = std::move(type);
  return true;
}

template <class T, class F>
bool StaticFields::add(const std::string& className, const std::string& field, F T::*member) {
  // The key is class and field joined by a dot, the same form StaticFields::find builds. The slot
  // looks up the state in the world it is given, so one entry serves several worlds.
  table()[className + "." + field] =
      Entry{&fieldTypeOf<F>(), [member](World& w) -> void* { return &(w.state<T>().*member); }};
  return true;
}

}  // namespace platform

// Two levels are needed because ## pastes its operands unexpanded. Passing through PLATFORM_CONCAT
// first turns __COUNTER__ into a number, say 3, giving platformRun_3; pasting directly would give
// the same name each time, and a second use in one file would not compile.
#define PLATFORM_CONCAT_INNER(a, b) a##b
#define PLATFORM_CONCAT(a, b) PLATFORM_CONCAT_INNER(a, b)

// In a .cpp, inside the component's namespace:
//   PLATFORM_REGISTER_COMPONENT(SphereCollider) { t.field("radius", &SphereCollider::radius); }
#define PLATFORM_REGISTER_COMPONENT(T)                                                    \
  static void PLATFORM_CONCAT(platformReflect_, T)(::platform::TypeBuilder<T> & t);       \
  [[maybe_unused]] static const bool PLATFORM_CONCAT(platformRegistered_, T) =            \
      ::platform::Registry::instance().add<T>(#T, &PLATFORM_CONCAT(platformReflect_, T)); \
  static void PLATFORM_CONCAT(platformReflect_, T)([[maybe_unused]] ::platform::TypeBuilder<T> & t)

// Registers a field of a world's run state: PLATFORM_RUN_FIELD(ConstanceGame, ConstanceGame, IS_END_GAME)
// answers `static ConstanceGame IS_END_GAME` with world.state<ConstanceGame>().IS_END_GAME.
#define PLATFORM_RUN_FIELD(Class, State, field)                                   \
  [[maybe_unused]] static const bool PLATFORM_CONCAT(platformRun_, __COUNTER__) = \
      ::platform::StaticFields::add(#Class, #field, &State::field)
