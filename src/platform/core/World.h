#pragma once
#include <algorithm>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"

namespace platform {

class World;

// A service that joins the frame at fixed points (physics, tweens, audio, rendering).
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // After the physics-step hooks of each fixed step.
  virtual void fixedStep(World&, float /*dt*/) {}
  // After routines and delayed calls, once per frame.
  virtual void update(World&, float /*dt*/) {}
  // After end-of-frame destruction.
  virtual void render(World&) {}
  // The scene is about to be replaced (all its objects go).
  virtual void sceneUnloading(World&) {}
};

// Builds a named scene into the world; returns "" or the load error.
using SceneBuilder = std::function<std::string(World&, const std::string& name)>;

class AsyncSceneLoad {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class World;
  std::string name_;
  float progress_ = 0.0f;
  bool done_ = false;
  int framesLeft_ = 0;
  int framesTotal_ = 0;
};

// Owns the objects of the running scene and runs the frame:
//   1. input            2. physics steps due (fixed-step hooks, then each system's fixedStep)
//   3. first-frame hooks  4. per-frame hooks in creation order  5. routines, delayed calls
//   6. systems' update (tweens, animators, particles)  7. end-of-frame destruction and scene
//   switch  8. render
// Game rules depend on this order.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world whose frame is running, for code without a component at hand.
  static World* current();

  void step(float frameSeconds);

  const Time& time() const { return time_; }
  void setFixedDeltaTime(float dt) { time_.fixedDeltaTime = dt; }
  Input& input() { return input_; }

  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  // Marks the object (and its subtree) for destruction at the end of the frame, or later.
  void destroy(GameObject* object, float delaySeconds = 0.0f);
  // Objects built by a loader start unconstructed: no hooks run until activate.
  GameObject* createUnconstructed(std::string name, GameObject* parent);
  void finishConstruction(GameObject* root);
  // Removes an unconstructed subtree at once (a load that failed); no hooks run.
  void discardUnconstructed(GameObject* root);

  const std::vector<GameObject*>& roots() const { return roots_; }
  // Changes whenever objects or components come, go, move in the tree, or are switched on or
  // off: systems that keep lists of components rebuild them only when it moved.
  uint64_t structureVersion() const { return structureVersion_; }
  size_t objectCount() const { return objects_.size(); }
  GameObject* find(std::string_view nameOrPath) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  void forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive = true) const;

  template <class T>
  T* findComponent(bool includeInactive = false) const {
    T* found = nullptr;
    for (auto* root : roots_) {
      if ((found = root->getComponentInChildren<T>(includeInactive))) break;
    }
    return found;
  }
  template <class T>
  std::vector<T*> findComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto* root : roots_) root->getComponentsInChildren<T>(out, includeInactive);
    return out;
  }

  // Adds a system, replacing one of the same type. Not while systems are being run.
  template <class T, class... A>
  T* addSystem(A&&... args) {
    auto sys = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = sys.get();
    const std::type_info& key = typeid(T);
    if (auto it = std::find_if(systemsByType_.begin(), systemsByType_.end(),
                               [&](const SystemEntry& e) { return *e.type == key; });
        it != systemsByType_.end()) {
      std::erase_if(systems_, [old = it->system](const auto& s) { return s.get() == old; });
      it->system = raw;
    } else {
      systemsByType_.push_back({&key, raw});
    }
    systems_.push_back(std::move(sys));
    return raw;
  }
  // In the order they were added (the order they run in).
  const std::vector<std::unique_ptr<WorldSystem>>& systems() const { return systems_; }
  template <class T>
  T* system() const {
    // Asked for in every frame's hooks: a short list compared by type_info address first (one
    // per type in a program), by name only when a module holds a copy of its own.
    const std::type_info& key = typeid(T);
    for (const SystemEntry& e : systemsByType_)
      if (e.type == &key) return static_cast<T*>(e.system);
    for (const SystemEntry& e : systemsByType_)
      if (*e.type == key) return static_cast<T*>(e.system);
    return nullptr;
  }

  // Scenes: a load takes effect at the end of the frame and replaces every object.
  void setSceneBuilder(SceneBuilder builder) { sceneBuilder_ = std::move(builder); }
  // Lets a load request for a scene that does not exist be refused before anything is torn down.
  void setSceneExists(std::function<bool(const std::string&)> exists) { sceneExists_ = std::move(exists); }
  void loadScene(const std::string& name);
  std::shared_ptr<const AsyncSceneLoad> loadSceneAsync(const std::string& name, int frames = 6);
  const std::string& sceneName() const { return sceneName_; }
  // Builds a scene now, replacing the current one (start-up, tests).
  std::string loadSceneNow(const std::string& name);
  // Keeps the object's root (and its subtree) through scene loads; it goes only when destroyed.
  void dontDestroyOnLoad(GameObject* object);
  bool survivesSceneLoads(const GameObject& object) const;
  const std::string& lastSceneError() const { return lastSceneError_; }
  // A status other than 0 is the program's exit status (the first one asked for stands).
  void requestQuit(int status = 0) {
    if (!quitRequested_) quitStatus_ = status;
    quitRequested_ = true;
  }
  bool quitRequested() const { return quitRequested_; }
  int quitStatus() const { return quitStatus_; }

  RoutineScheduler& routines() { return routines_; }

  // Run state this world owns: one T per world, made on first use and kept through scene loads
  // until the world goes (the design's class-level fields live here, so two worlds share none).
  template <class T>
  T& state() {
    static const size_t slot = newStateSlot();
    if (slot < states_.size() && states_[slot]) return *static_cast<T*>(states_[slot].get());
    return makeState<T>(slot);
  }

  // Watched objects whose world transform changed since the last take, each once.
  template <class Fn>
  void takeMovedObjects(Fn&& fn) {
    for (size_t i = 0; i < movedObjects_.size(); ++i) {
      movedObjects_[i]->queuedAsMoved_ = false;
      fn(*movedObjects_[i]);
    }
    movedObjects_.clear();
  }

 private:
  friend class GameObject;
  friend class Component;
  void registerComponent(Component* c);
  void componentActivated(Component* c);
  void componentDeactivated(Component* c);
  void objectDeactivated(GameObject* o);
  void runFixedStep(float dt);
  void runStarts();
  void runUpdates();
  void flushDestroyed();
  void destroyNow(GameObject* o);
  void compactSchedules();
  void switchSceneIfDue();
  void clearScene();
  static size_t newStateSlot();
  template <class T>
  T& makeState(size_t slot) {
    if (slot >= states_.size()) states_.resize(slot + 1);
    states_[slot] = std::make_shared<T>();
    return *static_cast<T*>(states_[slot].get());
  }

  std::vector<std::shared_ptr<void>> states_;  // by slot; outlives every object
  Time time_;
  Input input_;
  double physicsAccumulator_ = 0.0;
  uint64_t nextComponentOrder_ = 1;
  uint64_t structureVersion_ = 1;
  std::vector<std::unique_ptr<GameObject>> objects_;  // dense; each object keeps its place
  // What handles resolve through: slots keep their place while objects come and go.
  std::vector<HandleSlot> handleSlots_;
  std::vector<uint32_t> freeHandleSlots_;
  uint32_t handleWorld_ = 0;  // this world's entry in gHandleWorlds
  std::vector<GameObject*> roots_;
  std::vector<Component*> updaters_;
  std::vector<Component*> fixedUpdaters_;
  std::vector<Component*> startQueue_;
  std::vector<Component*> startsDue_;  // the starts being run
  bool schedulesDirty_ = false;
  std::vector<GameObject*> destroyQueue_;
  std::vector<GameObject*> destroyBatch_;  // the destructions being run
  std::vector<GameObject*> movedObjects_;
  struct DelayedDestroy {
    double time;
    ObjectHandle object;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  RoutineScheduler routines_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  struct SystemEntry {
    const std::type_info* type;
    WorldSystem* system;
  };
  std::vector<SystemEntry> systemsByType_;
  SceneBuilder sceneBuilder_;
  std::function<bool(const std::string&)> sceneExists_;
  bool refuseUnknownScene(const std::string& name) const;
  std::vector<ObjectHandle> persistentRoots_;
  std::string sceneName_;
  std::string pendingScene_;
  std::shared_ptr<AsyncSceneLoad> asyncLoad_;
  std::string lastSceneError_;
  bool quitRequested_ = false;
  int quitStatus_ = 0;
  World* previousCurrent_ = nullptr;
};

}  // namespace platform
