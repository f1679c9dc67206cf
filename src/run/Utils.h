#pragma once
#include <string>
#include <vector>

namespace platform {
class ScreenGroup;
}

namespace Corvane {

// Screen-group switching and the coin text of the framework.
class Utils {
 public:
  // Opacity 1, interactable, blocks touches.
  static void EnableCG(platform::ScreenGroup* cg);
  // Opacity 0, not interactable, lets touches through.
  static void DisableCG(platform::ScreenGroup* cg);
  // Shows toShow and hides every other group of cgs; with no toShow all are hidden.
  static void HideAllCGs(const std::vector<platform::ScreenGroup*>& cgs, platform::ScreenGroup* toShow = nullptr);
  // "999", "1 000", "999 999", "-5"; "1 000 000" style groups above that.
  static std::string FormatAmountString(int amount);
};

}  // namespace Corvane
