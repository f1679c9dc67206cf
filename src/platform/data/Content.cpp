/*
 * Turns the JSON files of scenes and templates into objects of a World, and checks them on the
 * way. A file is parsed, its nodes are built as unconstructed objects, and finish() then resolves
 * the references between them and runs the component checks. Hooks wait until the whole tree has
 * passed, and a failure discards what was built, so callers get either a complete result or an
 * error text. Templates go through loadTemplateInstance(), which keeps parsed files and, for
 * repeated instantiation, compiled plans that skip the checks already made.
 */
#include "platform/data/Content.h"

#include <algorithm>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/Codecs.h"
#include "platform/data/JsonText.h"
#include "platform/data/Reflect.h"

namespace platform {

namespace {
// Not owned: whoever calls setCurrent() must keep the object alive or set another pointer before
// it goes.
Content* gContent = nullptr;
constexpr int kMaxTemplateDepth = 16;

// A closed list, so that a misspelt key is reported by loadNode() instead of being silently
// ignored.
const std::set<std::string, std::less<>> kNodeKeys = {"name",       "tag",      "layer",    "active",   "transform",
                                                      "components", "children", "template", "overrides"};

std::string joinPath(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

}  // namespace

Content::Content(std::filesystem::path root) : root_(std::move(root)) {}

Content* Content::current() { return gContent; }
void Content::setCurrent(Content* content) { gContent = content; }

std::filesystem::path Content::defaultRoot() { return Assets::contentRoot(); }

std::filesystem::path Content::currentRoot() { return gContent ? gContent->root() : defaultRoot(); }

// The result holds either json or an error, never both; file is filled in either way, as the name
// to use in messages.
Content::Parsed Content::parseFile(const std::filesystem::path& file) const {
  Parsed out;
  std::error_code ec;
  // The game's own folder reads as "content/scenes/Main.json"; another folder by its whole path,
  // as it was given.
  if (root_.filename() == "content") out.file = std::filesystem::relative(file, root_.parent_path(), ec).string();
  // Used when the root is not named "content" or no relative path could be formed.
  if (ec || out.file.empty()) out.file = file.string();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    out.error = out.file + ": cannot be read";
    return out;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  Json parsed;
  if (const std::string fault = parseJsonText(text, parsed); !fault.empty()) {
    // The fault text is expected to be a position, then ": ", then the message. "12: bad token" in
    // content/scenes/Main.json becomes "content/scenes/Main.json:12: malformed JSON: bad token".
    const size_t colon = fault.find(": ");
    out.error = out.file + ":" + fault.substr(0, colon) + ": malformed JSON: " + fault.substr(colon + 2);
  } else {
    out.json = std::make_shared<const Json>(std::move(parsed));
  }
  return out;
}

// A name's place in the list is its layer index, so reordering the file renumbers the layers. The
// limit of 32 names matches the range 0 to 31 that loadNode() accepts.
std::string Content::loadLayers() {
  Parsed p = parseFile(root_ / "layers.json");
  if (!p.error.empty()) return p.error;
  const Json& j = *p.json;
  if (!j.is_object() || !j.contains("layers") || !j["layers"].is_array() || j["layers"].size() > 32) {
    return p.file + ": expected {\"layers\": [up to 32 names]}";
  }
  layers_.clear();
  for (const auto& name : j["layers"]) {
    if (!name.is_string()) return p.file + ": layers: expected names, got " + name.dump();
    layers_.push_back(name.get<std::string>());
  }
  return "";
}

// Gives -1 for an unknown name, which loadNode() reports as an error; the first of two equal names
// is found.
int Content::layerIndex(std::string_view name) const {
  auto it = std::find(layers_.begin(), layers_.end(), name);
  return it == layers_.end() ? -1 : int(it - layers_.begin());
}

const std::string& Content::layerName(int index) const {
  // Lives for the whole run, so an index out of range can still be answered with a reference.
  static const std::string kNone;
  return index >= 0 && size_t(index) < layers_.size() ? layers_[size_t(index)] : kNone;
}

bool Content::templateExists(std::string_view name) const {
  // The error form: a name too long for the file system is a name that is not there, not a throw.
  std::error_code unusable;
  return std::filesystem::exists(root_ / "templates" / (std::string(name) + ".json"), unusable);
}

// A folder that is missing or cannot be opened gives an empty list, not an exception. Directory
// order is unspecified; sorting keeps the lists, and the errors reported from them, in the same
// order from run to run.
static std::vector<std::string> stems(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".json") out.push_back(entry.path().stem().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Content::sceneNames() const { return stems(root_ / "scenes"); }
std::vector<std::string> Content::templateNames() const { return stems(root_ / "templates"); }

const Content::Parsed& Content::templateJson(const std::string& name) {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    // The first outcome for a name is kept, an error included, so later requests do not touch the
    // disk and a file edited meanwhile is not read again while its entry stands.
    Parsed p = templateExists(name)
                   ? parseFile(root_ / "templates" / (name + ".json"))
                   : Parsed{nullptr, "content/templates/" + name + ".json", "unknown template \"" + name + "\""};
    it = templates_.emplace(name, std::move(p)).first;
  }
  return it->second;
}

std::string Content::describe(const std::string& file, const std::string& objectPath) const {
  return file + ": " + (objectPath.empty() ? "(root)" : objectPath);
}

// Fills in each component before attaching it to the object. If a field fails, the unique_ptr
// still owns the component and frees it; those attached earlier go when the caller discards the
// object.
std::string Content::loadComponents(GameObject& object, const Json& list, LoadContext& ctx) {
  if (!list.is_array()) return "components: expected an array";
  const std::string& base = ctx.where;
  // An error leaves no component named for the lines that come after it.
  struct Unname {
    LoadContext& ctx;
    ~Unname() { ctx.component = ctx.field = {}; }
  } unname{ctx};
  for (const auto& entry : list) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
      return "components: each entry needs a \"type\"";
    }
    const std::string& typeName = entry["type"].get_ref<const std::string&>();
    const ComponentType* type = Registry::instance().find(typeName);
    if (!type) return typeName + ": unknown component type";
    if (!type->create) return typeName + ": abstract component type";
    std::unique_ptr<Component> component = type->create();
    ctx.component = typeName;
    for (const auto& [key, value] : entry.items()) {
      if (key == "type") continue;
      ctx.field = key;
      if (key == "enabled") {
        if (!value.is_boolean()) return typeName + "." + key + ": " + typeMismatch("a boolean", value);
        component->setEnabled(value.get<bool>());
        continue;
      }
      const FieldInfo* field = type->field(key);
      // Unknown fields are errors, like unknown node keys. The key "type" is passed over and
      // "enabled" is handled above because neither is looked up among the type's fields.
      if (!field) return typeName + "." + key + ": unknown field";
      if (auto err = field->load(*component, value, &ctx); !err.empty()) return typeName + "." + key + ": " + err;
    }
    ctx.component = {};
    ctx.field = {};
    Component* attached = object.attach(std::move(component), type->hooks, type);
    // Remembered for finish(), which checks the component once references are resolved and uses
    // this text to say where it is.
    ctx.loaded.emplace_back(attached, base + ": " + typeName);
  }
  return "";
}

// Builds one copy of a template under parent, resolves its references and checks it, but leaves it
// unconstructed for the caller to finish or discard. On failure nothing of the copy remains and
// out is not written.
std::string Content::loadTemplateInstance(World& world, const std::string& name, GameObject* parent, GameObject*& out,
                                          int depth, bool reuseChecks) {
  // The depth counts templates within templates, not children: a template that contains itself
  // goes from 0 up to 17 and is refused there.
  if (depth > kMaxTemplateDepth) return "templates nest too deeply (a template that contains itself?)";
  const Parsed& parsed = templateJson(name);
  if (!parsed.error.empty()) return parsed.error;
  const std::shared_ptr<const Json> json = parsed.json;
  const std::string file = parsed.file;
  // The checks are remembered for one world at a time; asking for another world starts the set
  // afresh, so each template is checked again there.
  if (reuseChecks && checkedWorld_ != &world) {
    checkedWorld_ = &world;
    checkedTemplates_.clear();
  }
  const bool checked = reuseChecks && checkedTemplates_.contains(name);
  GameObject* root = nullptr;
  // The context keeps a reference to root, which is still null here. Both node builders set it
  // before they read any component, so paths can resolve from then on.
  LoadContext ctx = instanceContext(root);
  if (!json->is_object()) return file + ": expected one object";
  // A plan is used only for a template already checked in this world. The first instantiation goes
  // through loadNode() and all checks, then compiles the plan; the second replays it and merely
  // resolves references.
  const auto plan = checked ? plans_.find(name) : plans_.end();
  std::string err = plan != plans_.end()
                        ? replayNode(world, *plan->second, parent, parent ? parent->path() : std::string(), file, ctx,
                                     root, depth + 1)
                        : loadNode(world, *json, parent, file, ctx, root, depth + 1, &name);
  if (!err.empty()) {
    // An error can arrive with a half-built object in root, or with none if the node failed before
    // making one.
    if (root) world.discardUnconstructed(root);
    return err;
  }
  std::vector<GameObject*> created{root};
  if (auto err = finish(ctx, created, !checked); !err.empty()) {
    world.discardUnconstructed(root);
    return err;
  }
  // Reached only after the template has loaded and passed, which is what compilePlan() relies on.
  // Plans outlast a change of world, since they depend on the JSON alone; the checks do not.
  if (reuseChecks && !checked) checkedTemplates_.insert(name);
  if (reuseChecks && !plans_.contains(name)) plans_.emplace(name, compilePlan(*json, &name));
  out = root;
  return "";
}

// A node prepared for quick copying: names are looked up and rotations converted in advance. It
// points into the parsed JSON for field values, keys and overrides instead of copying them, so it
// is valid only as long as that JSON lives.
struct Content::Plan {
  struct Place {
    char what = 'p';  // position, rotation or scale, in the file's order
    Vec3 value{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct Step {
    std::string_view key;
    const FieldInfo* field = nullptr;  // null: "enabled"
    const Json* value = nullptr;
  };
  struct Part {
    const ComponentType* type = nullptr;
    std::string_view typeName;
    std::vector<Step> steps;
  };
  std::string name;
  std::string nestedTemplate;  // the node is a copy of this template
  bool hasTag = false;
  std::string tag;
  // For layer and active, -1 means the file does not set them, and replayNode() then leaves the
  // object's own value alone. For active, 0 is off and 1 is on.
  int layer = -1;
  int active = -1;
  std::vector<Place> places;
  std::vector<Part> parts;
  const Json* overrides = nullptr;
  std::vector<std::shared_ptr<const Plan>> children;
};

// Only for JSON that loadNode has taken without an error: it checks nothing again.
std::shared_ptr<const Content::Plan> Content::compilePlan(const Json& node, const std::string* defaultName) const {
  auto plan = std::make_shared<Plan>();
  const bool nested = node.contains("template");
  // Follows the same naming rule as loadNode(): the name given by the caller, else the nested
  // template's name, else "GameObject". The two must stay alike, or the first copy and later ones
  // would differ in name.
  const std::string fallback = defaultName ? *defaultName : nested ? node["template"].get<std::string>() : "GameObject";
  plan->name = node.contains("name") ? node["name"].get<std::string>() : fallback;
  if (nested) plan->nestedTemplate = node["template"].get<std::string>();
  if (node.contains("tag")) {
    plan->hasTag = true;
    plan->tag = node["tag"].get<std::string>();
  }
  if (node.contains("layer")) {
    const Json& l = node["layer"];
    if (l.is_string()) {
      plan->layer = layerIndex(l.get<std::string>());
    } else {
      (void)wholeNumber(l, plan->layer);
    }
  }
  if (node.contains("active")) plan->active = node["active"].get<bool>() ? 1 : 0;
  if (node.contains("transform")) {
    for (const auto& [key, value] : node["transform"].items()) {
      Plan::Place place;
      // Whatever is neither position nor rotation counts as scale; loadNode() has already refused
      // other keys.
      place.what = key == "position" ? 'p' : key == "rotation" ? 'r' : 's';
      if (key == "scale" && value.is_number()) {
        float uniform = 1.0f;
        (void)floatNumber(value, uniform);
        place.value = Vec3(uniform);
      } else {
        (void)loadFloats<3>(&place.value[0], value, false);
      }
      // The conversion from degrees is done once here and not again for each copy.
      if (place.what == 'r') place.rotation = quatFromEulerDegrees(place.value);
      plan->places.push_back(place);
    }
  }
  if (node.contains("components")) {
    for (const auto& entry : node["components"]) {
      Plan::Part part;
      part.typeName = entry["type"].get_ref<const std::string&>();
      part.type = Registry::instance().find(part.typeName);
      for (const auto& [key, value] : entry.items()) {
        if (key == "type") continue;
        // Resolves the field by name ahead of time. A null field stands for "enabled", so a real
        // field must never be null here; loadNode() has made sure that each one exists.
        part.steps.push_back({key, key == "enabled" ? nullptr : part.type->field(key), &value});
      }
      plan->parts.push_back(std::move(part));
    }
  }
  if (node.contains("overrides")) plan->overrides = &node["overrides"];
  if (node.contains("children")) {
    // Children get no default name from outside, so an unnamed child falls back on its own
    // template's name or "GameObject".
    for (const auto& child : node["children"]) plan->children.push_back(compilePlan(child, nullptr));
  }
  return plan;
}

// Repeats the effects of loadNode() in the same order, without its checks of the JSON. A change to
// how loadNode() treats a key must be made here and in compilePlan() as well, or the first copy of
// a template will differ from those after it.
std::string Content::replayNode(World& world, const Plan& plan, GameObject* parent, const std::string& parentPath,
                                const std::string& file, LoadContext& ctx, GameObject*& out, int depth) {
  const std::string where = describe(file, joinPath(parentPath, plan.name));
  GameObject* o = nullptr;
  if (!plan.nestedTemplate.empty()) {
    // A nested template is not folded into the outer plan. It goes through loadTemplateInstance(),
    // which resolves its references within its own root.
    if (auto err = loadTemplateInstance(world, plan.nestedTemplate, parent, o, depth); !err.empty()) {
      return where + ": template: " + err;
    }
    o->setName(plan.name);
  } else {
    o = world.createUnconstructed(plan.name, parent);
  }
  out = o;
  if (plan.hasTag) o->setTag(plan.tag);
  if (plan.layer >= 0) o->setLayer(plan.layer);
  if (plan.active >= 0) o->activeSelf_ = plan.active == 1;
  for (const Plan::Place& place : plan.places) {
    if (place.what == 'p') {
      o->setLocalPosition(place.value);
    } else if (place.what == 'r') {
      o->setLocalRotation(place.rotation);
    } else {
      o->setLocalScale(place.value);
    }
  }
  ctx.where = where;
  {
    struct Unname {
      LoadContext& ctx;
      ~Unname() { ctx.component = ctx.field = {}; }
    } unname{ctx};
    for (const Plan::Part& part : plan.parts) {
      std::unique_ptr<Component> component = part.type->create();
      ctx.component = part.typeName;
      for (const Plan::Step& step : part.steps) {
        ctx.field = step.key;
        if (!step.field) {
          component->setEnabled(step.value->get<bool>());
          continue;
        }
        // Values are loaded anew for each copy, since a field may hold a reference that must be
        // resolved among this copy's objects. Such a load can still fail, which is why the error
        // path remains.
        if (auto err = step.field->load(*component, *step.value, &ctx); !err.empty()) {
          return where + ": " + std::string(part.typeName) + "." + std::string(step.key) + ": " + err;
        }
      }
      ctx.component = {};
      ctx.field = {};
      // Unlike loadComponents(), this adds nothing to ctx.loaded: a plan is replayed only when
      // finish() is told to skip the checks.
      o->attach(std::move(component), part.type->hooks, part.type);
    }
  }
  if (plan.overrides) {
    if (auto err = applyOverrides(*o, *plan.overrides, ctx, where); !err.empty()) return err;
  }
  if (!plan.children.empty()) {
    // The path is passed down as text instead of being asked of each parent. Under "Arena", a node
    // "Enemy" hands "Arena/Enemy" to its children.
    const std::string path = parent ? parentPath + "/" + plan.name : plan.name;
    for (const auto& child : plan.children) {
      GameObject* c = nullptr;
      if (auto err = replayNode(world, *child, o, path, file, ctx, c, depth); !err.empty()) return err;
    }
  }
  return "";
}

// Checks and builds a node in one pass. A nested template is made first, then this node's own keys
// are laid over it, followed by components, overrides and children. An error returns at once and
// leaves the partial object in out, already tied to its parent, for the caller to discard.
std::string Content::loadNode(World& world, const Json& node, GameObject* parent, const std::string& file,
                              LoadContext& ctx, GameObject*& out, int depth, const std::string* defaultName) {
  const std::string parentPath = parent ? parent->path() : "";
  if (!node.is_object()) return describe(file, parentPath) + ": expected an object node";
  const std::string fallback = defaultName ? *defaultName
                               : node.contains("template") && node["template"].is_string()
                                   ? node["template"].get<std::string>()
                                   : "GameObject";
  if (node.contains("name") && !node["name"].is_string())
    return describe(file, parentPath) + ": name: " + typeMismatch("a string", node["name"]);
  const std::string name = node.contains("name") ? node["name"].get<std::string>() : fallback;
  const std::string objectPath = joinPath(parentPath, name);
  const std::string where = describe(file, objectPath);
  for (const auto& [key, value] : node.items()) {
    if (!kNodeKeys.count(key)) return where + ": unknown key \"" + key + "\"";
  }
  GameObject* o = nullptr;
  if (node.contains("template")) {
    if (!node["template"].is_string()) return where + ": template: expected a template name";
    if (auto err = loadTemplateInstance(world, node["template"].get<std::string>(), parent, o, depth); !err.empty()) {
      return where + ": template: " + err;
    }
    // The copy arrives named after the template, so the node's own name has to be set afterwards.
    o->setName(name);
  } else {
    o = world.createUnconstructed(name, parent);
  }
  out = o;
  if (node.contains("tag")) {
    if (!node["tag"].is_string()) return where + ": tag: " + typeMismatch("a string", node["tag"]);
    o->setTag(node["tag"].get<std::string>());
  }
  if (node.contains("layer")) {
    const Json& l = node["layer"];
    int layer = -1;
    if (l.is_string()) {
      // A layer is given by name or by number. An unknown name, a fraction such as 2.5 or a number
      // beyond int all end as -1 and share the error below.
      layer = layerIndex(l.get<std::string>());
    } else if (!wholeNumber(l, layer).empty()) {
      layer = -1;
    }
    if (layer < 0 || layer > 31) return where + ": layer: unknown layer " + l.dump();
    o->setLayer(layer);
  }
  if (node.contains("active")) {
    if (!node["active"].is_boolean()) return where + ": active: " + typeMismatch("a boolean", node["active"]);
    // Writes only the flag. Whether the object counts as active in the tree is worked out by
    // finishConstruction(), once the subtree is complete.
    o->activeSelf_ = node["active"].get<bool>();
  }
  if (node.contains("transform")) {
    const Json& t = node["transform"];
    if (!t.is_object()) return where + ": transform: expected an object";
    for (const auto& [key, value] : t.items()) {
      Vec3 v(0.0f);
      // A single number scales all three axes alike: 2 becomes (2, 2, 2). Position and rotation
      // need an array of three.
      if (key == "scale" && value.is_number()) {
        float uniform = 1.0f;
        if (auto err = floatNumber(value, uniform); !err.empty()) return where + ": transform.scale: " + err;
        v = Vec3(uniform);
      } else if (auto err = loadFloats<3>(&v[0], value, false); !err.empty()) {
        return where + ": transform." + key + ": " + err;
      }
      if (key == "position") {
        o->setLocalPosition(v);
      } else if (key == "rotation") {
        o->setLocalRotation(quatFromEulerDegrees(v));
      } else if (key == "scale") {
        o->setLocalScale(v);
      } else {
        return where + ": transform: unknown key \"" + key + "\"";
      }
    }
  }
  // Set anew for each node just before its components, because loading a child or an override
  // leaves its own text in ctx.where.
  ctx.where = where;
  if (node.contains("components")) {
    if (auto err = loadComponents(*o, node["components"], ctx); !err.empty()) return where + ": " + err;
  }
  if (node.contains("overrides")) {
    // Applied before this node's "children" are loaded, so override paths reach objects that came
    // with the template but not those added below.
    if (auto err = applyOverrides(*o, node["overrides"], ctx, where); !err.empty()) return err;
  }
  if (node.contains("children")) {
    if (!node["children"].is_array()) return where + ": children: expected an array";
    for (const auto& child : node["children"]) {
      GameObject* c = nullptr;
      if (auto err = loadNode(world, child, o, file, ctx, c, depth); !err.empty()) return err;
    }
  }
  return "";
}

std::string Content::applyOverrides(GameObject& o, const Json& ov, LoadContext& ctx, const std::string& where) {
  // "Child/Path:Component.field": value adjusts a template instance's data; "Child/Path:GameObject.active"
  // switches an object of it on or off. An empty path is the instance's root.
  if (!ov.is_object()) return where + ": overrides: expected an object";
  for (const auto& [key, value] : ov.items()) {
    const size_t colon = key.find(':');
    // The dot is searched for after the colon, so object names may contain dots:
    // "Gun.Left:Shooter.rate" gives the path "Gun.Left", the type "Shooter" and the field "rate".
    const size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || dot == std::string::npos)
      return where + ": overrides: \"" + key + "\" is not \"path:Component.field\"";
    const std::string path = key.substr(0, colon);
    GameObject* target = path.empty() ? &o : o.findChild(path);
    if (!target) return where + ": overrides: no child \"" + path + "\"";
    const std::string typeName = key.substr(colon + 1, dot - colon - 1);
    const std::string fieldName = key.substr(dot + 1);
    if (typeName == "GameObject") {
      if (fieldName != "active") return where + ": overrides: \"" + key + "\": unknown field";
      if (!value.is_boolean()) return where + ": overrides: \"" + key + "\": " + typeMismatch("a boolean", value);
      target->activeSelf_ = value.get<bool>();
      continue;
    }
    const ComponentType* type = Registry::instance().find(typeName);
    Component* component = nullptr;
    // There is no break, so among several components of the type the last one is adjusted. An
    // unknown type is null and could match a component without a registered type, which is why
    // type is tested as well below.
    for (const auto& c : target->components()) {
      if (Registry::instance().typeOf(*c) == type) component = c.get();
    }
    if (!type || !component) return where + ": overrides: \"" + key + "\": no component " + typeName;
    const FieldInfo* field = type->field(fieldName);
    if (!field) return where + ": overrides: \"" + key + "\": unknown field";
    ctx.where = where + ": " + typeName + "." + fieldName;
    if (auto err = field->load(*component, value, &ctx); !err.empty())
      return where + ": overrides: \"" + key + "\": " + err;
    // Checked with the rest once references resolve: one override may need another (a gun
    // enemy and its bullet).
    ctx.loaded.emplace_back(component, where + ": overrides: \"" + key + "\"");
  }
  return "";
}

// Builds the context for loading into a single tree, with paths relative to its root; an empty
// path or "." is the root itself. The lambda refers to the caller's variable, which must outlive
// the context and may be filled in later.
LoadContext Content::instanceContext(GameObject*& root) {
  LoadContext ctx;
  ctx.resolvePath = [&root](std::string_view path) -> GameObject* {
    if (!root) return nullptr;
    if (path.empty() || path == ".") return root;
    return root->findChild(path);
  };
  ctx.templateExists = [this](std::string_view n) { return templateExists(n); };
  ctx.layerIndex = [this](std::string_view n) { return layerIndex(n); };
  ctx.checkOverrides = [this](std::string_view n, const Json& ov) { return checkOverrides(std::string(n), ov); };
  return ctx;
}

std::string Content::finish(LoadContext& ctx, const std::vector<GameObject*>&, bool runChecks) {
  // References wait until now because a field may name an object that comes later in the file.
  // deferred and deferredWhere run in parallel: entry i of the second tells where entry i of the
  // first came from.
  for (size_t i = 0; i < ctx.deferred.size(); ++i) {
    if (auto err = ctx.deferred[i](); !err.empty()) return ctx.deferredWhere[i] + ": " + err;
  }
  if (!runChecks) return "";
  // Checks come after all references, since a check may look at a component that another one
  // refers to.
  for (const auto& [component, where] : ctx.loaded) {
    const ComponentType* type = Registry::instance().typeOf(*component);
    if (!type) continue;
    if (auto err = type->check(*component); !err.empty()) return where + ": " + err;
  }
  return "";
}

// Builds all root objects of a document, or none. With construct false the tree is discarded after
// passing, which makes this a check that runs no hooks.
std::string Content::buildRoots(World& world, const Json& doc, const std::string& file, bool construct) {
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
    return file + ": expected {\"objects\": [...]}";
  for (const auto& [key, value] : doc.items()) {
    if (key != "objects" && key != "name") return file + ": unknown key \"" + key + "\"";
  }
  LoadContext ctx;
  std::vector<GameObject*> roots;
  // The first part of a path names a root and the rest is looked up below it. Several roots may
  // have the same name, so one without the child does not end the search. The lambda sees roots
  // added after it was made.
  ctx.resolvePath = [&roots](std::string_view path) -> GameObject* {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (auto* r : roots) {
      if (r->name() != first) continue;
      if (slash == std::string_view::npos) return r;
      if (GameObject* o = r->findChild(path.substr(slash + 1))) return o;
    }
    return nullptr;
  };
  ctx.templateExists = [this](std::string_view n) { return templateExists(n); };
  ctx.layerIndex = [this](std::string_view n) { return layerIndex(n); };
  ctx.checkOverrides = [this](std::string_view n, const Json& ov) { return checkOverrides(std::string(n), ov); };
  std::string err;
  for (const auto& node : doc["objects"]) {
    GameObject* root = nullptr;
    err = loadNode(world, node, nullptr, file, ctx, root, 0);
    // Kept even when loadNode() failed, so that the half-built root is discarded with the others.
    if (root) roots.push_back(root);
    if (!err.empty()) break;
  }
  if (err.empty()) err = finish(ctx, roots);
  if (!err.empty()) {
    for (auto* r : roots) world.discardUnconstructed(r);
    return err;
  }
  // Starts only when all roots are built and their references resolved, so a hook of the first
  // root already finds the later ones linked.
  for (auto* r : roots) {
    if (construct) {
      world.finishConstruction(r);
    } else {
      world.discardUnconstructed(r);
    }
  }
  return "";
}

std::string Content::buildScene(World& world, const std::string& name) {
  const auto file = root_ / "scenes" / (name + ".json");
  std::error_code unusable;
  if (!std::filesystem::exists(file, unusable)) {
    std::string known;
    for (const auto& scene : sceneNames()) known += (known.empty() ? "" : ", ") + scene;
    return "unknown scene \"" + name + "\" (the scenes: " + known + ")";
  }
  return buildSceneFile(world, file);
}

std::string Content::buildSceneFile(World& world, const std::filesystem::path& file) {
  Parsed p = parseFile(file);
  if (!p.error.empty()) return p.error;
  return buildRoots(world, *p.json, p.file, true);
}

// Returns null, after logging why, when the template or an override is wrong. Otherwise the copy
// gets its name and place before finishConstruction(), so its first hooks see the final position
// and rotation.
GameObject* Content::instantiate(World& world, const std::string& templateName, GameObject* parent,
                                 const Vec3* position, const Quat* rotation, const Json* overrides) {
  GameObject* root = nullptr;
  if (auto err = loadTemplateInstance(world, templateName, parent, root, 0, true); !err.empty()) {
    Log::error("instantiate " + templateName + ": " + err);
    return nullptr;
  }
  if (overrides) {
    // The template's own references are settled by now. A new context limits this round to the
    // overrides, so only the components they touched are checked again.
    LoadContext ctx = instanceContext(root);
    std::string err = applyOverrides(*root, *overrides, ctx, templateName);
    if (err.empty()) err = finish(ctx, {root});
    if (!err.empty()) {
      Log::error("instantiate " + err);
      world.discardUnconstructed(root);
      return nullptr;
    }
  }
  root->setName(templateName + "(Clone)");
  if (position) root->setPosition(*position);
  if (rotation) root->setRotation(*rotation);
  world.finishConstruction(root);
  return root;
}

// Loads a template into a temporary world and shows it to fn without running hooks. The object is
// gone when this returns, so fn must not keep pointers to it, and it is not called after an error.
// The temporary world is World::current() until it is destroyed.
std::string Content::inspect(const std::string& templateName, const Json* overrides,
                             const std::function<void(GameObject&)>& fn) {
  World scratch;
  GameObject* root = nullptr;
  if (auto err = loadTemplateInstance(scratch, templateName, nullptr, root, 0); !err.empty()) return err;
  std::string err;
  if (overrides) {
    LoadContext ctx = instanceContext(root);
    err = applyOverrides(*root, *overrides, ctx, templateName);
    if (err.empty()) err = finish(ctx, {root});
  }
  if (err.empty() && fn) fn(*root);
  scratch.discardUnconstructed(root);
  return err;
}

std::string Content::checkOverrides(const std::string& templateName, const Json& overrides) {
  return inspect(templateName, &overrides, {});
}

// The file argument is only a label for messages; the scene itself comes from text, though
// templates it names are still loaded from the content folder.
std::string Content::checkSceneText(const std::string& text, const std::string& file) {
  Json doc;
  if (auto err = parseJsonText(text, doc); !err.empty()) return file + ":" + err;
  World scratch;
  return buildRoots(scratch, doc, file, false);
}

// Layers are loaded first, because nodes name them. Loading stops at a file's first error, so each
// file adds at most one entry, and a broken template shows up again for scenes that use it.
std::vector<std::string> Content::validateAll() {
  std::vector<std::string> errors;
  if (auto err = loadLayers(); !err.empty()) errors.push_back(err);
  for (const auto& name : templateNames()) {
    World scratch;
    GameObject* root = nullptr;
    if (auto err = loadTemplateInstance(scratch, name, nullptr, root, 0); !err.empty()) {
      errors.push_back(err);
    } else {
      scratch.discardUnconstructed(root);
    }
  }
  for (const auto& name : sceneNames()) {
    World scratch;
    Parsed p = parseFile(root_ / "scenes" / (name + ".json"));
    if (!p.error.empty()) {
      errors.push_back(p.error);
      continue;
    }
    // Built but never constructed: no game hook runs while validating.
    if (auto err = buildRoots(scratch, *p.json, p.file, false); !err.empty()) errors.push_back(err);
  }
  return errors;
}

void Content::attachTo(World& world) {
  // Both lambdas keep this pointer, so the Content must outlive the world's use of them.
  world.setSceneBuilder([this](World& w, const std::string& name) { return buildScene(w, name); });
  world.setSceneExists([this](const std::string& name) {
    const auto names = sceneNames();
    return std::find(names.begin(), names.end(), name) != names.end();
  });
}

// Leaves the position and rotation as the template has them; the overload below always sets both.
// Each needs a current Content and a current World, and logs and returns null without them.
GameObject* instantiate(const TemplateRef& ref, GameObject* parent) {
  Content* content = Content::current();
  World* world = World::current();
  if (!content || !world || ref.empty()) {
    Log::error("instantiate: no content, world or template");
    return nullptr;
  }
  return content->instantiate(*world, ref.name, parent);
}

GameObject* instantiate(const TemplateRef& ref, const Vec3& position, const Quat& rotation, GameObject* parent,
                        const Json* overrides) {
  Content* content = Content::current();
  World* world = World::current();
  if (!content || !world || ref.empty()) {
    Log::error("instantiate: no content, world or template");
    return nullptr;
  }
  return content->instantiate(*world, ref.name, parent, &position, &rotation, overrides);
}

}  // namespace platform
