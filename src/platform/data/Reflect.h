#pragma once
// What registration code needs: the type builder behind PLATFORM_REGISTER_COMPONENT and the
// codecs it instantiates. Only .cpp files include this.
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/Codecs.h"
#include "platform/data/Registry.h"

namespace platform {

// Field types whose values name things in the scene: only scene data can set them.
template <class F>
struct NeedsScene : std::false_type {};
template <class T>
struct NeedsScene<T*> : std::true_type {};
template <class T>
struct NeedsScene<Ref<T>> : std::true_type {};
template <>
struct NeedsScene<MethodBinding> : std::true_type {};
template <>
struct NeedsScene<BindingList> : std::true_type {};
template <>
struct NeedsScene<TemplateRef> : std::true_type {};
template <class T>
struct NeedsScene<std::vector<T>> : NeedsScene<T> {};

// Decodes j into a copy of the current value; on success hands the copy to put.
template <class F, class Put>
std::string assignCopy(const F& current, const Json& j, Put&& put) {
  if constexpr (NeedsScene<F>::value) {
    return "references can only be set from scene data";
  } else if constexpr (!std::is_copy_constructible_v<F>) {
    return "this field cannot be set from outside scene data";
  } else {
    F next = current;
    if (auto err = ValueCodec<F>::load(next, j, nullptr); !err.empty()) return err;
    return put(std::move(next));
  }
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <class F>
  TypeBuilder& field(std::string name, F T::*member) {
    type_.fields.push_back(
        FieldInfo{std::move(name),
                  [member](Component& c, const Json& j, LoadContext* ctx) {
                    return ValueCodec<F>::load(static_cast<T&>(c).*member, j, ctx);
                  },
                  [member](const Component& c) { return ValueCodec<F>::save(static_cast<const T&>(c).*member); },
                  [member](Component& c, const Json& j, const std::function<std::string()>& check) {
                    F& slot = static_cast<T&>(c).*member;
                    return assignCopy(slot, j, [&](F next) -> std::string {
                      if constexpr (std::is_copy_constructible_v<F>) {
                        F before = std::exchange(slot, std::move(next));
                        std::string err = check();
                        if (!err.empty()) slot = std::move(before);
                        return err;
                      } else {
                        return "";
                      }
                    });
                  }});
    return *this;
  }

  // A field behind a getter and a setter, for components that must hear of every change.
  template <class Get, class Set>
  TypeBuilder& property(std::string name, Get get, Set set) {
    using F = std::decay_t<std::invoke_result_t<Get, const T&>>;
    type_.fields.push_back(FieldInfo{
        std::move(name),
        [get, set](Component& c, const Json& j, LoadContext* ctx) {
          T& self = static_cast<T&>(c);
          F value = std::invoke(get, self);
          std::string err = ValueCodec<F>::load(value, j, ctx);
          if (err.empty()) std::invoke(set, self, value);
          return err;
        },
        [get](const Component& c) { return ValueCodec<F>::save(std::invoke(get, static_cast<const T&>(c))); },
        [get, set](Component& c, const Json& j, const std::function<std::string()>& check) {
          T& self = static_cast<T&>(c);
          const F before = std::invoke(get, self);
          return assignCopy(before, j, [&](F next) -> std::string {
            std::invoke(set, self, next);
            std::string err = check();
            if (!err.empty()) std::invoke(set, self, before);
            return err;
          });
        }});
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
      info.bind = [fn](const Json& arg) -> std::function<void(Component&)> {
        return [fn, value = argFromJson<Arg>(arg)](Component& c) { (static_cast<T&>(c).*fn)(value); };
      };
      if constexpr (std::is_floating_point_v<Arg>)
        info.callFloat = [fn](Component& c, float value) { (static_cast<T&>(c).*fn)(Arg(value)); };
      info.call = [fn](Component& c, const Json& arg) -> Json {
        Arg value = argFromJson<Arg>(arg);
        if constexpr (std::is_void_v<R>) {
          (static_cast<T&>(c).*fn)(value);
          return nullptr;
        } else {
          return ValueCodec<std::decay_t<R>>::save((static_cast<T&>(c).*fn)(value));
        }
      };
    } else {
      info.bind = [fn](const Json&) -> std::function<void(Component&)> {
        return [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
      };
      info.call = [fn](Component& c, const Json&) -> Json {
        if constexpr (std::is_void_v<R>) {
          (static_cast<T&>(c).*fn)();
          return nullptr;
        } else {
          return ValueCodec<std::decay_t<R>>::save((static_cast<T&>(c).*fn)());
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
  if constexpr (!std::is_abstract_v<T>) type->create = [] { return std::make_unique<T>(); };
  type->hooks = hooksOf<T>();
  TypeBuilder<T> builder(*type);
  reflect(builder);
  byType_[type->type] = type.get();
  byName_[type->name] = std::move(type);
  return true;
}

template <class T, class F>
bool StaticFields::add(const std::string& className, const std::string& field, F T::*member) {
  table()[className + "." + field] =
      Entry{[member](World& w) { return ValueCodec<F>::save(w.state<T>().*member); },
            [member](World& w, const Json& j) {
              F& slot = w.state<T>().*member;
              return assignCopy(slot, j, [&](F next) -> std::string {
                slot = std::move(next);
                return "";
              });
            }};
  return true;
}

}  // namespace platform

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
