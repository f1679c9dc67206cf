#pragma once
#include <span>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/gfx/DrawList.h"
#include "platform/math/Math.h"

namespace platform {

enum class ParticleShape {
  Sphere,  // from inside a ball of `radius`, flying outwards
  Cone,    // from a disc of `radius`, flying up the local +y axis within `coneAngle` degrees
  Box,     // from inside a box of `boxSize`, flying up the local +y axis
};

struct Particle {
  Vec3 position{0.0f};  // world space: emitted particles do not follow the emitter
  Vec3 velocity{0.0f};
  Vec4 color{1.0f};
  float size = 1.0f;
  float age = 0.0f;
  float lifetime = 1.0f;
};

// A CPU particle emitter. State only: the renderer draws the live particles. Particles sit in
// an array sized once to maxParticles; when it is full new particles are dropped. Every random
// draw goes through platform::Random, so a seed replays an effect exactly.
class ParticleEffect final : public Component {
 public:
  float duration = 1.0f;  // seconds of one emission cycle
  bool looping = false;
  bool playOnAwake = false;    // plays each time the effect becomes active
  float emissionRate = 10.0f;  // particles per second while emitting
  int burstCount = 0;          // particles at the start of every cycle
  int maxParticles = 100;
  Vec2 startSpeed{1.0f, 1.0f};     // [min, max]
  Vec2 startSize{0.1f, 0.1f};      // [min, max]
  Vec2 startLifetime{1.0f, 1.0f};  // [min, max] seconds
  Vec4 startColor{1.0f};
  Vec4 endColor{1.0f};  // colour at the end of a particle's life
  Vec3 gravity{0.0f};   // world units per second squared
  ParticleShape shape = ParticleShape::Sphere;
  float radius = 0.5f;
  float coneAngle = 25.0f;
  Vec3 boxSize{1.0f};

  // Starts a new emission cycle with its burst; particles already alive live on.
  void play();
  // Stops emitting; live particles finish their lives unless `clear`.
  void stop(bool clear = false);
  // Emitting, or particles still alive.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  bool isEmitting() const { return emitting_; }
  std::span<const Particle> particles() const { return particles_; }

  // Ages, moves and removes particles, then emits for this frame.
  void advance(float dt);

  // Sizes the array for maxParticles (loading the field does it too).
  void reserveParticles();

  void onEnable() override;
  // An inactive effect keeps nothing: it would otherwise reappear mid-flight when reused.
  void onDisable() override;

 private:
  void simulate(float dt);
  void emitFor(float dt);
  void emit(int count);
  void sampleShape(Vec3& position, Vec3& direction) const;

  std::vector<Particle> particles_;
  float cycleTime_ = 0.0f;
  int emittedInCycle_ = 0;
  bool emitting_ = false;
};

}  // namespace platform
