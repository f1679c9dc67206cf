#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/Registry.h"

namespace platform {

// The game's data folder: layers, templates and scenes, loaded with errors that name the file,
// the object path, the component and the field.
class Content {
 public:
  explicit Content(std::filesystem::path root);

  // The content the running program uses (set by the app and the test harness).
  static Content* current();
  static void setCurrent(Content* content);
  // Where the asset locator finds the content (Assets::contentRoot).
  static std::filesystem::path defaultRoot();
  // The current content's root, else defaultRoot().
  static std::filesystem::path currentRoot();

  const std::filesystem::path& root() const { return root_; }
  // "" or the error; loads content/layers.json.
  std::string loadLayers();
  int layerIndex(std::string_view name) const;
  const std::string& layerName(int index) const;
  bool templateExists(std::string_view name) const;
  std::vector<std::string> sceneNames() const;
  std::vector<std::string> templateNames() const;

  // Replaces the world's objects with the scene; "" or the error. Nothing is created on error.
  std::string buildScene(World& world, const std::string& name);
  // Builds a scene from a file path (fixtures); "" or the error.
  std::string buildSceneFile(World& world, const std::filesystem::path& file);
  // A live copy of a template named "<template>(Clone)"; null (and one error line) on failure.
  // overrides ({"path:Component.field": value, ...}, as on a template node) apply before it starts.
  GameObject* instantiate(World& world, const std::string& templateName, GameObject* parent = nullptr,
                          const Vec3* position = nullptr, const Quat* rotation = nullptr,
                          const Json* overrides = nullptr);
  // An unconstructed copy of the template with the overrides, in a scratch world, handed to fn
  // (for tools that read a template's values); "" or the problem.
  std::string inspect(const std::string& templateName, const Json* overrides,
                      const std::function<void(GameObject&)>& fn);
  // Whether the overrides apply to the template and its components accept them; "" or the problem.
  std::string checkOverrides(const std::string& templateName, const Json& overrides);
  // Loads a scene's text into a scratch world, as validateAll does with a scene file; "" or the
  // first error, named after file.
  std::string checkSceneText(const std::string& text, const std::string& file);
  // Loads every scene and template into a scratch world; returns every error found.
  std::vector<std::string> validateAll();

  // Installs this content as the world's scene builder.
  void attachTo(World& world);

 private:
  struct Parsed {
    std::shared_ptr<const Json> json;
    std::string file;
    std::string error;
  };
  Parsed parseFile(const std::filesystem::path& file) const;
  const Parsed& templateJson(const std::string& name);
  std::string buildRoots(World& world, const Json& doc, const std::string& file, bool construct);
  std::string loadNode(World& world, const Json& node, GameObject* parent, const std::string& file, LoadContext& ctx,
                       GameObject*& out, int depth, const std::string* defaultName = nullptr);
  std::string loadComponents(GameObject& object, const Json& list, LoadContext& ctx);
  // With reuseChecks the component checks run for the first copy of a template in a world only;
  // later copies of one that passed skip them.
  std::string loadTemplateInstance(World& world, const std::string& name, GameObject* parent, GameObject*& out,
                                   int depth, bool reuseChecks = false);
  std::string applyOverrides(GameObject& o, const Json& overrides, LoadContext& ctx, const std::string& where);
  LoadContext instanceContext(GameObject*& root);
  std::string finish(LoadContext& ctx, const std::vector<GameObject*>& created, bool runChecks = true);
  std::string describe(const std::string& file, const std::string& objectPath) const;
  // What a template's first good load read from its JSON (names, layers, transforms, component
  // types and their fields, found once), replayed for later copies in a world that has checked
  // it: the same setters and field loads in the same order, without the look-ups and strings.
  struct Plan;
  std::shared_ptr<const Plan> compilePlan(const Json& node, const std::string* defaultName) const;
  std::string replayNode(World& world, const Plan& plan, GameObject* parent, const std::string& parentPath,
                         const std::string& file, LoadContext& ctx, GameObject*& out, int depth);

  std::filesystem::path root_;
  std::vector<std::string> layers_;
  std::map<std::string, Parsed, std::less<>> templates_;
  // Templates whose copies passed the component checks in checkedWorld_: the checks read only
  // the template's own values and the world's libraries, so the next copy would pass them too
  // (a pool of 150 runners checked 150 times was a tenth of a level's build).
  const World* checkedWorld_ = nullptr;
  std::set<std::string, std::less<>> checkedTemplates_;
  std::map<std::string, std::shared_ptr<const Plan>, std::less<>> plans_;
};

// Shorthand for game code: a copy of a template from the current content into the current world.
GameObject* instantiate(const TemplateRef& ref, GameObject* parent = nullptr);
GameObject* instantiate(const TemplateRef& ref, const Vec3& position, const Quat& rotation,
                        GameObject* parent = nullptr, const Json* overrides = nullptr);

}  // namespace platform
