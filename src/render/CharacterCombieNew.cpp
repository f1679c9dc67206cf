/*
 * Spawns copies of a template under the object, then joins the skinned meshes found below it into
 * one mesh bound to the first renderer's skeleton. Control runs from onStart or SpawnPlayer into
 * ConstructCharacter, which gathers the renderers, checks them and passes the second one onwards
 * through InsertSMRToCombine. That method appends to arrays of bone indices and weights which are
 * later laid over the merged vertices by position, so gathering and merging must keep the same
 * order. The renderer r is made by the first merge that gets through and is reused by later ones.
 */
#include "render/CharacterCombieNew.h"

#include <algorithm>

#include <unordered_set>

#include "platform/anim/Skeleton.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/SkinnedMeshRenderer.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(CharacterCombieNew) {
  t.field("Runner", &CharacterCombieNew::Runner);
  t.field("material", &CharacterCombieNew::material);
  t.field("spacing", &CharacterCombieNew::spacing);
  t.field("columns", &CharacterCombieNew::columns);
  t.field("spawnOnStart", &CharacterCombieNew::spawnOnStart);
  t.method("SpawnPlayer", &CharacterCombieNew::SpawnPlayer);
  t.check([](const CharacterCombieNew& c) -> std::string {
    // ConstructCharacter divides by columns to find a copy's row and its place in the row, so 0
    // would be a division by zero.
    if (c.columns < 1) return "columns must be at least 1";
    return platform::checkMaterialName(c.world(), c.material);
  });
}

namespace {
using platform::SkinnedMeshRenderer;

// The object's own renderer first, then its descendants' in hierarchy order.
void collectSkinned(platform::GameObject& o, std::vector<SkinnedMeshRenderer*>& out) {
  // An inactive object cuts off its whole subtree, while a disabled renderer is only left out
  // itself and its children are still visited.
  if (!o.activeInHierarchy()) return;
  if (auto* smr = o.getComponent<SkinnedMeshRenderer>(); smr && smr->enabled()) out.push_back(smr);
  for (platform::GameObject* child : o.children()) collectSkinned(*child, out);
}

// Null when the renderer has no mesh id. ConstructCharacter and InsertSMRToCombine dereference the
// result untested, because checkPreconditions has already turned such renderers down.
const platform::MeshData* meshOf(const SkinnedMeshRenderer& smr) {
  const int id = smr.meshId();
  return id >= 0 ? &platform::MeshLibrary::shared().get(id) : nullptr;
}
}  // namespace

void CharacterCombieNew::SpawnPlayer(int numberPlayer) { ConstructCharacter(numberPlayer); }

void CharacterCombieNew::onStart() {
  if (spawnOnStart <= 0) return;
  SpawnPlayer(spawnOnStart);
  // r is still null when the merge failed; with no merged mesh to stand in for them, the separate
  // renderers are left on.
  if (!r) return;
  // Renderer 0 lends its skeleton only and keeps drawing itself; the others are in the merge.
  std::vector<SkinnedMeshRenderer*> renderers;
  collectSkinned(gameObject(), renderers);
  bool first = true;
  for (SkinnedMeshRenderer* smr : renderers) {
    // r sits on this object itself and is skipped before the flag changes, so the next renderer
    // counts as the first. For r, A, B, C this leaves A on and switches B and C off.
    if (smr == r.get()) continue;
    if (!first) smr->setEnabled(false);
    first = false;
  }
}

// Returns an empty string when the merge may go ahead, otherwise the reason for the log. The
// emptiness test has to come first because front() is used further down.
std::string CharacterCombieNew::checkPreconditions(const std::vector<SkinnedMeshRenderer*>& renderers) const {
  if (renderers.empty()) return "no skinned mesh renderer below the object";
  // After an earlier merge the object's own renderer is r and is accepted; a foreign one is
  // refused, since r would be added beside it.
  auto* own = gameObject().getComponent<SkinnedMeshRenderer>();
  if (own && own != r.get()) return "the object already has a skinned mesh renderer of its own";
  for (const SkinnedMeshRenderer* smr : renderers) {
    const platform::MeshData* mesh = meshOf(*smr);
    if (!mesh || !mesh->skeleton) return smr->gameObject().path() + ": mesh \"" + smr->mesh + "\" has no skeleton";
  }
  // Bones are matched by name alone, so with a repeated name one of the two bones could not be
  // reached through boneHash.
  std::unordered_set<std::string> names;
  for (const platform::Bone& bone : meshOf(*renderers.front())->skeleton->bones)
    if (!names.insert(bone.name).second) return "bone name \"" + bone.name + "\" appears twice in the master skeleton";
  return "";
}

// Appends one index set and one weight set per vertex, then one part for the mesh. On failure the
// arrays may already hold some of this mesh's vertices, so the caller has to abandon the whole
// merge.
bool CharacterCombieNew::InsertSMRToCombine(SkinnedMeshRenderer& smr,
                                            const std::unordered_map<std::string, int>& boneHash,
                                            std::vector<glm::u8vec4>& boneIndices, std::vector<glm::vec4>& boneWeights,
                                            std::vector<platform::CombinePart>& combineInstances,
                                            std::string& error) const {
  const platform::MeshData& mesh = *meshOf(smr);
  const std::vector<platform::Bone>& bones = mesh.skeleton->bones;
  for (const platform::Vertex& v : mesh.vertices) {
    glm::u8vec4 remapped{0};
    for (int k = 0; k < 4; ++k) {
      // Translates the mesh's own bone number into the master's through the name: if bone 2 here
      // is called "Hips" and the master has "Hips" at 5, the slot changes from 2 to 5.
      const size_t bone = v.bones[k];
      const auto it = bone < bones.size() ? boneHash.find(bones[bone].name) : boneHash.end();
      if (it == boneHash.end()) {
        if (v.weights[k] == 0.0f) continue;  // a slot no weight uses
        error = smr.gameObject().path() + ": bone " +
                (bone < bones.size() ? "\"" + bones[bone].name + "\"" : std::to_string(bone)) +
                " is not in the master skeleton";
        return false;
      }
      remapped[k] = uint8_t(it->second);
    }
    boneIndices.push_back(remapped);
    boneWeights.push_back(v.weights);
  }
  // The matrix takes vertices from the renderer's space through world space into this object's
  // space, where the merged mesh lives.
  combineInstances.push_back({&mesh, gameObject().worldToLocal() * smr.gameObject().localToWorld(), 0, {}});
  return true;
}

void CharacterCombieNew::ConstructCharacter(int numberPlayer) {
  platform::GameObject& self = gameObject();
  // The object stands at the world origin while copies are placed and matrices are taken. Both
  // ways out, fail() and the last line, must put it back.
  const platform::Vec3 remembered = self.position();
  self.setPosition(platform::Vec3(0.0f));

  const int count = std::clamp(numberPlayer, 0, kMaxRunners);
  std::vector<platform::GameObject*> copies;
  for (int i = 0; i < count; ++i) {
    platform::GameObject* copy = platform::instantiate(Runner);
    if (!copy) break;
    copy->setParent(&self, true);
    copy->setName("Runner_" + std::to_string(copy->siblingIndex()));
    const int index = int(copies.size());
    if (spacing != 0.0f) {
      // Centres a full row on x = 0 and adds further rows along +z. With 12 copies, 10 columns and
      // spacing 1, copy 0 gets x = -4.5, z = 0 and copy 11 gets x = 1 - 4.5 = -3.5, z = 1.
      const float x = (float(index % columns) - float(std::min(count, columns) - 1) * 0.5f) * spacing;
      const float z = float(index / columns) * spacing;
      copy->setLocalPosition(copy->localPosition() + platform::Vec3(x, 0.0f, z));
    }
    copies.push_back(copy);
  }

  std::vector<SkinnedMeshRenderer*> renderers;
  collectSkinned(self, renderers);
  // A broken set-up leaves the object as it was: one log line, the new copies gone again.
  auto fail = [&](const std::string& why) {
    platform::Log::error("render: " + self.path() + ": CharacterCombieNew: " + why + "; nothing combined");
    for (platform::GameObject* copy : copies) {
      // Switched off before being destroyed, so collectSkinned passes over the copy even if it is
      // still among the children.
      copy->setActive(false);
      world().destroy(copy);
    }
    self.setPosition(remembered);
  };
  if (std::string why = checkPreconditions(renderers); !why.empty()) return fail(why);

  const platform::MeshData& master = *meshOf(*renderers.front());
  const std::vector<platform::Bone>& masterBones = master.skeleton->bones;
  std::unordered_map<std::string, int> boneHash;
  for (size_t i = 0; i < masterBones.size(); ++i) boneHash.emplace(masterBones[i].name, int(i));

  const platform::Mat4 masterPlacement = renderers.front()->gameObject().localToWorld();
  std::vector<glm::mat4> bindPoses;
  // One matrix per master bone in skeleton order, the same numbering boneHash gives, so a remapped
  // bone index also picks its matrix.
  for (const platform::Bone& bone : masterBones) {
    const glm::mat4 boneToWorld = masterPlacement * glm::translate(glm::mat4(1.0f), bone.joint);
    bindPoses.push_back(glm::inverse(boneToWorld) * self.worldToLocal());
  }

  std::vector<glm::vec2> uvs;
  std::vector<glm::u8vec4> boneIndices;
  std::vector<glm::vec4> boneWeights;
  std::vector<platform::CombinePart> parts;
  std::string error;
  for (size_t i = 1; i < renderers.size(); ++i) {
    // Halves u and keeps v, so the merged mesh samples the left half of the texture for u in 0 to
    // 1: u = 0.8 becomes 0.4.
    for (const platform::Vertex& v : meshOf(*renderers[i])->vertices) uvs.emplace_back(v.uv.x * 0.5f, v.uv.y);
    if (!InsertSMRToCombine(*renderers[i], boneHash, boneIndices, boneWeights, parts, error)) return fail(error);
  }

  // Added only once nothing can fail any more, so a refused merge leaves no empty renderer behind.
  if (!r) {
    r = self.addComponent<SkinnedMeshRenderer>();
    r->material = material;
    r->bindPose = true;
  }
  platform::MeshData mesh;
  mesh.name = "Combined:" + self.name();
  platform::combineMeshes(parts, mesh);
  // Relies on combineMeshes writing the vertices part by part in the order of parts, which is the
  // order the three arrays were filled in.
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    mesh.vertices[i].uv = uvs[i];
    mesh.vertices[i].bones = boneIndices[i];
    mesh.vertices[i].weights = boneWeights[i];
  }
  mesh.skinned = true;
  mesh.skeleton = master.skeleton;
  mesh.bindPoses = std::move(bindPoses);
  mesh.computeBounds();
  r->setMesh(std::move(mesh));
  self.setPosition(remembered);
}

}  // namespace game
