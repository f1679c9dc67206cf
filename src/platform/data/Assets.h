#pragma once
#include <filesystem>
#include <string>

namespace platform {

// The one place that knows where the game's content folder is. Scenes, templates, layers,
// sounds, animators, materials and textures are all found under contentRoot(). In order:
//   1. the folder set with setContentOverride (the --content option),
//   2. the CROWDRUN_CONTENT environment variable,
//   3. `content` next to the executable (the build tree links it there),
//   4. `../share/crowdrun/content` from the executable (an installed prefix),
//   5. `content` in the working directory (the browser build's preloaded files).
class Assets {
 public:
  static void setContentOverride(std::filesystem::path dir);
  static std::filesystem::path contentRoot();
  // The folder of the running executable; empty where the platform cannot say.
  static std::filesystem::path executableDir();
};

}  // namespace platform
