/*
 * Builds one draw list per frame from the world and hands it to the back end. The camera and
 * lighting are placed first, then come the enabled renderers with their poses and shadows, the
 * queued indirect draws, and whatever the world's other systems draw. Renderers register
 * themselves, while camera, light and follow components are searched for and cached. The list is
 * rebuilt at the start of each render, but the indirect queue is filled between renders and
 * emptied once copied. Without a back end given, a NullRenderer plans the frames.
 */
#include "platform/gfx/RenderSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/data/Content.h"
#include "platform/gfx/Camera.h"
#include "platform/gfx/CameraFollow.h"
#include "platform/gfx/CameraMath.h"
#include "platform/gfx/DirectionalLight.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/NullRenderer.h"
#include "platform/gfx/SkinnedMeshRenderer.h"

namespace platform {
namespace {
struct ClipSample {
  Clip clip;
  float phase;
};

// Maps a state's time to a phase in its clip. At normalized time 2.3 a looping state is at 0.3,
// while one that does not loop holds its end at 1. A clip name that is not known plays as Idle.
// `state` must be a valid index, which poseOf checks before calling.
ClipSample sampleOf(const AnimatorController& controller, int state, float normalizedTime) {
  const AnimatorStateInfo& info = controller.states()[size_t(state)];
  const Clip clip = clipFromName(info.clip).value_or(Clip::Idle);
  const float phase = info.loop ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0f, 1.0f);
  return {clip, phase};
}

// The animator's current state, cross-faded from the previous one while it blends; the idle
// clip on the world clock without an animator.
PoseBlend poseOf(const Animator* animator, float time) {
  PoseBlend pose;
  pose.toPhase = std::fmod(time / clipCycleSeconds(Clip::Idle), 1.0f);
  if (!animator) return pose;
  const AnimatorStateMachine& m = animator->state();
  const AnimatorController* controller = m.controller();
  if (!controller || m.currentState() < 0) return pose;
  const ClipSample to = sampleOf(*controller, m.currentState(), m.normalizedTime());
  // Both ends start as the current clip at full weight, so without a running blend there is
  // nothing to fade from. The previous state replaces the `from` end only while the weight is
  // below 1.
  pose = {to.clip, to.phase, to.clip, to.phase, 1.0f};
  if (m.previousState() >= 0 && m.blendWeight() < 1.0f) {
    const ClipSample from = sampleOf(*controller, m.previousState(), m.previousNormalizedTime());
    pose.from = from.clip;
    pose.fromPhase = from.phase;
    pose.weight = m.blendWeight();
  }
  return pose;
}

// Scene-wide components (camera, light, follow) are looked up again at most this often while
// a scene has none, so a scene without them does not search every frame.
constexpr uint64_t kSearchInterval = 30;
}  // namespace

// shadowMaterial_ is looked up in materials_, and members are initialised in the order they are
// declared, so materials_ has to be declared before it.
RenderSystem::RenderSystem(World& world, std::unique_ptr<RenderBackend> backend,
                           const std::filesystem::path& contentRoot)
    : materials_(MaterialLibrary::fromContent(contentRoot.empty() ? Content::currentRoot() : contentRoot)),
      backend_(backend ? std::move(backend) : std::make_unique<NullRenderer>()),
      shadowMesh_(MeshLibrary::shared().find("Disc")),
      shadowMaterial_(materials_.find("Shadow")) {
  list_.materials = &materials_;
  // Room for a level's busiest frame from the start: no frame grows the list.
  list_.meshes.reserve(2048);
  list_.skinned.reserve(512);
  list_.indirect.reserve(64);
  // A big squad's deaths each burst at once.
  list_.particles.reserve(4096);
  list_.texts.reserve(128);
  // Renderers enabled before the system existed register here.
  world.forEachObject(
      [this](GameObject& o) {
        for (const auto& c : o.components())
          if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->isActiveAndEnabled()) add(r);
      },
      false);
}

// Adding twice has no effect, so the constructor's sweep and a renderer's own onEnable may both
// register it, and remove() has just one entry to find.
void RenderSystem::add(Renderer* renderer) {
  if (std::find(renderers_.begin(), renderers_.end(), renderer) == renderers_.end()) renderers_.push_back(renderer);
}

void RenderSystem::remove(Renderer* renderer) {
  // Order is not kept: the planner sorts what it draws.
  auto it = std::find(renderers_.begin(), renderers_.end(), renderer);
  if (it == renderers_.end()) return;
  *it = renderers_.back();
  renderers_.pop_back();
}

// Queues the draw for the next render only; a caller that wants it each frame must ask each frame.
// The buffers are kept by address, so they must outlive that render or be withdrawn with
// forgetBuffer().
void RenderSystem::drawMeshInstancedIndirect(int mesh, int subMesh, int material, const Vec3& boundsCenter,
                                             const Vec3& boundsSize, const GpuBuffer& arguments,
                                             const GpuBuffer& positions) {
  queuedIndirect_.push_back({mesh, subMesh, material, boundsCenter, boundsSize, &positions, &arguments});
}

void RenderSystem::forgetBuffer(const GpuBuffer& buffer) {
  std::erase_if(queuedIndirect_,
                [&](const IndirectDraw& d) { return d.positions == &buffer || d.arguments == &buffer; });
}

void RenderSystem::sceneUnloading(World&) {
  queuedIndirect_.clear();
  camera_ = {};
  follow_ = {};
  light_ = {};
  // Lets the next scene be searched at once instead of waiting out an interval set by this one.
  nextSearchFrame_ = 0;
}

// Returns the cached component while it is active and enabled, and otherwise searches the world,
// unless the shared wait is still running. Null means there is none to use this frame.
template <class T>
T* RenderSystem::cached(World& world, Ref<T>& slot) {
  T* found = slot.get();
  if (found && found->isActiveAndEnabled()) return found;
  if (world.time().frameCount < nextSearchFrame_) return nullptr;
  found = world.findComponent<T>();
  slot = found;
  return found;
}

void RenderSystem::placeCamera(World& world) {
  // The follow step comes before the camera's view is read, so the frame is drawn from where the
  // camera has just moved to.
  if (CameraFollow* follow = cached(world, follow_)) follow->follow(world.time().deltaTime);
  // Starts from the defaults each frame, so settings of a camera or light that has gone do not
  // linger.
  list_.environment = Environment{};
  if (const Camera* camera = cached(world, camera_)) {
    list_.camera = camera->view(viewport_);
    camera->applyTo(list_.environment);
  } else {
    list_.camera = makeCameraView({0, 10, -10}, {0, 0, 5}, 60.0f, viewport_, 0.3f, 300.0f);
  }
  if (const DirectionalLight* light = cached(world, light_)) light->applyTo(list_.environment);
  // Tested after all three lookups, so that one miss does not hold back the others in the same
  // frame. If the light is missing at frame 100, the next search for any of them is at frame 130.
  const bool missing = !camera_.get() || !light_.get() || !follow_.get();
  if (missing && world.time().frameCount >= nextSearchFrame_)
    nextSearchFrame_ = world.time().frameCount + kSearchInterval;
}

void RenderSystem::collectRenderers(float time) {
  for (const Renderer* r : renderers_) {
    const int material = r->materialId(materials_);
    if (material < 0) continue;
    const Mat4& model = r->gameObject().localToWorld();
    if (!r->isSkinned()) {
      // The cast is unchecked and relies on isSkinned() telling the two renderer types apart.
      const int id = static_cast<const MeshRenderer*>(r)->meshId();
      if (id >= 0) list_.meshes.push_back({id, material, model, r->color});
    } else {
      const auto* skinned = static_cast<const SkinnedMeshRenderer*>(r);
      const int id = skinned->meshId();
      if (id < 0) continue;
      PoseBlend pose;
      pose.bindPose = true;
      if (!skinned->bindPose) pose = poseOf(skinned->animator(), time);
      list_.skinned.push_back({id, material, model, r->color, pose});
      addShadow(model);
    }
  }
}

// A soft dark disc under each figure grounds it on the road.
void RenderSystem::addShadow(const Mat4& model) {
  if (shadowMesh_ < 0 || shadowMaterial_ < 0) return;
  // The first column's length is the figure's scale along x. The disc mesh has radius 0.5, so a
  // figure at scale 2 gets size 1.1 and a shadow of radius 0.55.
  const float size = glm::length(Vec3(model[0])) * 0.55f;
  const Vec3 feet = Vec3(model[3]);
  // Built from the position alone, so the disc stays level however the figure is turned. The small
  // lift keeps it from lying in the same plane as ground at the feet, where the two would flicker.
  const Mat4 disc = glm::scale(glm::translate(Mat4(1.0f), feet + Vec3(0, 0.015f, 0)), Vec3(size, 1.0f, size));
  list_.meshes.push_back({shadowMesh_, shadowMaterial_, disc, Vec4(1.0f)});
}

void RenderSystem::render(World& world) {
  list_.clear();
  placeCamera(world);
  collectRenderers(float(world.time().time));
  list_.indirect.insert(list_.indirect.end(), queuedIndirect_.begin(), queuedIndirect_.end());
  queuedIndirect_.clear();
  list_.ui.begin(glm::vec2(viewport_));
  // These run after the camera, environment and renderers are in the list, so a source can rely on
  // this frame's view when it adds its own draws.
  for (const auto& system : world.systems())
    if (auto* source = dynamic_cast<DrawSource*>(system.get())) source->draw(world, list_);
  backend_->render(list_);
}

std::optional<Vec2> RenderSystem::worldToScreen(Vec3 world) const {
  // Uses the camera of the last rendered frame, so a camera moved since then counts only after the
  // next render.
  return platform::worldToScreen(list_.camera, world);
}

}  // namespace platform
