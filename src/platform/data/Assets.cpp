/*
 * Finds the content folder by trying fixed choices in order; explicit choices are returned
 * unchecked, while the guesses near the executable must contain layers.json.
 */
#include "platform/data/Assets.h"

#include <cstdlib>
#include <system_error>

namespace platform {
namespace {
std::filesystem::path gOverride;

bool isContentFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / "layers.json", ec);
}
}  // namespace

void Assets::setContentOverride(std::filesystem::path dir) { gOverride = std::move(dir); }

std::filesystem::path Assets::executableDir() {
  std::error_code ec;
  // Where /proc is not available the read fails and the result is empty, which makes contentRoot()
  // skip both executable-relative candidates.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path Assets::contentRoot() {
  if (!gOverride.empty()) return gOverride;
  // A variable set to the empty string counts as unset.
  if (const char* env = std::getenv("CROWDRUN_CONTENT"); env && *env) return env;
  if (const std::filesystem::path exe = executableDir(); !exe.empty()) {
    for (const std::filesystem::path& candidate :
         {exe / "content", exe.parent_path() / "share" / "crowdrun" / "content"})
      if (isContentFolder(candidate)) return candidate;
  }
  return "content";
}

}  // namespace platform
