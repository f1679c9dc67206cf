/*
 * Runs a world's frame and keeps the records behind it: who owns an object, which components are
 * on which schedule, what waits to start and what waits to be destroyed. step() drives these in a
 * fixed order. Hooks that run meanwhile append new components past the range being run, and
 * destroy() queues objects for flushDestroyed() near the end of the frame. A requested scene
 * switch follows that flush. objects_ owns the objects, while handles reach them through this
 * world's slot table, registered in gHandleWorlds.
 */
#include "platform/core/World.h"

#include <algorithm>

#include <atomic>
#include <cassert>
#include <mutex>

#include "platform/core/CrashPoint.h"
#include "platform/core/Log.h"

namespace platform {

namespace {
// Set by a world's constructor and by step(), and put back by the destructor and the end of
// step(), so worlds can nest.
World* gCurrent = nullptr;
uint64_t nextObjectId = 1;
}  // namespace

World* World::current() { return gCurrent; }

// The counter is shared by all worlds: state<T>() keeps its number in a static, so one T has the
// same index into states_ in each world.
size_t World::newStateSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

// The entry a new world takes in the handle table; worlds may be made on several threads.
static std::mutex& handleWorldsMutex() {
  static std::mutex m;
  return m;
}

World::World() {
  {
    const std::lock_guard lock(handleWorldsMutex());
    // Entry 0 is never handed out, so a handleWorld_ of 0 after the loop means that the table is
    // full.
    for (uint32_t entry = 1; entry < kMaxLiveWorlds; ++entry) {
      if (!gHandleWorlds[entry].slots) {
        // The address of the vector itself is stored, not of its elements, so the entry stays
        // right when handleSlots_ grows.
        gHandleWorlds[entry].slots = &handleSlots_;
        handleWorld_ = entry;
        break;
      }
    }
  }
  assert(handleWorld_ != 0 && "too many worlds alive at once");
  previousCurrent_ = gCurrent;
  // A level's worth of room from the start, so that no frame of it grows these.
  constexpr size_t kTypicalPerFrame = 1024;
  startQueue_.reserve(kTypicalPerFrame);
  startsDue_.reserve(kTypicalPerFrame);
  destroyQueue_.reserve(kTypicalPerFrame);
  destroyBatch_.reserve(kTypicalPerFrame);
  movedObjects_.reserve(4 * kTypicalPerFrame);
  delayedDestroys_.reserve(kTypicalPerFrame);
  gCurrent = this;
}

// The order matters. Forgetting the persistent roots first makes clearScene() take those objects
// too. Systems are still there to hear sceneUnloading, and states_ goes after the objects, whose
// last hooks may use it. The handle entry is released last, because destroyNow() resolves handles.
World::~World() {
  persistentRoots_.clear();
  clearScene();
  routines_.clear();
  systems_.clear();
  states_.clear();
  {
    const std::lock_guard lock(handleWorldsMutex());
    gHandleWorlds[handleWorld_].slots = nullptr;
  }
  if (gCurrent == this) gCurrent = previousCurrent_;
}

GameObject* World::createUnconstructed(std::string name, GameObject* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, nextObjectId++, std::move(name)));
  GameObject* o = owned.get();
  uint32_t slot;
  if (!freeHandleSlots_.empty()) {
    slot = freeHandleSlots_.back();
    freeHandleSlots_.pop_back();
  } else {
    slot = uint32_t(handleSlots_.size());
    assert(slot < (1u << ObjectHandle::kIndexBits) && "too many objects in one world");
    handleSlots_.emplace_back();
  }
  // The generation counter belongs to the table entry, not to the slot or the world, so a reused
  // slot gets a new number, even in a later world that takes the same entry. With n generation
  // bits, the number after 2^n - 1 wraps to 0 and is moved on to 1, so 0 is never given out.
  uint32_t& last = gHandleWorlds[handleWorld_].lastGeneration;
  last = (last + 1) & ((1u << ObjectHandle::kGenerationBits) - 1);
  if (last == 0) last = 1;
  handleSlots_[slot] = {o, last};
  o->handle_ = ObjectHandle::make(handleWorld_, slot, last);
  o->denseIndex_ = objects_.size();
  objects_.push_back(std::move(owned));
  o->parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(o);
  ++structureVersion_;
  return o;
}

// Marks the whole subtree as constructed before refreshing its active state, so nothing that the
// refresh sets off meets a half-constructed subtree.
void World::finishConstruction(GameObject* root) {
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->constructed_ = true;
    for (auto* child : o->children_) stack.push_back(child);
  }
  root->refreshActiveInHierarchy(true);
}

void World::discardUnconstructed(GameObject* root) {
  assert(!root->constructed_ && "only a subtree that never ran hooks can be discarded");
  destroyNow(root);
  compactSchedules();
}

GameObject* World::createObject(std::string name, GameObject* parent) {
  GameObject* o = createUnconstructed(std::move(name), parent);
  finishConstruction(o);
  return o;
}

void World::registerComponent(Component* c) {
  // Components are numbered and scheduled in the order they register, which is the order their
  // update hooks run in.
  c->order_ = nextComponentOrder_++;
  if (c->hooks_ & kHookUpdate) updaters_.push_back(c);
  if (c->hooks_ & kHookFixedUpdate) fixedUpdaters_.push_back(c);
}

void World::componentActivated(Component* c) {
  if (c->destroyed_) return;
  ++structureVersion_;
  if (!c->created_) {
    c->created_ = true;
    c->onCreated();
    // onCreated() may have destroyed the component or switched its object off; then onEnable()
    // must not follow. If it was only switched off, the next activation skips onCreated() and goes
    // on from here.
    if (c->destroyed_ || !c->owner_->activeInHierarchy()) return;
  }
  if (c->enabled_ && !c->enabledCalled_) {
    // Pairs the hooks: componentDeactivated() calls onDisable() only while this is set, and clears
    // it. The find below keeps a component that is disabled and enabled again before its start
    // from being listed twice in startQueue_.
    c->enabledCalled_ = true;
    c->onEnable();
    if (!c->started_ && (c->hooks_ & kHookStart) &&
        std::find(startQueue_.begin(), startQueue_.end(), c) == startQueue_.end()) {
      startQueue_.push_back(c);
    }
  }
}

void World::componentDeactivated(Component* c) {
  ++structureVersion_;
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->onDisable();
  }
}

void World::objectDeactivated(GameObject* o) {
  for (auto& c : o->components_) routines_.cancelOwnedBy(c.get(), true, false);
}

// Null and objects already marked are ignored. A delayed request keeps a handle, since the object
// may be gone when it falls due, and does not mark the object, so an immediate destroy can still
// come first. Asked for at time 10.5 with a delay of 2, it is due in the first frame whose time
// reaches 12.5.
void World::destroy(GameObject* object, float delaySeconds) {
  if (!object || object->destroying_) return;
  if (delaySeconds > 0.0f) {
    delayedDestroys_.push_back({time_.time + double(delaySeconds), object->handle()});
    return;
  }
  object->destroying_ = true;
  destroyQueue_.push_back(object);
}

namespace {

// Depth first, active objects only; no std::function, so a lookup allocates nothing.
GameObject* findActiveNamed(GameObject& o, std::string_view name) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name() == name) return &o;
  for (auto* child : o.children()) {
    if (GameObject* found = findActiveNamed(*child, name)) return found;
  }
  return nullptr;
}

void visitSubtree(GameObject& o, const std::function<void(GameObject&)>& fn, bool includeInactive) {
  if (!includeInactive && !o.activeInHierarchy()) return;
  fn(o);
  for (auto* child : o.children()) visitSubtree(*child, fn, includeInactive);
}

}  // namespace

GameObject* World::find(std::string_view nameOrPath) const {
  // A path with '/' is looked up from the roots; a plain name anywhere, depth first.
  if (nameOrPath.find('/') != std::string_view::npos) {
    // "Arena/Gate/Door" splits into the root name "Arena" and the rest, "Gate/Door", for
    // findChild(). Roots may share a name, so a root without an active match does not end the
    // search.
    const size_t slash = nameOrPath.find('/');
    for (auto* root : roots_) {
      if (root->name() != nameOrPath.substr(0, slash)) continue;
      GameObject* o = root->findChild(nameOrPath.substr(slash + 1));
      if (o && o->activeInHierarchy()) return o;
    }
    return nullptr;
  }
  for (auto* root : roots_) {
    if (GameObject* found = findActiveNamed(*root, nameOrPath)) return found;
  }
  return nullptr;
}

void World::forEachObject(const std::function<void(GameObject&)>& fn, bool includeInactive) const {
  for (auto* root : roots_) visitSubtree(*root, fn, includeInactive);
}

GameObject* World::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  forEachObject(
      [&](GameObject& o) {
        // The visit cannot be stopped early; testing found first keeps the earliest match while
        // the rest of the tree is still walked.
        if (!found && o.tag() == tag) found = &o;
      },
      false);
  return found;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  forEachObject(
      [&](GameObject& o) {
        if (o.tag() == tag) out.push_back(&o);
      },
      false);
  return out;
}

void World::step(float frameSeconds) {
  crashPoint("frame");
  World* outer = gCurrent;
  gCurrent = this;
  // A long pause is cut to Time::kMaxFrame, which also limits how many physics steps the loop
  // below has to catch up on; a negative frame time counts as 0.
  const float dt = std::clamp(frameSeconds, 0.0f, Time::kMaxFrame);
  time_.deltaTime = dt;
  time_.time += dt;
  ++time_.frameCount;
  routines_.advance(time_.time, time_.frameCount);

  input_.beginFrame(dt);

  physicsAccumulator_ += dt;
  // Time left over is carried to the next frame: with a step of 0.02 and a frame of 0.05, two
  // steps run and 0.01 stays. The small tolerance lets a step run when rounding leaves the sum
  // just short of it.
  while (physicsAccumulator_ + 1e-9 >= time_.fixedDeltaTime) {
    physicsAccumulator_ -= time_.fixedDeltaTime;
    runFixedStep(time_.fixedDeltaTime);
  }

  runStarts();
  runUpdates();
  routines_.run(time_.time, time_.frameCount);
  for (auto& sys : systems_) sys->update(*this, dt);

  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (delayedDestroys_[i].time <= time_.time + 1e-6) {
      // The handle is copied before the erase overwrites its entry. The index stays put after an
      // erase, since the next entry has moved into this place.
      const ObjectHandle object = delayedDestroys_[i].object;
      delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
      if (GameObject* o = resolve(object)) destroy(o);
    } else {
      ++i;
    }
  }
  // Rendering comes after the flush and the switch, so systems draw neither objects destroyed this
  // frame nor a scene just replaced.
  flushDestroyed();
  compactSchedules();
  switchSceneIfDue();
  for (auto& sys : systems_) sys->render(*this);
  gCurrent = outer;
}

void World::runFixedStep(float dt) {
  // The count is taken before the loop: a component that a hook adds lands beyond it and waits for
  // the next step. Indexing is needed because such an addition may reallocate the list.
  const size_t count = fixedUpdaters_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = fixedUpdaters_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->onFixedUpdate();
  }
  for (auto& sys : systems_) sys->fixedStep(*this, dt);
}

void World::runStarts() {
  if (startQueue_.empty()) return;
  // Two lists that trade places keep their room: starts queued by an onStart wait in the other.
  startsDue_.swap(startQueue_);
  for (Component* c : startsDue_) {
    if (!c) continue;
    if (c->destroyed_) continue;
    if (!c->isActiveAndEnabled()) {
      continue;  // queued again when it is enabled
    }
    c->started_ = true;
    c->onStart();
  }
  startsDue_.clear();
}

void World::runUpdates() {
  const size_t count = updaters_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = updaters_[i];
    // A component with a start hook gets no update before that hook has run; one without it need
    // not wait. Null entries are those of destroyed objects.
    if (c && c->isActiveAndEnabled() && (c->started_ || !(c->hooks_ & kHookStart))) c->onUpdate();
  }
}

void World::flushDestroyed() {
  // onDestroyed() hooks may destroy more objects. Those land in destroyQueue_, not in the batch
  // being walked, and the loop goes on until no more come.
  while (!destroyQueue_.empty()) {
    destroyBatch_.swap(destroyQueue_);
    for (GameObject* o : destroyBatch_) destroyNow(o);
    destroyBatch_.clear();
  }
}

void World::destroyNow(GameObject* o) {
  if (resolve(o->handle()) != o) return;
  ++structureVersion_;
  // Children first, as they were created under it.
  while (!o->children_.empty()) {
    GameObject* child = o->children_.back();
    child->destroying_ = true;
    destroyNow(child);
  }
  uint32_t hooks = 0;
  for (auto& c : o->components_) {
    // onDisable() comes before onDestroyed(), and each is called only if its counterpart,
    // onEnable() or onCreated(), has run. That is why discarding an unconstructed subtree runs
    // neither.
    if (o->activeInHierarchy_) componentDeactivated(c.get());
    if (c->created_) c->onDestroyed();
    c->destroyed_ = true;
    routines_.cancelOwnedBy(c.get(), true, true);
    hooks |= c->hooks_;
  }
  auto& siblings = o->parent_ ? o->parent_->children_ : roots_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
  // movedObjects_ holds plain pointers, so the object must leave it before it is freed; the flag
  // spares the search for those not listed.
  if (o->queuedAsMoved_) std::erase(movedObjects_, o);
  schedulesDirty_ = true;
  // A component is on a schedule only for a hook it has: a scene's teardown walked every
  // schedule for every object.
  const auto unschedule = [o](std::vector<Component*>& list) {
    for (auto& c : list) {
      if (c && c->owner_ == o) c = nullptr;
    }
  };
  if (hooks & kHookUpdate) unschedule(updaters_);
  if (hooks & kHookFixedUpdate) unschedule(fixedUpdaters_);
  if (hooks & kHookStart) {
    unschedule(startQueue_);
    unschedule(startsDue_);
  }
  const uint32_t slot = o->handle_.index();
  handleSlots_[slot] = {};
  freeHandleSlots_.push_back(slot);
  // Keeps objects_ dense by moving the last object into the gap. Destroying B in [A, B, C, D]
  // gives [A, D, C], and D's denseIndex_ changes from 3 to 1. The pop frees the object, so nothing
  // may use it afterwards.
  const size_t place = o->denseIndex_;
  if (place != objects_.size() - 1) {
    std::swap(objects_[place], objects_.back());
    objects_[place]->denseIndex_ = place;
  }
  objects_.pop_back();
}

void World::compactSchedules() {
  if (!schedulesDirty_) return;
  // startsDue_ is left out because runStarts() empties it after each pass.
  for (auto* list : {&updaters_, &fixedUpdaters_, &startQueue_}) {
    list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
  }
  schedulesDirty_ = false;
}

bool World::refuseUnknownScene(const std::string& name) const {
  if (!sceneExists_ || sceneExists_(name)) return false;
  Log::error("scene: no scene named \"" + name + "\"; the current scene stays");
  return true;
}

// The latest request wins: this drops an async load under way, whose handle then never reports
// done, and loadSceneAsync() drops a pending plain load in turn.
void World::loadScene(const std::string& name) {
  if (refuseUnknownScene(name)) return;
  pendingScene_ = name;
  asyncLoad_.reset();
}

std::shared_ptr<const AsyncSceneLoad> World::loadSceneAsync(const std::string& name, int frames) {
  auto op = std::make_shared<AsyncSceneLoad>();
  op->name_ = name;
  if (refuseUnknownScene(name)) return op;  // never progresses
  op->framesTotal_ = std::max(frames, 1);
  op->framesLeft_ = op->framesTotal_;
  asyncLoad_ = op;
  pendingScene_.clear();
  return op;
}

void World::switchSceneIfDue() {
  if (asyncLoad_) {
    auto& op = *asyncLoad_;
    --op.framesLeft_;
    // With 6 frames the progress goes 0.15, 0.3, 0.45, 0.6, 0.75, and the sixth call sets it to 1
    // and loads the scene.
    op.progress_ = std::min(0.9f, 0.9f * float(op.framesTotal_ - op.framesLeft_) / float(op.framesTotal_));
    if (op.framesLeft_ > 0) return;
    op.progress_ = 1.0f;
    op.done_ = true;
    // The request is taken out of asyncLoad_ before loading, so a new one made by the scene's
    // hooks is kept for later frames; keep holds the old one alive meanwhile.
    auto keep = asyncLoad_;
    asyncLoad_.reset();
    loadSceneNow(keep->name_);
    return;
  }
  if (pendingScene_.empty()) return;
  const std::string name = std::move(pendingScene_);
  pendingScene_.clear();
  loadSceneNow(name);
}

// Needs a non-null object. The root's handle is what is stored, and survivesSceneLoads() looks up
// the root afresh, so an object later moved under another root shares that root's fate.
void World::dontDestroyOnLoad(GameObject* object) {
  GameObject* root = object;
  while (root->parent()) root = root->parent();
  if (!survivesSceneLoads(*root)) persistentRoots_.push_back(root->handle());
}

bool World::survivesSceneLoads(const GameObject& object) const {
  const GameObject* root = &object;
  while (root->parent()) root = root->parent();
  return std::find(persistentRoots_.begin(), persistentRoots_.end(), root->handle()) != persistentRoots_.end();
}

void World::clearScene() {
  for (auto& sys : systems_) sys->sceneUnloading(*this);
  std::erase_if(persistentRoots_, [](ObjectHandle root) { return !isAlive(root); });
  for (auto* root : std::vector<GameObject*>(roots_)) {
    if (!survivesSceneLoads(*root)) destroy(root);
  }
  flushDestroyed();
  delayedDestroys_.clear();
  compactSchedules();
}

std::string World::loadSceneNow(const std::string& name) {
  // Without a builder the current scene stays. A builder that fails, however, does so after
  // clearScene(), leaving just the persistent objects; refuseUnknownScene() catches unknown names
  // before it comes to that.
  if (!sceneBuilder_) return lastSceneError_ = "no scene builder set";
  clearScene();
  sceneName_ = name;
  lastSceneError_ = sceneBuilder_(*this, name);
  if (!lastSceneError_.empty()) Log::error(lastSceneError_);
  return lastSceneError_;
}

}  // namespace platform
