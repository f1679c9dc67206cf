#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/anim/AnimatorController.h"

namespace platform {

// Controllers by name from the current content's animators/ folder, each file loaded once.
class AnimatorControllerLibrary {
 public:
  static AnimatorControllerLoad get(std::string_view name);
  static std::filesystem::path directory();
  static void clear();
};

}  // namespace platform
