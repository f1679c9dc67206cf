#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace platform {

// Fills the scene's pool of `templateRef` with `count` copies when it starts.
class PrewarmPool final : public Component {
 public:
  TemplateRef templateRef;
  int count = 0;

  void onStart() override;
};

}  // namespace platform
