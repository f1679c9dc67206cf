#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"

namespace platform {

using Json = nlohmann::json;
struct MethodInfo;

// Where a value is being loaded, for error messages and deferred reference resolution.
class LoadContext {
 public:
  // Resolves a path written in the file ("Canvas/Menu/Play"); null when it does not exist.
  std::function<GameObject*(std::string_view)> resolvePath;
  std::function<bool(std::string_view)> templateExists;
  std::function<int(std::string_view)> layerIndex;  // -1 when unknown
  // Whether overrides ({"path:Component.field": value}) apply to a copy of the template; "" or the problem.
  std::function<std::string(std::string_view, const Json&)> checkOverrides;
  // Runs after the whole tree exists; each returns "" or the problem.
  std::vector<std::function<std::string()>> deferred;
  std::vector<std::string> deferredWhere;
  std::string where;  // "file: object", or "file: object: Component.field" when component is empty
  // The component and field being loaded, joined to where only when a line needs them (most
  // fields never do, and a level loads thousands).
  std::string_view component, field;
  // Components loaded so far with their location, for the checks that run last.
  std::vector<std::pair<Component*, std::string>> loaded;

  void defer(std::function<std::string()> fn) {
    deferred.push_back(std::move(fn));
    deferredWhere.push_back(location());
  }
  std::string location() const {
    if (component.empty()) return where;
    return where + ": " + std::string(component) + (field.empty() ? "" : "." + std::string(field));
  }
};

enum class ArgKind { None, Bool, Int, Float, String };

// A layer mask written as a list of layer names.
struct LayerMask {
  uint32_t bits = 0;
  bool contains(int layer) const { return (bits >> layer) & 1u; }
};

// A template chosen in scene data, instantiated with platform::instantiate.
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
};

// A button or event binding: an operation of a component on the target object, or
// "SetActive" with a bool argument, which switches the target object itself on or off. The
// scene load resolves it to a typed call (its argument converted once): invoking runs no JSON.
struct MethodBinding {
  Ref<Component> target;
  const MethodInfo* method = nullptr;
  std::function<void(Component&)> call;
  Ref<GameObject> activates;  // set for a "SetActive" binding
  bool active = false;        // what a "SetActive" binding sets
  std::string argument;       // the argument as the scene wrote it (JSON text; "null" for none)
  std::string targetPath;
  std::string methodName;
  void invoke() const;
};

// The bindings of one event, called in order.
struct BindingList {
  std::vector<MethodBinding> bindings;
  void invoke() const {
    for (const auto& b : bindings) b.invoke();
  }
};

template <class E>
struct EnumNames {
  static std::vector<std::pair<std::string, int>>& table() {
    static std::vector<std::pair<std::string, int>> t;
    return t;
  }
};

template <class E>
bool registerEnum(std::initializer_list<std::pair<const char*, E>> values) {
  auto& t = EnumNames<E>::table();
  for (const auto& [name, v] : values) t.emplace_back(name, int(v));
  return true;
}

// "expected a number, got \"x\"" (the value cut short).
std::string typeMismatch(const char* expected, const Json& j);
std::string loadBinding(MethodBinding& out, const Json& j, LoadContext* ctx);

// How a type of its own reads from scene data (see platform/data/FieldType.h).
template <class T>
struct FieldHook;

}  // namespace platform
