#include "platform/gfx/RenderSystem.h"

#include <algorithm>

#include "platform/gfx/Camera.h"
#include "platform/gfx/CameraFollow.h"
#include "platform/gfx/CameraMath.h"
#include "platform/gfx/DirectionalLight.h"
#include "platform/gfx/Animator.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/ParticleEffect.h"
#include "platform/gfx/ParticleLook.h"
#include "platform/ui/Text3D.h"
#include "platform/ui/UiSystem.h"

namespace platform {
namespace {
struct ClipSample {
  Clip clip;
  float phase;
};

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

RenderSystem::RenderSystem(World& world, std::unique_ptr<RenderBackend> backend)
    : backend_(std::move(backend)),
      font_(FontAtlas::shared()),
      painter_(font_),
      shadowMesh_(MeshLibrary::shared().find("Disc")),
      shadowMaterial_(MaterialLibrary::shared().find("Shadow")) {
  // Renderers enabled before the system existed register here.
  world.forEachObject(
      [this](GameObject& o) {
        for (const auto& c : o.components())
          if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->isActiveAndEnabled()) add(r);
      },
      false);
}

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
  nextSearchFrame_ = 0;
}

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
  if (CameraFollow* follow = cached(world, follow_)) follow->follow(world.time().deltaTime);
  list_.environment = Environment{};
  if (const Camera* camera = cached(world, camera_)) {
    list_.camera = camera->view(viewport_);
    camera->applyTo(list_.environment);
  } else {
    list_.camera = makeCameraView({0, 10, -10}, {0, 0, 5}, 60.0f, viewport_, 0.3f, 300.0f);
  }
  if (const DirectionalLight* light = cached(world, light_)) light->applyTo(list_.environment);
  const bool missing = !camera_.get() || !light_.get() || !follow_.get();
  if (missing && world.time().frameCount >= nextSearchFrame_) nextSearchFrame_ = world.time().frameCount + kSearchInterval;
}

void RenderSystem::collectRenderers(float time) {
  for (const Renderer* r : renderers_) {
    const int material = r->materialId();
    if (material < 0) continue;
    const Mat4& model = r->gameObject().localToWorld();
    if (const auto* mesh = dynamic_cast<const MeshRenderer*>(r)) {
      const int id = mesh->meshId();
      if (id >= 0) list_.meshes.push_back({id, material, model, r->color});
    } else if (const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(r)) {
      const int id = skinned->meshId();
      if (id < 0) continue;
      list_.skinned.push_back({id, material, model, r->color, poseOf(skinned->animator(), time)});
      addShadow(model);
    }
  }
}

// A soft dark disc under each figure grounds it on the road.
void RenderSystem::addShadow(const Mat4& model) {
  if (shadowMesh_ < 0 || shadowMaterial_ < 0) return;
  const float size = glm::length(Vec3(model[0])) * 0.55f;
  const Vec3 feet = Vec3(model[3]);
  const Mat4 disc = glm::scale(glm::translate(Mat4(1.0f), feet + Vec3(0, 0.015f, 0)), Vec3(size, 1.0f, size));
  list_.meshes.push_back({shadowMesh_, shadowMaterial_, disc, Vec4(1.0f)});
}

void RenderSystem::collectParticles(World& world) {
  const ParticleSystem* particles = world.system<ParticleSystem>();
  if (!particles) return;
  for (const ParticleEffect* effect : particles->effects()) {
    if (!effect->isActiveAndEnabled()) continue;
    const ParticleLook* look = effect->gameObject().getComponent<ParticleLook>();
    const SpriteShape shape = look ? look->shape : SpriteShape::Disc;
    const float spin = look ? look->spin : 0.0f;
    float seed = 0.0f;
    for (const Particle& p : effect->particles()) {
      // Each particle starts at its own angle so a burst of squares does not turn in step.
      list_.particles.push_back({p.position, p.size, p.color, seed + p.age * spin, shape});
      seed += 2.399f;
    }
  }
}

TextAlign columnOf(TextAlignment a) {
  const int column = alignmentColumn(a);
  return column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
}

// Labels do not register themselves, so the active tree is walked for them; an exact type
// check keeps the walk cheap.
void RenderSystem::findTexts(const GameObject& object) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (&typeid(*c) == &typeid(Text3D)) texts_.push_back(static_cast<const Text3D*>(c.get()));
  for (const GameObject* child : object.children()) findTexts(*child);
}

void RenderSystem::collectTexts(World& world) {
  texts_.clear();
  for (const GameObject* root : world.roots()) findTexts(*root);
  const float emPerLine = 1.0f / font_.lineHeight(1.0f);
  const glm::mat4& view = list_.camera.view;
  // Billboards take the camera's axes: right, up, and forward away from the viewer.
  const Mat4 facing{Vec4(view[0][0], view[1][0], view[2][0], 0), Vec4(view[0][1], view[1][1], view[2][1], 0),
                    Vec4(view[0][2], view[1][2], view[2][2], 0), Vec4(0, 0, 0, 1)};
  for (const Text3D* t : texts_) {
    if (!t->isActiveAndEnabled() || t->text.empty()) continue;
    const GameObject& o = t->gameObject();
    Mat4 model = o.localToWorld();
    if (t->billboard) model = glm::translate(Mat4(1.0f), o.position()) * facing * glm::scale(Mat4(1.0f), o.lossyScale());
    list_.texts.push_back({t->text, model, t->lineHeight() * emPerLine, t->color, t->outlineColor, columnOf(t->alignment),
                           t->backgroundColor});
  }
}

void RenderSystem::collectUi(World& world) {
  list_.ui.begin(glm::vec2(viewport_));
  const UiSystem* ui = world.system<UiSystem>();
  if (!ui) return;
  ui->drawList(elements_);
  painter_.paint(elements_, list_.ui);
}

void RenderSystem::render(World& world) {
  list_.clear();
  placeCamera(world);
  collectRenderers(float(world.time().time));
  list_.indirect.insert(list_.indirect.end(), queuedIndirect_.begin(), queuedIndirect_.end());
  queuedIndirect_.clear();
  collectParticles(world);
  collectTexts(world);
  collectUi(world);
  backend_->render(list_);
}

std::optional<Vec2> RenderSystem::worldToScreen(Vec3 world) const { return platform::worldToScreen(list_.camera, world); }

}  // namespace platform
