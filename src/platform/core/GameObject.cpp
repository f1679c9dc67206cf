/*
 * Implements the scene tree's nodes: activation, transforms, parenting and component attachment.
 * Setters change local values and mark the subtree dirty; getters work out world values on demand,
 * ancestors first, and cache them. Activation runs down the tree and reports each component to the
 * World, whose structureVersion_ is raised by changes to the tree, active flags or components.
 * Watched objects also enter the World's moved list.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include <cassert>

#include "platform/core/World.h"

namespace platform {

// Twelve world bits give 4096 entries; as a static table it starts with null slots, which resolve
// to no object.
HandleWorldEntry gHandleWorlds[kMaxLiveWorlds];

namespace {
// Shared by all objects, so each new stamp is larger than every earlier one.
uint64_t nextTransformVersion = 1;
}  // namespace

GameObject::GameObject(World& world, uint64_t id, std::string name) : world_(&world), id_(id), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
  assert(layer >= 0 && layer < 32 && "layer out of range");
  if (layer_ == layer) return;
  layer_ = layer;
  ++layerVersion_;
  queueAsMoved();
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  ++world_->structureVersion_;
  refreshActiveInHierarchy(true);
}

void GameObject::refreshActiveInHierarchy(bool notify) {
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  // An object still being filled by a loader stays inactive whatever its parent and own flag say.
  setActiveInHierarchy(parentActive && activeSelf_ && constructed_, notify);
}

void GameObject::setActiveInHierarchy(bool active, bool notify) {
  if (activeInHierarchy_ != active) {
    activeInHierarchy_ = active;
    if (notify) {
      // Parents first on activation; children first on deactivation.
      if (active) {
        for (auto& c : components_) world_->componentActivated(c.get());
      } else {
        // Children are forced to false without looking at activeSelf_, which keeps its value, so a
        // child switched off by itself stays off when the parent comes back.
        for (auto* child : children_) child->setActiveInHierarchy(false, notify);
        for (auto& c : components_) world_->componentDeactivated(c.get());
        world_->objectDeactivated(this);
        return;
      }
    }
  }
  // Runs after this object's flag is set, because each child reads it from its parent.
  for (auto* child : children_) child->refreshActiveInHierarchy(notify);
}

void GameObject::watchTransform(bool watch) {
  assert((watch || transformWatchers_ > 0) && "unbalanced transform watch");
  transformWatchers_ += watch ? 1 : -1;
}

void GameObject::queueAsMoved() {
  // The flag keeps an object in the list once, however often it moves before the list is read.
  if (transformWatchers_ && !queuedAsMoved_) {
    queuedAsMoved_ = true;
    world_->movedObjects_.push_back(this);
  }
}

// Below an object that is dirty already everything is dirty and every watched object queued:
// nothing there has been worked out since (working one out cleans its ancestors first, and the
// moved list's reader works out each object it takes). A squad moved and then each of its runners
// walks the runners' subtrees once, not twice.
void GameObject::markTransformDirty() {
  // Stamped even when the object is already dirty, so transformVersion reports every change.
  // Descendants need no stamp, as they take the maximum along their chain: a child at 5 under a
  // parent at 9 reports 9, and after its own move stamped 10 reports 10.
  transformVersion_ = ++nextTransformVersion;
  queueAsMoved();
  // All three flags must be set to stop here. Reading position() clears only worldDirty_, so a
  // descendant may hold a current matrix while the rotation and scale flags are still set.
  if (worldDirty_ && rotationDirty_ && scaleDirty_) return;
  worldDirty_ = rotationDirty_ = scaleDirty_ = true;
  for (auto* child : children_) child->markTransformDirty();
}

void GameObject::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markTransformDirty();
}

void GameObject::setLocalRotation(const Quat& q) {
  // Kept at unit length, so repeated small turns don't let rounding errors distort the matrix.
  localRotation_ = glm::normalize(q);
  markTransformDirty();
}

void GameObject::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markTransformDirty();
}

const Mat4& GameObject::localToWorld() const {
  if (worldDirty_) {
    // Applied right to left: scale, then rotation, then translation.
    const Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                       glm::scale(Mat4(1.0f), localScale_);
    // The recursion cleans every ancestor's matrix before this one.
    world_matrix_ = parent_ ? parent_->localToWorld() * local : local;
    worldDirty_ = false;
  }
  return world_matrix_;
}

// The counts only grow, so the largest along the chain changes with any change on it.
uint64_t GameObject::transformVersion() const {
  return parent_ ? std::max(transformVersion_, parent_->transformVersion()) : transformVersion_;
}

Vec3 GameObject::position() const { return Vec3(localToWorld()[3]); }

Quat GameObject::rotation() const {
  if (rotationDirty_) {
    worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
    rotationDirty_ = false;
  }
  return worldRotation_;
}

Vec3 GameObject::lossyScale() const {
  if (scaleDirty_) {
    // Scales multiply axis by axis, without regard to rotation: 3 under a parent of 2 gives 6.
    worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
    scaleDirty_ = false;
  }
  return worldScale_;
}

void GameObject::setPosition(const Vec3& p) {
  // Under an unrotated, unscaled parent at x = 10, a world x of 12 becomes a local x of 2.
  setLocalPosition(parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1.0f)) : p);
}

void GameObject::setRotation(const Quat& q) { setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }

void GameObject::setParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  assert(!(parent && (parent == this || parent->isChildOf(this))) && "parenting would make a cycle");
  // World values are taken while the old parent is still linked, since they derive from its chain.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  auto& oldSiblings = parent_ ? parent_->children_ : world_->roots_;
  oldSiblings.erase(std::remove(oldSiblings.begin(), oldSiblings.end(), this), oldSiblings.end());
  parent_ = parent;
  (parent_ ? parent_->children_ : world_->roots_).push_back(this);
  ++world_->structureVersion_;
  if (worldPositionStays) {
    localPosition_ = parent_ ? Vec3(parent_->worldToLocal() * Vec4(worldPos, 1.0f)) : worldPos;
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * worldRot : worldRot;
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    // The lower bound avoids dividing by a zero parent scale. A world scale of 6 under a parent of
    // 2 becomes 3.
    localScale_ = worldScale / glm::max(parentScale, Vec3(1e-6f));
  }
  // Needed even when the local values are kept, because the new parent changes the world ones.
  markTransformDirty();
  if (constructed_) refreshActiveInHierarchy(true);
}

int GameObject::siblingIndex() const {
  const auto& siblings = parent_ ? parent_->children_ : world_->roots_;
  return int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void GameObject::setSiblingIndex(int index) {
  auto& siblings = parent_ ? parent_->children_ : world_->roots_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // The index counts places among the other siblings, as this object is already taken out. In A,
  // B, C, moving A to 2 gives B, C, A; larger values also put it last.
  index = std::clamp(index, 0, int(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
  ++world_->structureVersion_;
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

GameObject* GameObject::findChild(std::string_view relativePath) const {
  const GameObject* node = this;
  while (!relativePath.empty()) {
    const size_t slash = relativePath.find('/');
    const std::string_view part = relativePath.substr(0, slash);
    const GameObject* next = nullptr;
    // The first child with the name wins and there is no backtracking: with two children "A",
    // "A/B" searches only the first one.
    for (auto* child : node->children_) {
      if (child->name_ == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    node = next;
    relativePath = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
  }
  return const_cast<GameObject*>(node);
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
  for (const GameObject* o = parent_; o; o = o->parent_) {
    if (o == ancestor) return true;
  }
  return false;
}

Component* GameObject::attach(std::unique_ptr<Component> component, uint32_t hooks, const ComponentTypeInfo* type) {
  Component* raw = component.get();
  // Set before the World sees the component, because gameObject() and world() dereference the
  // owner.
  raw->owner_ = this;
  raw->hooks_ = hooks;
  raw->type_ = type;
  components_.push_back(std::move(component));
  ++world_->structureVersion_;
  world_->registerComponent(raw);
  // On an inactive object this waits until setActiveInHierarchy turns the object on.
  if (activeInHierarchy_) world_->componentActivated(raw);
  return raw;
}

}  // namespace platform
