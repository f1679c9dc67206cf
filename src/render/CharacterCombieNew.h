#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/Values.h"
#include "platform/gfx/MeshCombiner.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/SkinnedMeshRenderer.h"

namespace game {

// Builds a group of runner figures under its object and merges their skinned meshes into one,
// re-targeted onto the first figure's skeleton, so the group draws with one renderer.
class CharacterCombieNew : public platform::Component {
 public:
  // The most figures one call creates: the squad's shown maximum (ConstanceGame::MAX_PLAYER).
  static constexpr int kMaxRunners = 50;

  platform::TemplateRef Runner;
  // Scene wiring beyond the merge itself: the combined renderer's material, and a grid the
  // copies stand on (all at the template's placement while spacing is 0).
  std::string material = "RunnerBlue";
  float spacing = 0.0f;
  int columns = 10;
  // Scene wiring: on the first frame, SpawnPlayer(spawnOnStart) when above 0, then the merged
  // copies' own renderers are switched off so each figure draws once.
  int spawnOnStart = 0;

  void onStart() override;

  void SpawnPlayer(int numberPlayer);
  platform::SkinnedMeshRenderer* combinedRenderer() const { return r.get(); }

 private:
  void ConstructCharacter(int numberPlayer);
  // False (with the reason) when a bone of `smr` has no master bone of the same name.
  bool InsertSMRToCombine(platform::SkinnedMeshRenderer& smr, const std::unordered_map<std::string, int>& boneHash,
                          std::vector<glm::u8vec4>& boneIndices, std::vector<glm::vec4>& boneWeights,
                          std::vector<platform::CombinePart>& combineInstances, std::string& error) const;
  std::string checkPreconditions(const std::vector<platform::SkinnedMeshRenderer*>& renderers) const;

  platform::Ref<platform::SkinnedMeshRenderer> r;
};

}  // namespace game
