#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/gfx/MeshRenderer.h"

namespace game {

// Dresses the background in one of its materials, picked afresh each time the scene loads.
class ChangeColorBG : public platform::Component {
 public:
  platform::Ref<platform::MeshRenderer> meshRendererBG;
  std::vector<std::string> listBGMaterials;

  void onStart() override;
};

}  // namespace game
