/*
 * Simulates particles on the CPU and hands them to the draw list. An effect adds itself to the
 * world's ParticleSystem when enabled and leaves it when disabled; the system advances the listed
 * effects on update and turns their particles into draw entries on draw. Within an effect, play
 * starts a cycle, emitFor works out how many particles are due, and emit creates them in world
 * space. The particle array is reserved up front and emit stays within its capacity, so emission
 * itself does not allocate.
 */
#include "platform/fx/ParticleEffect.h"

#include <algorithm>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/data/Reflect.h"
#include "platform/fx/ParticleLook.h"
#include "platform/fx/ParticleSystem.h"

namespace platform {
namespace {

// Float sums of frame times fall just short of whole numbers; without the slack a 10/s effect
// could emit 9 particles in one second, or its cycle end a frame late.
constexpr float kEmissionSlack = 1e-3f;
constexpr float kTimeSlack = 1e-5f;
// Shared by reserveParticles and checkEffect; the latter's message spells the number out, so
// change both together.
constexpr int kMostParticles = 100000;

float draw(const Vec2& range) { return Random::range(range.x, range.y); }

// Picks a random heading around the local y axis: cosTheta 1 points straight up, 0 sideways, -1
// down. The max keeps rounding from putting a negative number under the square root.
Vec3 directionAround(float cosTheta) {
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = Random::range(0.0f, kTau);
  return Vec3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
}

}  // namespace

void ParticleEffect::reserveParticles() {
  // A loaded value reaches here before the check that refuses one out of range.
  if (maxParticles < 0 || maxParticles > kMostParticles) return;
  // Only ever grows the array; lowering maxParticles keeps the memory, which is why emit checks
  // the cap separately.
  if (particles_.capacity() < std::size_t(maxParticles)) particles_.reserve(std::size_t(maxParticles));
}

// Restarts the cycle from zero and sends the burst at once. Particles already alive stay, and take
// up room under the cap.
void ParticleEffect::play() {
  reserveParticles();
  emitting_ = true;
  cycleTime_ = 0.0f;
  emittedInCycle_ = 0;
  emit(burstCount);
}

// Without clear, living particles go on moving and fading until their lifetimes end, because
// advance simulates even when emission is off.
void ParticleEffect::stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

void ParticleEffect::advance(float dt) {
  // Old particles move before new ones are born, so a new particle is first drawn at age zero,
  // where it was emitted.
  simulate(dt);
  if (emitting_) emitFor(dt);
}

void ParticleEffect::simulate(float dt) {
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // Fills the gap with the last particle instead of shifting the rest. The index stays put, so
      // the particle moved in still gets its step this frame; array order is not kept.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    // Velocity is updated before position, so gravity already affects this step's movement.
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.color = glm::mix(startColor, endColor, p.age / p.lifetime);
    ++i;
  }
}

// Splits the frame at cycle ends, so a loop restarts at the right moment. With duration 1,
// cycleTime_ 0.9 and dt 0.25, the first slice is 0.1 and ends the cycle; the remaining 0.15 goes
// to the next one, after its burst.
void ParticleEffect::emitFor(float dt) {
  float remaining = dt;
  while (emitting_ && remaining > 0.0f) {
    const float slice = std::min(remaining, std::max(0.0f, duration - cycleTime_));
    cycleTime_ += slice;
    remaining -= slice;
    // Counts from the cycle's running total, not from the slice, so fractions are not lost: at 10
    // per second a 0.016 s frame is worth 0.16 particles, which would round down to none each
    // time. If the rate is lowered mid-cycle, due can be negative; emit then creates nothing and
    // the counter drops to the new total.
    const int due = int(std::floor(emissionRate * cycleTime_ + kEmissionSlack)) - emittedInCycle_;
    emit(due);
    // Particles refused for lack of room count as emitted, so a full effect builds up no backlog
    // to release later.
    emittedInCycle_ += due;
    if (duration - cycleTime_ > kTimeSlack) continue;
    // A zero-length cycle cannot loop: it would restart forever within one frame.
    if (!looping || duration <= 0.0f) {
      emitting_ = false;
      break;
    }
    cycleTime_ = 0.0f;
    emittedInCycle_ = 0;
    emit(burstCount);
  }
}

void ParticleEffect::emit(int count) {
  const Mat4& toWorld = gameObject().localToWorld();
  const Quat rotation = gameObject().rotation();
  // Takes the smaller of reserved capacity and maxParticles: staying within capacity keeps
  // push_back from reallocating, and the cap still holds after maxParticles was lowered.
  const std::size_t cap = std::min(particles_.capacity(), std::size_t(std::max(0, maxParticles)));
  const std::size_t room = cap > particles_.size() ? cap - particles_.size() : 0;
  count = std::min<int>(count, int(room));
  for (int i = 0; i < count; ++i) {
    Vec3 local, direction;
    sampleShape(local, direction);
    Particle p;
    // The position takes the object's full transform, but the direction only its rotation, so
    // scaling the object does not change particle speed. Both are in world space, so particles do
    // not follow the object once emitted.
    p.position = Vec3(toWorld * Vec4(local, 1.0f));
    p.velocity = rotation * direction * draw(startSpeed);
    p.size = draw(startSize);
    // checkEffect allows a minimum lifetime of 0; this floor keeps the age / lifetime division in
    // simulate valid.
    p.lifetime = std::max(draw(startLifetime), 1e-4f);
    p.color = startColor;
    particles_.push_back(p);
  }
}

void ParticleEffect::sampleShape(Vec3& position, Vec3& direction) const {
  switch (shape) {
    case ParticleShape::Sphere: {
      direction = directionAround(Random::range(-1.0f, 1.0f));
      // The cube root spreads particles evenly through the volume: half the radius encloses an
      // eighth of the sphere, and a draw of 0.125 gives exactly 0.5. Without it they would crowd
      // the centre.
      position = direction * radius * std::cbrt(Random::value());
      return;
    }
    case ParticleShape::Cone: {
      // The square root does the same for the flat base disc, where a draw of 0.25 gives half the
      // radius.
      const float r = radius * std::sqrt(Random::value()), angle = Random::range(0.0f, kTau);
      position = Vec3(r * std::cos(angle), 0.0f, r * std::sin(angle));
      // coneAngle is measured from the axis to the side, so 90 degrees covers the upper hemisphere
      // and 180 all directions. Drawing the cosine evenly spreads headings evenly over that cap.
      direction = directionAround(Random::range(std::cos(glm::radians(coneAngle)), 1.0f));
      return;
    }
    case ParticleShape::Box: {
      const Vec3 half = boxSize * 0.5f;
      position = Vec3(Random::range(-half.x, half.x), Random::range(-half.y, half.y), Random::range(-half.z, half.z));
      direction = Vec3(0.0f, 1.0f, 0.0f);
      return;
    }
  }
  // Reached only for a shape value outside the three cases: emits from the object's origin,
  // straight up.
  position = Vec3(0.0f);
  direction = Vec3(0.0f, 1.0f, 0.0f);
}

void ParticleEffect::onEnable() {
  if (ParticleSystem* system = world().system<ParticleSystem>()) system->effects_.push_back(this);
  if (playOnAwake) play();
}

void ParticleEffect::onDisable() {
  // The system holds raw pointers, so the effect must leave the list here. Clearing the particles
  // keeps their reserved memory for the next enable.
  if (ParticleSystem* system = world().system<ParticleSystem>()) std::erase(system->effects_, this);
  stop(true);
}

void ParticleSystem::update(World&, float dt) {
  for (ParticleEffect* effect : effects_) effect->advance(dt);
}

[[maybe_unused]] static const bool kShapesRegistered = registerEnum<ParticleShape>(
    {{"Sphere", ParticleShape::Sphere}, {"Cone", ParticleShape::Cone}, {"Box", ParticleShape::Box}});

namespace {

std::string checkRange(const char* name, const Vec2& range, float lowest) {
  if (range.x > range.y) return std::string(name) + ": min must not exceed max";
  // Testing the minimum is enough, since the line above ensures the maximum is no smaller.
  if (range.x < lowest) return std::string(name) + ": must not be below " + std::to_string(lowest);
  return "";
}

std::string checkEffect(const ParticleEffect& e) {
  if (e.duration < 0.0f) return "duration: must not be negative";
  if (e.looping && e.duration <= 0.0f) return "duration: a looping effect needs a positive duration";
  if (e.emissionRate < 0.0f) return "emissionRate: must not be negative";
  if (e.burstCount < 0) return "burstCount: must not be negative";
  if (e.maxParticles < 0 || e.maxParticles > kMostParticles) return "maxParticles: must be within 0..100000";
  // Relies on Sphere having the lowest value and Box the highest; a new shape needs this test, its
  // message and the name table extended.
  if (int(e.shape) < int(ParticleShape::Sphere) || int(e.shape) > int(ParticleShape::Box))
    return "shape: unknown shape (expected one of: Sphere, Cone, Box)";
  if (e.radius < 0.0f) return "radius: must not be negative";
  if (e.coneAngle < 0.0f || e.coneAngle > 180.0f) return "coneAngle: must be within 0..180 degrees";
  if (e.boxSize.x < 0.0f || e.boxSize.y < 0.0f || e.boxSize.z < 0.0f) return "boxSize: must not be negative";
  for (const std::string& error :
       {checkRange("startSpeed", e.startSpeed, -1e9f), checkRange("startSize", e.startSize, 0.0f),
        checkRange("startLifetime", e.startLifetime, 0.0f)})
    if (!error.empty()) return error;
  // Only the maximum must be positive, because emit lifts a drawn zero to its small floor.
  if (e.startLifetime.y <= 0.0f) return "startLifetime: particles need a positive lifetime";
  return "";
}

}  // namespace

PLATFORM_REGISTER_COMPONENT(ParticleEffect) {
  t.field("duration", &ParticleEffect::duration);
  t.field("looping", &ParticleEffect::looping);
  t.field("playOnAwake", &ParticleEffect::playOnAwake);
  t.field("emissionRate", &ParticleEffect::emissionRate);
  t.field("burstCount", &ParticleEffect::burstCount);
  // Loading the cap sizes the array at once: a pooled effect's first play then allocates nothing.
  t.property(
      "maxParticles", [](const ParticleEffect& e) { return e.maxParticles; },
      [](ParticleEffect& e, int cap) {
        e.maxParticles = cap;
        e.reserveParticles();
      });
  t.field("startSpeed", &ParticleEffect::startSpeed);
  t.field("startSize", &ParticleEffect::startSize);
  t.field("startLifetime", &ParticleEffect::startLifetime);
  t.field("startColor", &ParticleEffect::startColor);
  t.field("endColor", &ParticleEffect::endColor);
  t.field("gravity", &ParticleEffect::gravity);
  t.field("shape", &ParticleEffect::shape);
  t.field("radius", &ParticleEffect::radius);
  t.field("coneAngle", &ParticleEffect::coneAngle);
  t.field("boxSize", &ParticleEffect::boxSize);
  t.method("Play", &ParticleEffect::play);
  // The single argument is the clear flag: true also removes the living particles.
  t.method("Stop", &ParticleEffect::stop);
  t.method("IsPlaying", &ParticleEffect::isPlaying);
  t.check(checkEffect);
}

void ParticleSystem::draw(World&, DrawList& list) {
  for (const ParticleEffect* effect : effects_) {
    if (!effect->isActiveAndEnabled()) continue;
    // ParticleLook is optional; without one the particles are drawn as discs that do not spin.
    const ParticleLook* look = effect->gameObject().getComponent<ParticleLook>();
    const SpriteShape shape = look ? look->shape : SpriteShape::Disc;
    const float spin = look ? look->spin : 0.0f;
    float seed = 0.0f;
    for (const Particle& p : effect->particles()) {
      // Each particle starts at its own angle so a burst of squares does not turn in step.
      list.particles.push_back({p.position, p.size, p.color, seed + p.age * spin, shape});
      seed += 2.399f;
    }
  }
}

}  // namespace platform
