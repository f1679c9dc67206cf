// Loads every scene and template under the content folder and prints each error found.
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/data/Content.h"

int main(int argc, char** argv) {
  platform::Log::setEchoToStderr(false);
  platform::Content content(argc > 1 ? std::filesystem::path(argv[1]) : platform::Content::defaultRoot());
  const auto errors = content.validateAll();
  for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  std::printf("%zu scenes, %zu templates, %zu errors\n", content.sceneNames().size(), content.templateNames().size(), errors.size());
  return errors.empty() ? 0 : 1;
}
