#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/data/Codecs.h"
#include "platform/data/Reflect.h"

namespace platform {

std::string typeMismatch(const char* expected, const Json& j) {
  std::string got = j.dump();
  if (got.size() > 60) got = got.substr(0, 57) + "...";
  return std::string("expected ") + expected + ", got " + got;
}

std::string floatNumber(const Json& j, float& out) {
  if (!j.is_number()) return typeMismatch("a number", j);
  const double d = j.get<double>();
  if (!(std::fabs(d) <= double(std::numeric_limits<float>::max())))
    return "expected a number a float can hold, got " + j.dump();
  out = float(d);
  return "";
}

Json savePath(const GameObject* o) { return o ? Json(o->path()) : Json(nullptr); }

std::string loadGameObjectRef(GameObject*& out, const Json& j, LoadContext* ctx) {
  if (!ctx) return "references can only be set from scene data";
  if (j.is_null()) {
    out = nullptr;
    return "";
  }
  if (!j.is_string()) return typeMismatch("an object path", j);
  if (!ctx) return "references can only be set from scene data";
  const std::string path = j.get<std::string>();
  GameObject** slot = &out;
  ctx->defer([slot, path, ctx]() -> std::string {
    *slot = ctx->resolvePath(path);
    return *slot ? "" : "no object at path \"" + path + "\"";
  });
  return "";
}

std::string ValueCodec<LayerMask>::load(LayerMask& v, const Json& j, LoadContext* ctx) {
  if (j.is_number()) return wholeNumber(j, v.bits);
  if (!j.is_array()) return typeMismatch("a list of layer names", j);
  v.bits = 0;
  for (const auto& name : j) {
    if (!name.is_string()) return typeMismatch("a layer name", name);
    const int layer = ctx && ctx->layerIndex ? ctx->layerIndex(name.get<std::string>()) : -1;
    if (layer < 0) return "unknown layer \"" + name.get<std::string>() + "\"";
    v.bits |= 1u << layer;
  }
  return "";
}

std::string ValueCodec<TemplateRef>::load(TemplateRef& v, const Json& j, LoadContext* ctx) {
  if (j.is_null()) {
    v.name.clear();
    return "";
  }
  if (!j.is_string()) return typeMismatch("a template name", j);
  v.name = j.get<std::string>();
  if (ctx && ctx->templateExists && !ctx->templateExists(v.name)) return "unknown template \"" + v.name + "\"";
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
  MethodBinding* slot = &out;
  ctx->defer([slot, componentName, ctx, arg = j.contains("arg") ? j["arg"] : Json(nullptr)]() -> std::string {
    GameObject* o = ctx->resolvePath(slot->targetPath);
    if (!o) return "no object at path \"" + slot->targetPath + "\"";
    for (const auto& c : o->components()) {
      const ComponentType* type = Registry::instance().typeOf(*c);
      if (!type || (!componentName.empty() && type->name != componentName)) continue;
      if (const MethodInfo* m = type->method(slot->methodName)) {
        slot->target = Ref<Component>(c.get());
        slot->method = m;
        slot->call = m->bind(arg);
        return "";
      }
    }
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
  if (Component* c = target.get(); c && call) call(*c);
}

}  // namespace platform
