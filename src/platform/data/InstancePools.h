#pragma once
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Values.h"

namespace platform {

// Copies of templates kept for reuse. What a scene spawns over and over (bullets) is pooled when
// the scene is built (a PrewarmPool says how many); taking one then shows a spare instead of
// building a copy, and retiring it hides it for the next take. Where nothing was pooled, taking
// is instantiate and retiring is World::destroy, as if the pools were not there.
class InstancePools final : public WorldSystem {
 public:
  // count more copies of ref, made now and kept inactive.
  void fill(World& world, const TemplateRef& ref, int count);
  // A spare copy placed and shown, or a new one when none is spare.
  GameObject* take(const TemplateRef& ref, const Vec3& position, const Quat& rotation);
  // A pooled copy hides when the delay has passed (at the latest time asked for first); any other
  // object is destroyed then.
  void retire(GameObject& instance, float delaySeconds);
  // True once the copy's retirement is due (or the object's destruction has begun).
  bool retiring(const GameObject& instance) const;
  size_t spareCount(const TemplateRef& ref) const;

  void update(World& world, float dt) override;
  void sceneUnloading(World&) override;

 private:
  static constexpr double kNever = std::numeric_limits<double>::infinity();
  struct Member {
    Ref<GameObject> object;
    ObjectHandle handle;
    bool out = false;
    double retireAt = kNever;
  };
  // The copies of one template, in the order they were made.
  struct Pool {
    std::string templateName;
    std::vector<size_t> members;
  };
  Member* memberOf(const GameObject& instance);
  const Member* memberOf(const GameObject& instance) const;
  Pool* poolOf(const std::string& templateName);
  const Pool* poolOf(const std::string& templateName) const;

  std::vector<Member> members_;
  std::vector<Pool> pools_;            // a scene pools a few templates at most
  std::vector<int32_t> memberBySlot_;  // by the copy's handle slot; -1 where none
};

// Shorthands on the current world; without an InstancePools system they instantiate and destroy.
GameObject* takeFromPool(const TemplateRef& ref, const Vec3& position, const Quat& rotation);
void retire(GameObject& instance, float delaySeconds = 0.0f);
bool isRetiring(const GameObject& instance);

}  // namespace platform
