#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/data/Values.h"

namespace platform {

using Json = nlohmann::json;
class LoadContext;

// One serialized field of a component: loads from scene data and answers automation.
struct FieldInfo {
  std::string name;
  // Returns "" or what is wrong with the value.
  std::function<std::string(Component&, const Json&, LoadContext*)> load;  // no context: no references
  std::function<Json(const Component&)> save;
};

// A public operation that a scene binding or the automation interface can call.
struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<Json(Component&, const Json&)> call;
};

struct ComponentType : ComponentTypeInfo {
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  uint32_t hooks = 0;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<std::function<std::string(const Component&)>> checks;

  const FieldInfo* field(std::string_view name) const;
  const MethodInfo* method(std::string_view name) const;
  // The first failed whole-component check ("" when all hold): values each field accepts alone
  // but the component cannot take (a negative radius).
  std::string check(const Component& component) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}

  template <class F>
  TypeBuilder& field(std::string name, F T::*member) {
    type_.fields.push_back(FieldInfo{
        std::move(name),
        [member](Component& c, const Json& j, LoadContext* ctx) {
          return ValueCodec<F>::load(static_cast<T&>(c).*member, j, ctx);
        },
        [member](const Component& c) { return ValueCodec<F>::save(static_cast<const T&>(c).*member); }});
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

class Registry {
 public:
  static Registry& instance();

  template <class T>
  bool add(std::string name, void (*reflect)(TypeBuilder<T>&)) {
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

  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  template <class T>
  const ComponentType* find() const {
    return find(std::type_index(typeid(T)));
  }
  // The registered type of a live component (most derived first).
  const ComponentType* typeOf(const Component& c) const;
  std::vector<std::string> names() const;

  // Creates a component by type name on the object; returns null for an unknown name.
  Component* addTo(GameObject& object, std::string_view typeName) const;

 private:
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

// Static fields of game classes, readable and writable by the automation interface, and the
// resets the test harness runs between tests.
class StaticFields {
 public:
  struct Entry {
    std::function<Json()> get;
    std::function<std::string(const Json&)> set;
  };
  template <class F>
  static bool add(const std::string& className, const std::string& field, F* variable) {
    table()[className + "." + field] = Entry{
        [variable] { return ValueCodec<F>::save(*variable); },
        [variable](const Json& j) { return ValueCodec<F>::load(*variable, j, nullptr); }};
    return true;
  }
  static bool addReset(std::function<void()> reset);
  static const Entry* find(const std::string& className, const std::string& field);
  static void resetAll();
  static std::vector<std::string> names();

 private:
  static std::map<std::string, Entry>& table();
  static std::vector<std::function<void()>>& resets();
};

}  // namespace platform

#define PLATFORM_CONCAT_INNER(a, b) a##b
#define PLATFORM_CONCAT(a, b) PLATFORM_CONCAT_INNER(a, b)

// In a .cpp, inside the component's namespace:
//   PLATFORM_REGISTER_COMPONENT(SphereCollider) { t.field("radius", &SphereCollider::radius); }
#define PLATFORM_REGISTER_COMPONENT(T)                                                             \
  static void PLATFORM_CONCAT(platformReflect_, T)(::platform::TypeBuilder<T> & t);              \
  [[maybe_unused]] static const bool PLATFORM_CONCAT(platformRegistered_, T) =                   \
      ::platform::Registry::instance().add<T>(#T, &PLATFORM_CONCAT(platformReflect_, T));        \
  static void PLATFORM_CONCAT(platformReflect_, T)([[maybe_unused]] ::platform::TypeBuilder<T> & t)

// Registers a static field for the automation interface: PLATFORM_STATIC_FIELD(ConstanceGame, CURRENT_PLAYER)
#define PLATFORM_STATIC_FIELD(Class, field)                                                     \
  [[maybe_unused]] static const bool PLATFORM_CONCAT(platformStatic_, __COUNTER__) =            \
      ::platform::StaticFields::add(#Class, #field, &Class::field)

// Registers a reset of static state, run by the test harness between tests.
#define PLATFORM_STATIC_RESET(fn)                                                               \
  [[maybe_unused]] static const bool PLATFORM_CONCAT(platformReset_, __COUNTER__) =             \
      ::platform::StaticFields::addReset(fn)
