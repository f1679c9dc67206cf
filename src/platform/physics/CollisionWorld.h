#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class btCollisionWorld;
class btCollisionObject;

namespace platform {

enum class ShapeType : std::uint8_t { Box, Sphere, Capsule };

// Local geometry of a collider, before its pose is applied.
struct ColliderShape {
  ShapeType type = ShapeType::Box;
  glm::vec3 center{0.0f};
  glm::vec3 halfExtents{0.5f};  // box
  float radius = 0.5f;          // sphere and capsule
  float height = 2.0f;          // capsule, end to end along local Y (caps included)

  bool operator==(const ColliderShape&) const = default;
};

struct ColliderDef {
  ColliderShape shape;
  bool isTrigger = false;
  bool enabled = true;
  int layer = 0;         // 0..31
  bool hasBody = false;  // kinematic body marker: pairs are tracked only when one side has it
  void* userData = nullptr;
};

// World placement of a collider's owner. Extents scale by |scale|; a sphere takes the largest
// axis, a capsule's radius the larger of x and z and its height y.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

// Stays stale after destroy: the slot's serial moves on when it is reused.
struct ColliderId {
  static constexpr std::uint32_t kNoIndex = 0xffffffffu;
  std::uint32_t index = kNoIndex;
  std::uint32_t serial = 0;  // creation order; 0 never names a collider

  bool valid() const { return serial != 0; }
  bool operator==(const ColliderId&) const = default;
};

enum class CollisionEventType : std::uint8_t {
  ContactStay,   // solid-solid pair overlaps this step
  ContactEnd,    // solid-solid pair stopped overlapping, or a side went away
  TriggerEnter,  // trigger pair began this step (followed by its TriggerStay)
  TriggerStay,   // trigger pair overlaps this step
  TriggerExit,
};

struct CollisionEvent {
  CollisionEventType type;
  ColliderId a;  // the older collider of the pair
  ColliderId b;
  void* userA;  // nullptr for a side destroyed since the last step
  void* userB;
};

// Collision detection on Bullet's collision world, no dynamics. Bullet's broadphase supplies
// candidates; every overlap is confirmed by an exact primitive test. Overlap means the shapes
// touch or intersect.
class CollisionWorld {
 public:
  CollisionWorld();
  ~CollisionWorld();
  CollisionWorld(const CollisionWorld&) = delete;
  CollisionWorld& operator=(const CollisionWorld&) = delete;

  // Has Bullet allocate from BlockPool::shared() (the program's start calls it, through
  // installLibraryAllocators). Only before the first CollisionWorld: Bullet then stays on the
  // heap, as it does in an AddressSanitizer build. Returns usesBlockPool().
  static bool useBlockPool();
  static bool usesBlockPool();

  ColliderId create(const ColliderDef& def, const Pose& pose = {});
  // Pairs of a destroyed collider end at the next step with its user data cleared.
  void destroy(ColliderId id);
  bool contains(ColliderId id) const;

  void setPose(ColliderId id, const Pose& pose);
  void setShape(ColliderId id, const ColliderShape& shape);
  void setTrigger(ColliderId id, bool isTrigger);
  void setEnabled(ColliderId id, bool enabled);
  void setLayer(ColliderId id, int layer);
  void setHasBody(ColliderId id, bool hasBody);
  void setUserData(ColliderId id, void* userData);
  const ColliderDef& def(ColliderId id) const;

  // Layer pairs that never form contact or trigger pairs; all pairs collide by default.
  void setLayersCollide(int layerA, int layerB, bool collide);
  bool layersCollide(int layerA, int layerB) const;

  // Enabled colliders on the mask's layers that overlap the sphere, in creation order.
  // Replaces the contents of out and returns its size.
  std::size_t overlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                            std::vector<ColliderId>& out, bool includeTriggers = true);

  // Grows whenever a collider on one of the mask's layers is made, placed, reshaped, switched on
  // or off, made a trigger or not, moved between layers or destroyed: a caller that kept an
  // answer about those layers knows it still holds while this is unchanged.
  std::uint64_t changesOn(std::uint32_t layerMask) const;
  // The exact test overlapSphere makes for each collider it finds (false while disabled).
  bool touchesSphere(ColliderId id, const glm::vec3& center, float radius);

  // Brings pairs up to date with the poses set so far and refills events(): pairs in creation
  // order of their older, then their younger collider; a pair ending comes before one
  // beginning with the same two colliders.
  void step();
  const std::vector<CollisionEvent>& events() const;
  std::size_t pairCount() const;

  // Bullet's own world and objects, brought up to date with ours when asked for, for tests and
  // benchmarks that compare against its query path. Changes made through them are overwritten.
  btCollisionWorld& bulletWorld();
  btCollisionObject& bulletObject(ColliderId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
