/*
 * Holds the tables that registration fills and answers lookups in them by name or C++ type. Both
 * tables live in function-local statics, built on first use, so registrations in other .cpp files
 * can run during static initialization in whatever order the linker gives. Lookups return pointers
 * into the tables, or null when nothing matches.
 */
#include "platform/core/Log.h"
#include "platform/data/Reflect.h"

namespace platform {

const FieldInfo* ComponentType::field(std::string_view n) const {
  for (const auto& f : fields) {
    if (f.name == n) return &f;
  }
  return nullptr;
}

const MethodInfo* ComponentType::method(std::string_view n) const {
  for (const auto& m : methods) {
    if (m.name == n) return &m;
  }
  return nullptr;
}

std::string ComponentType::check(const Component& component) const {
  for (const auto& c : checks)
    if (auto err = c(component); !err.empty()) return err;
  return "";
}

Registry& Registry::instance() {
  static Registry r;
  return r;
}

const ComponentType* Registry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* Registry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

// typeid on a reference yields the object's dynamic type and the match is exact: an unregistered
// subclass gives null even if its base is registered.
const ComponentType* Registry::typeOf(const Component& c) const { return find(std::type_index(typeid(c))); }

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, type] : byName_) out.push_back(name);
  return out;
}

Component* Registry::addTo(GameObject& object, std::string_view typeName) const {
  const ComponentType* type = find(typeName);
  // Null covers two cases: an unknown name, and a registered abstract class, which has no create
  // function.
  if (!type || !type->create) return nullptr;
  return object.attach(type->create(), type->hooks, type);
}

std::map<std::string, StaticFields::Entry>& StaticFields::table() {
  static std::map<std::string, Entry> t;
  return t;
}

const StaticFields::Entry* StaticFields::find(const std::string& className, const std::string& field) {
  auto it = table().find(className + "." + field);
  return it == table().end() ? nullptr : &it->second;
}

// Names come out sorted as "Class.field", since the table is an ordered map.
std::vector<std::string> StaticFields::names() {
  std::vector<std::string> out;
  for (const auto& [name, e] : table()) out.push_back(name);
  return out;
}

}  // namespace platform
