/*
 * Checks JSON values on their way into typed fields, and resolves and runs scene bindings. A
 * binding is loaded in two steps: its text is read at once, while its target is looked up in a
 * deferred step, when the whole tree exists. After that, invoke works from the stored references
 * and call.
 */
#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/data/Codecs.h"
#include "platform/data/Registry.h"

namespace platform {

std::string typeMismatch(const char* expected, const Json& j) {
  std::string got = j.dump();
  // Long values are cut to 57 characters plus the dots, 60 in total.
  if (got.size() > 60) got = got.substr(0, 57) + "...";
  return std::string("expected ") + expected + ", got " + got;
}

std::string floatNumber(const Json& j, float& out) {
  if (!j.is_number()) return typeMismatch("a number", j);
  const double d = j.get<double>();
  // Written as a negated <= so that NaN, which fails every comparison, is refused as well. A value
  // such as 1e39 is refused here too, before the cast, and out keeps its old value.
  if (!(std::fabs(d) <= double(std::numeric_limits<float>::max())))
    return "expected a number a float can hold, got " + j.dump();
  out = float(d);
  return "";
}

namespace {
constexpr std::string_view kSetActive = "SetActive";
}  // namespace

std::string loadBinding(MethodBinding& out, const Json& j, LoadContext* ctx) {
  if (!j.is_object() || !j.contains("target") || !j.contains("method") || !j["target"].is_string() ||
      !j["method"].is_string()) {
    return typeMismatch("a binding {\"target\": path, \"method\": name}", j);
  }
  if (!ctx) return "bindings can only be set from scene data";
  out.targetPath = j["target"].get<std::string>();
  out.methodName = j["method"].get<std::string>();
  const std::string componentName = j.value("component", std::string());
  out.argument = j.contains("arg") ? j["arg"].dump() : "null";
  // The deferred step writes through this pointer, so out must stay at the same address, and ctx
  // alive, until that step has run.
  MethodBinding* slot = &out;
  ctx->defer([slot, componentName, ctx, arg = j.contains("arg") ? j["arg"] : Json(nullptr)]() -> std::string {
    GameObject* o = ctx->resolvePath(slot->targetPath);
    if (!o) return "no object at path \"" + slot->targetPath + "\"";
    for (const auto& c : o->components()) {
      const ComponentType* type = Registry::instance().typeOf(*c);
      if (!type || (!componentName.empty() && type->name != componentName)) continue;
      // The first component with a matching operation wins, in the object's component order;
      // naming a component in the scene data narrows the search to that type.
      if (const MethodInfo* m = type->method(slot->methodName)) {
        slot->target = Ref<Component>(c.get());
        slot->method = m;
        slot->call = m->bind(arg);
        return "";
      }
    }
    // Reached only when no component offered the operation, so a component's own "SetActive" takes
    // precedence over switching the object.
    if (componentName.empty() && slot->methodName == kSetActive) {
      if (!arg.is_boolean()) return "\"SetActive\" needs a boolean \"arg\"";
      slot->activates = Ref<GameObject>(o);
      slot->active = arg.get<bool>();
      return "";
    }
    return "no operation \"" + slot->methodName + "\" on the components of \"" + slot->targetPath + "\"";
  });
  return "";
}

void MethodBinding::invoke() const {
  if (GameObject* o = activates.get()) {
    o->setActive(active);
    return;
  }
  // Does nothing when the target is null or no call was resolved.
  if (Component* c = target.get(); c && call) call(*c);
}

}  // namespace platform
