// The value codecs: every registered field reads and writes scene data through these, by the
// tag of its type.
#include <memory>

#include "platform/data/Codecs.h"
#include "platform/data/Registry.h"

namespace platform {

namespace {

// The pointer must really hold a T, since the cast is unchecked; wholeNumber gets T from it and
// reports its problem as text, empty on success.
template <class T>
std::string loadWhole(void* p, const Json& j) {
  return wholeNumber(j, *static_cast<T*>(p));
}

std::string loadInt(const FieldType& type, void* p, const Json& j) {
  // For integers, size is the width in bytes, and with isSigned it picks the exact type behind p.
  // The default case serves 8 bytes.
  switch (type.size) {
    case 1: return type.isSigned ? loadWhole<int8_t>(p, j) : loadWhole<uint8_t>(p, j);
    case 2: return type.isSigned ? loadWhole<int16_t>(p, j) : loadWhole<uint16_t>(p, j);
    case 4: return type.isSigned ? loadWhole<int32_t>(p, j) : loadWhole<uint32_t>(p, j);
    default: return type.isSigned ? loadWhole<int64_t>(p, j) : loadWhole<uint64_t>(p, j);
  }
}

// Mirrors loadInt: the value is read through a pointer of its own width, because a wider read
// would take in neighbouring bytes, and only then widened to 64 bits for the JSON.
void saveInt(const FieldType& type, const void* p, Json& out) {
  if (type.isSigned) {
    switch (type.size) {
      case 1: out = int64_t(*static_cast<const int8_t*>(p)); return;
      case 2: out = int64_t(*static_cast<const int16_t*>(p)); return;
      case 4: out = int64_t(*static_cast<const int32_t*>(p)); return;
      default: out = *static_cast<const int64_t*>(p); return;
    }
  }
  switch (type.size) {
    case 1: out = uint64_t(*static_cast<const uint8_t*>(p)); return;
    case 2: out = uint64_t(*static_cast<const uint16_t*>(p)); return;
    case 4: out = uint64_t(*static_cast<const uint32_t*>(p)); return;
    default: out = *static_cast<const uint64_t*>(p); return;
  }
}

// Accepts a registered value by number or by name. Anything else falls through to the shared error
// at the end, which lists the registered names.
std::string loadEnum(const FieldType& type, void* p, const Json& j) {
  const auto& table = type.names();
  if (j.is_number()) {
    int number = 0;
    const bool whole = wholeNumber(j, number).empty();
    for (const auto& [name, value] : table) {
      // The number counts only if wholeNumber accepted it, so 1.5 matches no entry and ends in the
      // error.
      if (whole && value == number) {
        type.fromInt(p, value);
        return "";
      }
    }
    // An enum with no registered names takes any whole number.
    if (whole && table.empty()) {
      type.fromInt(p, number);
      return "";
    }
  }
  if (j.is_string()) {
    for (const auto& [name, value] : table) {
      if (name == j.get<std::string>()) {
        type.fromInt(p, value);
        return "";
      }
    }
  }
  std::string names;
  for (const auto& [name, value] : table) names += (names.empty() ? "" : ", ") + name;
  return "unknown value " + j.dump() + " (expected one of: " + names + ")";
}

// Takes either the raw bits as a number or a list of layer names. An error part way through a list
// leaves the bits gathered so far in v.
std::string loadLayerMask(LayerMask& v, const Json& j, LoadContext* ctx) {
  if (j.is_number()) return wholeNumber(j, v.bits);
  if (!j.is_array()) return typeMismatch("a list of layer names", j);
  // A list replaces the old mask, and an empty list gives 0.
  v.bits = 0;
  for (const auto& name : j) {
    if (!name.is_string()) return typeMismatch("a layer name", name);
    // Without a context or its look-up no name can be resolved, so the layer stays -1 and is
    // reported as unknown.
    const int layer = ctx && ctx->layerIndex ? ctx->layerIndex(name.get<std::string>()) : -1;
    if (layer < 0) return "unknown layer \"" + name.get<std::string>() + "\"";
    // Each layer index sets one bit: layers 0 and 3 give 1 | 8 = 9.
    v.bits |= 1u << layer;
  }
  return "";
}

// Null empties the reference. The name is stored before it is checked, so v holds the new name
// even when the error is returned, and with no context the name goes unchecked.
std::string loadTemplate(TemplateRef& v, const Json& j, LoadContext* ctx) {
  if (j.is_null()) {
    v.name.clear();
    return "";
  }
  if (!j.is_string()) return typeMismatch("a template name", j);
  v.name = j.get<std::string>();
  if (ctx && ctx->templateExists && !ctx->templateExists(v.name)) return "unknown template \"" + v.name + "\"";
  return "";
}

std::string loadReference(const FieldType& type, void* slot, const Json& j, LoadContext* ctx) {
  // Null too: outside scene data nothing can say the reference may be empty.
  if (!ctx) return "references can only be set from scene data";
  if (j.is_null()) {
    type.point(slot, nullptr);
    return "";
  }
  if (!j.is_string()) return typeMismatch("an object path", j);
  // The path is looked up when the deferred step runs, not now, so an empty result here only means
  // that the JSON had the right form. The step keeps the raw slot and ctx and a reference to type,
  // so all three must still be alive, and the slot unmoved, when it runs.
  ctx->defer([&type, slot, path = j.get<std::string>(), ctx]() -> std::string {
    GameObject* o = ctx->resolvePath(path);
    if (!o) return "no object at path \"" + path + "\"";
    if (!type.point(slot, o)) return "object \"" + path + "\" has no component of the referenced type";
    return "";
  });
  return "";
}

std::string loadList(const FieldType& type, void* p, const Json& j, LoadContext* ctx) {
  if (!j.is_array()) return typeMismatch("an array", j);
  // The list gets its full length before any element loads. Growing it during the loop could move
  // elements whose addresses loadReference has already handed to a deferred step.
  type.reset(p, j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    // A failing element stops the loop, with the earlier ones already loaded. Nested lists stack
    // their prefixes, as in "[2]: [0]: ...".
    if (auto err = loadField(*type.element, type.at(p, i), j[i], ctx); !err.empty())
      return "[" + std::to_string(i) + "]: " + err;
  }
  return "";
}

void saveList(const FieldType& type, const void* p, Json& out) {
  // Starting from an array makes an empty list save as [] and not as null.
  out = Json::array();
  void* list = const_cast<void*>(p);  // at() reads only
  const size_t n = type.count(p);
  for (size_t i = 0; i < n; ++i) {
    Json e;
    saveField(*type.element, type.at(list, i), e);
    out.push_back(std::move(e));
  }
}

// The element type for a BindingList's inner vector, which lets the Bindings tag go through the
// same loadList and saveList as an ordinary list.
const FieldType& bindingsType() { return fieldTypeOf<std::vector<MethodBinding>>(); }

// A value of a field's type on the heap, gone with the holder.
struct Held {
  // Held by reference, so the type must outlive the holder.
  const FieldType& type;
  void* value;
  Held(const FieldType& t, void* v) : type(t), value(v) {}
  // Copying is off because two holders of one value would destroy it twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (value) type.destroy(value);
  }
};

// Why a set from outside scene data cannot take this type, or "".
std::string refusal(const FieldType& type) {
  if (type.needsScene) return "references can only be set from scene data";
  if (!type.clone || !type.swap) return "this field cannot be set from outside scene data";
  return "";
}

}  // namespace

// Returns "" or the error. p must point to a value of exactly this type, as the casts trust the
// tag. A failed load can leave the value partly changed (a list, a layer mask), so callers that
// need all or nothing load into a copy.
std::string loadField(const FieldType& type, void* p, const Json& j, LoadContext* ctx) {
  switch (type.tag) {
    case FieldTag::Bool:
      if (!j.is_boolean()) return typeMismatch("a boolean", j);
      *static_cast<bool*>(p) = j.get<bool>();
      return "";
    case FieldTag::Int: return loadInt(type, p, j);
    case FieldTag::Float:
      if (!j.is_number()) return typeMismatch("a number", j);
      return floatNumber(j, *static_cast<float*>(p));
    case FieldTag::Double:
      if (!j.is_number()) return typeMismatch("a number", j);
      *static_cast<double*>(p) = j.get<double>();
      return "";
    case FieldTag::String:
      if (!j.is_string()) return typeMismatch("a string", j);
      *static_cast<std::string*>(p) = j.get<std::string>();
      return "";
    case FieldTag::Floats: {
      float* v = static_cast<float*>(p);
      // Here size counts floats, whereas for Int it counts bytes.
      switch (type.size) {
        case 2: return loadFloats<2>(v, j, false);
        case 3: return loadFloats<3>(v, j, false);
        default: return loadFloats<4>(v, j, true);
      }
    }
    case FieldTag::Enum: return loadEnum(type, p, j);
    case FieldTag::LayerMask: return loadLayerMask(*static_cast<LayerMask*>(p), j, ctx);
    case FieldTag::Template: return loadTemplate(*static_cast<TemplateRef*>(p), j, ctx);
    case FieldTag::Reference: return loadReference(type, p, j, ctx);
    case FieldTag::Binding: return loadBinding(*static_cast<MethodBinding*>(p), j, ctx);
    case FieldTag::Bindings: return loadList(bindingsType(), &static_cast<BindingList*>(p)->bindings, j, ctx);
    case FieldTag::List: return loadList(type, p, j, ctx);
    case FieldTag::Custom:
      if (!type.load) return "this value cannot be read from scene data";
      return type.load(p, j, ctx);
  }
  return "unknown field type";
}

void saveField(const FieldType& type, const void* p, Json& out) {
  switch (type.tag) {
    case FieldTag::Bool: out = *static_cast<const bool*>(p); return;
    case FieldTag::Int: saveInt(type, p, out); return;
    case FieldTag::Float: out = *static_cast<const float*>(p); return;
    case FieldTag::Double: out = *static_cast<const double*>(p); return;
    case FieldTag::String: out = *static_cast<const std::string*>(p); return;
    case FieldTag::Floats: {
      out = Json::array();
      const float* v = static_cast<const float*>(p);
      for (int i = 0; i < type.size; ++i) out.push_back(v[i]);
      return;
    }
    // The first registered name with this value wins if several share it; a value without a name
    // is written as its number.
    case FieldTag::Enum: {
      const int v = type.toInt(p);
      for (const auto& [name, value] : type.names()) {
        if (value == v) {
          out = name;
          return;
        }
      }
      out = v;
      return;
    }
    // Saved as the raw bits and not as layer names, so loading it back needs no layer look-up.
    case FieldTag::LayerMask: out = static_cast<const LayerMask*>(p)->bits; return;
    case FieldTag::Template: out = static_cast<const TemplateRef*>(p)->name; return;
    case FieldTag::Reference: {
      const GameObject* o = type.target(p);
      out = o ? Json(o->path()) : Json(nullptr);
      return;
    }
    case FieldTag::Binding: {
      const auto& v = *static_cast<const MethodBinding*>(p);
      out = Json{{"target", v.targetPath}, {"method", v.methodName}};
      return;
    }
    case FieldTag::Bindings: saveList(bindingsType(), &static_cast<const BindingList*>(p)->bindings, out); return;
    case FieldTag::List: saveList(type, p, out); return;
    case FieldTag::Custom: type.save(p, out); return;
  }
}

// With a slot the JSON is loaded straight into the component. Without one, the current value is
// fetched into a temporary, loaded over and passed to set, which is skipped on error.
std::string FieldInfo::load(Component& c, const Json& j, LoadContext* ctx) const {
  if (slot) return loadField(*type, slot(c), j, ctx);
  Held value(*type, type->make());
  get(c, value.value);
  std::string err = loadField(*type, value.value, j, ctx);
  if (err.empty()) set(c, value.value);
  return err;
}

Json FieldInfo::save(const Component& c) const {
  Json out;
  if (slot) {
    saveField(*type, slot(const_cast<Component&>(c)), out);  // the slot is only read
  } else {
    Held value(*type, type->make());
    get(c, value.value);
    saveField(*type, value.value, out);
  }
  return out;
}

// Changes a live component and undoes the change if check() objects. The JSON goes into a clone
// first, so a value that fails to load never touches the component.
std::string FieldInfo::assign(Component& c, const Json& j, const std::function<std::string()>& check) const {
  if (auto err = refusal(*type); !err.empty()) return err;
  if (slot) {
    void* current = slot(c);
    Held next(*type, type->clone(current));
    if (auto err = loadField(*type, next.value, j, nullptr); !err.empty()) return err;
    // check() is given no value, so the new one must be in place before it runs. With 5 in the
    // field and 9 in the JSON, the swap leaves 9 in the component and 5 in next; if check() fails,
    // the second swap puts 5 back. Either way next destroys the value that lost.
    type->swap(current, next.value);
    std::string err = check();
    if (!err.empty()) type->swap(current, next.value);
    return err;
  }
  // Without a slot there is nothing to swap, so the old value is kept aside and a rejected change
  // is undone by calling set again: the setter then runs twice.
  Held before(*type, type->make());
  get(c, before.value);
  Held next(*type, type->clone(before.value));
  if (auto err = loadField(*type, next.value, j, nullptr); !err.empty()) return err;
  set(c, next.value);
  std::string err = check();
  if (!err.empty()) set(c, before.value);
  return err;
}

// The result stays null if invoke writes nothing to out.
Json MethodInfo::call(Component& c, const Json& arg) const {
  Json out;
  invoke(c, arg, out);
  return out;
}

Json StaticFields::Entry::get(World& w) const {
  Json out;
  saveField(*type, slot(w), out);
  return out;
}

// Works like the slot path of FieldInfo::assign but without a check: once the JSON has loaded into
// the clone, the swap is final.
std::string StaticFields::Entry::set(World& w, const Json& j) const {
  if (auto err = refusal(*type); !err.empty()) return err;
  void* current = slot(w);
  Held next(*type, type->clone(current));
  if (auto err = loadField(*type, next.value, j, nullptr); !err.empty()) return err;
  type->swap(current, next.value);
  return "";
}

// These readers never report a wrong type: they fall back to false, zero or an empty string. There
// is no conversion between kinds either, so the number 1 reads as false here.
bool argBool(const Json& j) { return j.is_boolean() ? j.get<bool>() : false; }
// A fraction is cut off, so 2.7 gives 2.
int argInt(const Json& j) { return j.is_number() ? j.get<int>() : 0; }
long long argInteger(const Json& j) { return j.is_number() ? j.get<long long>() : 0; }
float argFloat(const Json& j) { return j.is_number() ? j.get<float>() : 0.0f; }
double argDouble(const Json& j) { return j.is_number() ? j.get<double>() : 0.0; }
std::string argString(const Json& j) { return j.is_string() ? j.get<std::string>() : std::string(); }

}  // namespace platform
