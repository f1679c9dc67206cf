/*
 * Drives particle effects with fixed time steps and checks how many particles live, where they are
 * and what they look like. The fixture owns a world with a ParticleSystem; a test creates an
 * effect in it, sets its fields, calls play and then steps the world. Bursts are expected right
 * after play, before a step has run, while rate emission, movement and fading need steps. The free
 * tests at the end build their own worlds to compare seeds and to load faulty settings from a
 * scene file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Random.h"
#include "platform/fx/ParticleEffect.h"
#include "platform/fx/ParticleSystem.h"
#include "support/Harness.h"

namespace platform {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ParticlesTest : public ::testing::Test {
 protected:
  ParticlesTest() {
    // Adds the system only if the world has none yet, so that effects are not updated by two of
    // them.
    if (!h.world.system<ParticleSystem>()) h.world.addSystem<ParticleSystem>();
  }

  // The object belongs to the world, so the reference is good only while the fixture's Harness and
  // that object live.
  ParticleEffect& effect(const Vec3& position = Vec3(0.0f)) {
    GameObject* o = h.world.createObject("Effect");
    o->setPosition(position);
    return *o->addComponent<ParticleEffect>();
  }

  // Adding 0.5 rounds to the nearest frame: half a second gives int(30.5) = 30 steps. Plain
  // truncation could lose a frame when the division lands just below a whole number.
  void seconds(float s) { h.step(int(s / kFrame + 0.5f), kFrame); }

  testing::Harness h;
};

TEST_F(ParticlesTest, EmitsAtItsRateOverTheDurationThenStops) {
  ParticleEffect& fx = effect();
  fx.duration = 1.0f;
  fx.emissionRate = 10.0f;
  fx.startLifetime = {3.0f, 3.0f};
  fx.play();

  seconds(0.5f);
  EXPECT_EQ(fx.particles().size(), 5u);
  seconds(0.5f);
  EXPECT_EQ(fx.particles().size(), 10u);
  EXPECT_FALSE(fx.isEmitting());
  // Emission has ended, but the effect counts as playing for as long as particles are alive.
  EXPECT_TRUE(fx.isPlaying());

  seconds(1.0f);
  EXPECT_EQ(fx.particles().size(), 10u);
  seconds(2.1f);  // the last particle, born at 1 s, has outlived its 3 s
  EXPECT_TRUE(fx.particles().empty());
  EXPECT_FALSE(fx.isPlaying());
}

TEST_F(ParticlesTest, LoopingRepeatsItsBurstUntilStopped) {
  ParticleEffect& fx = effect();
  fx.duration = 0.5f;
  fx.looping = true;
  fx.emissionRate = 0.0f;
  fx.burstCount = 4;
  fx.startLifetime = {10.0f, 10.0f};
  fx.play();
  EXPECT_EQ(fx.particles().size(), 4u);

  seconds(1.0f);
  // Four at play, then four more as each 0.5 s round begins: 4 + 4 + 4 = 12. The 10 s lifetime
  // keeps them all alive, so the count shows the bursts alone.
  EXPECT_EQ(fx.particles().size(), 12u);
  fx.stop();
  seconds(1.0f);
  EXPECT_EQ(fx.particles().size(), 12u);
  EXPECT_TRUE(fx.isPlaying());
  // A plain stop only ends emission and lets live particles run out. With true the effect ends at
  // once.
  fx.stop(true);
  EXPECT_FALSE(fx.isPlaying());
}

TEST_F(ParticlesTest, DeactivationClearsAndPlayOnAwakeRestartsOnActivation) {
  ParticleEffect& fx = effect();
  fx.burstCount = 3;
  fx.startLifetime = {10.0f, 10.0f};
  fx.play();
  h.step(1);
  fx.gameObject().setActive(false);
  EXPECT_FALSE(fx.isPlaying());

  fx.gameObject().setActive(true);
  EXPECT_FALSE(fx.isPlaying());
  fx.playOnAwake = true;
  fx.gameObject().setActive(false);
  fx.gameObject().setActive(true);
  // The burst is there without a step, so activation itself started the effect.
  EXPECT_EQ(fx.particles().size(), 3u);
}

TEST_F(ParticlesTest, FixedCapacityDropsOverflowAndNeverReallocates) {
  ParticleEffect& fx = effect();
  fx.maxParticles = 8;
  fx.burstCount = 20;
  fx.duration = 0.25f;
  fx.looping = true;
  // Lifetimes of 0.3 to 0.6 s against a burst every 0.25 s make particles die and be replaced
  // throughout the 120 frames, which puts the reuse of storage to the test.
  fx.startLifetime = {0.3f, 0.6f};
  fx.play();
  const Particle* storage = fx.particles().data();
  EXPECT_EQ(fx.particles().size(), 8u);
  for (int i = 0; i < 120; ++i) {
    h.step(1, kFrame);
    ASSERT_LE(fx.particles().size(), 8u);
    // An empty range need not report the same data pointer, so the address is compared only when
    // there are particles.
    if (!fx.particles().empty()) {
      ASSERT_EQ(fx.particles().data(), storage);
    }
  }
}

TEST_F(ParticlesTest, ParticlesLiveInWorldSpaceFallAndFadeOverTheirLife) {
  ParticleEffect& fx = effect({0.0f, 5.0f, 0.0f});
  fx.shape = ParticleShape::Box;
  // A box without size and a speed of zero put the particle exactly at the emitter, so whatever
  // movement follows comes from gravity.
  fx.boxSize = Vec3(0.0f);
  fx.startSpeed = {0.0f, 0.0f};
  fx.startLifetime = {1.0f, 1.0f};
  fx.gravity = {0.0f, -10.0f, 0.0f};
  fx.startColor = {1.0f, 0.0f, 0.0f, 1.0f};
  fx.endColor = {0.0f, 0.0f, 1.0f, 0.0f};
  fx.emissionRate = 0.0f;
  fx.burstCount = 1;
  fx.play();
  fx.gameObject().setPosition({3.0f, 5.0f, 0.0f});  // the emitter moves on; its particle stays

  seconds(0.5f);
  ASSERT_EQ(fx.particles().size(), 1u);
  const Particle& p = fx.particles()[0];
  EXPECT_FLOAT_EQ(p.position.x, 0.0f);
  // The exact fall is 0.5 * 10 * 0.25 = 1.25. The factor 0.9 leaves room for stepping by frames,
  // so y must be below 3.875.
  EXPECT_LT(p.position.y, 5.0f - 0.5f * 10.0f * 0.25f * 0.9f);  // about half of g t^2
  EXPECT_NEAR(p.velocity.y, -5.0f, 1e-3f);
  // Half of the 1 s life has passed, so red and blue meet at 0.5. The tolerance of 0.02 is a
  // little more than one frame of fading, 1/60.
  EXPECT_NEAR(p.color.r, 0.5f, 0.02f);
  EXPECT_NEAR(p.color.b, 0.5f, 0.02f);
}

struct ShapeCase {
  ParticleShape shape;
  const char* name;
};

TEST_F(ParticlesTest, EveryShapeEmitsInsideItsVolumeWithinTheSpeedRange) {
  const ShapeCase shapes[] = {
      {ParticleShape::Sphere, "sphere"}, {ParticleShape::Cone, "cone"}, {ParticleShape::Box, "box"}};
  const Vec3 origin{2.0f, 1.0f, -3.0f};
  for (const ShapeCase& c : shapes) {
    SCOPED_TRACE(c.name);
    ParticleEffect& fx = effect(origin);
    fx.shape = c.shape;
    fx.radius = 0.5f;
    fx.coneAngle = 30.0f;
    fx.boxSize = {1.0f, 2.0f, 1.0f};
    fx.startSpeed = {2.0f, 4.0f};
    fx.maxParticles = 200;
    fx.burstCount = 200;
    fx.play();
    for (const Particle& p : fx.particles()) {
      const Vec3 local = p.position - origin;
      const float speed = glm::length(p.velocity);
      ASSERT_GE(speed, 2.0f - 1e-4f);
      ASSERT_LE(speed, 4.0f + 1e-4f);
      // The limits are half the box size: 1 in y and 0.5 in x. A box emits straight up, so the y
      // velocity equals the whole speed.
      if (c.shape == ParticleShape::Box) {
        ASSERT_LE(std::abs(local.y), 1.0f + 1e-5f);
        ASSERT_LE(std::abs(local.x), 0.5f + 1e-5f);
        ASSERT_FLOAT_EQ(p.velocity.y, speed);
      } else {
        ASSERT_LE(glm::length(local), 0.5f + 1e-5f);
      }
      if (c.shape == ParticleShape::Cone) {
        // The y share of the speed is the cosine of the angle to straight up. Within 30 degrees it
        // is at least about 0.866.
        ASSERT_GE(p.velocity.y / speed, std::cos(glm::radians(30.0f)) - 1e-5f);
      }
    }
  }
}

// Each call runs a world of its own from the given seed. The positions are copied out because that
// world ends with the function.
std::vector<Vec3> burstPositions(uint64_t seed) {
  testing::Harness h(seed);
  h.world.addSystem<ParticleSystem>();
  auto* fx = h.world.createObject("Effect")->addComponent<ParticleEffect>();
  fx->burstCount = 20;
  fx->play();
  h.step(3);
  std::vector<Vec3> out;
  for (const Particle& p : fx->particles()) out.push_back(p.position);
  return out;
}

TEST(Particles, SameSeedReplaysTheSameEffect) {
  EXPECT_EQ(burstPositions(5), burstPositions(5));
  EXPECT_NE(burstPositions(5), burstPositions(6));
}

// The fields are a piece of JSON pasted into the component of the scene, and the second text must
// occur in the error.
struct BadEffect {
  const char* fields;
  const char* mentions;
};

TEST(Particles, SceneChecksRejectBadSettings) {
  const BadEffect cases[] = {
      {R"("duration": -1)", "ParticleEffect: duration: must not be negative"},
      {R"("looping": true, "duration": 0)", "duration: a looping effect needs a positive duration"},
      {R"("startLifetime": [2, 1])", "startLifetime: min must not exceed max"},
      {R"("maxParticles": -3)", "maxParticles"},
      {R"("shape": "Torus")", "expected one of: Sphere, Cone, Box"},
  };
  const std::filesystem::path file = testing::Harness::tempPath("crowdrun_particles_scene.json");
  for (const BadEffect& c : cases) {
    SCOPED_TRACE(c.fields);
    // The temporary stream truncates the file left by the previous case and closes it before
    // buildSceneFile reads it.
    std::ofstream(file) << R"({"objects": [{"name": "Confetti", "components": [{"type": "ParticleEffect", )" << c.fields
                        << "}]}]}";
    testing::Harness h;
    const std::string error = h.content.buildSceneFile(h.world, file);
    EXPECT_NE(error.find("Confetti"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace platform
