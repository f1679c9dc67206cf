#pragma once
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/data/FieldType.h"
#include "platform/data/Values.h"

namespace platform {

using Json = nlohmann::json;
class LoadContext;

// One serialized field of a component: loads from scene data and answers automation. What the
// value is lives in type; the codecs that read it are compiled once, in platform/data/.
struct FieldInfo {
  std::string name;
  const FieldType* type = nullptr;
  // A member: where the value lives in the component.
  std::function<void*(Component&)> slot;
  // A property (no slot): copies the value out into a value of type, and sets it from one.
  std::function<void(const Component&, void*)> get;
  std::function<void(Component&, const void*)> set;

  // Returns "" or what is wrong with the value; no context: no references.
  std::string load(Component& c, const Json& j, LoadContext* ctx) const;
  Json save(const Component& c) const;
  // Sets the field from outside scene data (the control line), safe by construction: the value is
  // decoded into a copy, so a refused one leaves the field exactly as it was; check (the
  // component's whole checks) runs with the new value in place, and when it refuses the old value
  // goes back whole. Fields that hold references (objects, components, bindings, templates) need
  // the scene's context and are refused.
  std::string assign(Component& c, const Json& j, const std::function<std::string()>& check) const;
};

// A public operation that a scene binding or the automation interface can call.
struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  // For the automation interface: calls with the argument; a result is saved into out.
  std::function<void(Component&, const Json& arg, Json& out)> invoke;
  // For scene bindings: the argument converted once, at load, into a typed call.
  std::function<std::function<void(Component&)>(const Json& arg)> bind;
  // For events that pass a number each time they fire (a drag); set for one-float operations.
  std::function<void(Component&, float)> callFloat;

  // The result as JSON (null for none).
  Json call(Component& c, const Json& arg) const;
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
class TypeBuilder;

class Registry {
 public:
  static Registry& instance();

  // Defined in platform/data/Reflect.h, which registration code includes.
  template <class T>
  bool add(std::string name, void (*reflect)(TypeBuilder<T>&));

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

// The design's class-level fields, readable and writable by the automation interface. Each
// lives in its world's run state (World::state), so a new world starts them afresh.
class StaticFields {
 public:
  struct Entry {
    const FieldType* type = nullptr;
    std::function<void*(World&)> slot;
    Json get(World& w) const;
    // "" or the problem; a refused value leaves the field as it was.
    std::string set(World& w, const Json& j) const;
  };
  // A field of the run state T that every world owns.
  template <class T, class F>
  static bool add(const std::string& className, const std::string& field, F T::*member);
  static const Entry* find(const std::string& className, const std::string& field);
  static std::vector<std::string> names();

 private:
  static std::map<std::string, Entry>& table();
};

}  // namespace platform
