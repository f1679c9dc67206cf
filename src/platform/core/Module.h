#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace platform {

// The back ends that need heavy system libraries (the window with SDL, GL and ImGui; OpenAL
// sound; HTTP; desktop notifications) are modules of our own, crowdrun_KIND.so beside the
// executable, loaded the first time a run needs one, so a headless start maps none of those
// libraries. Each module exports two extern "C" functions: crowdrun_module_build, the build id it
// was compiled with, which the loader compares with the program's before anything else of the
// module runs, and crowdrun_module, returning its table. Every table starts with this header.
struct ModuleHeader {
  static constexpr uint32_t kMagic = 0x43524d44;  // "CRMD"
  uint32_t magic = kMagic;
  const char* kind = "";  // "window", "sound", "http", "notify"
};

// The id the program was built with: its commit and a digest of its local changes, written at
// build time (cmake/Version.cmake). A module must carry the same one, so one built from another
// commit (whose tables and engine symbols may differ) is refused.
const char* programBuildId();

// The module of that kind, loaded once per process and never unloaded (its code backs objects
// that live to the end); else one line naming the module file and the reason (dlerror's, or the
// refused kind or build). Where the back end is linked into the program (the browser build,
// tests) its built-in table answers instead. Thread-safe.
Result<const ModuleHeader*> loadModule(std::string_view kind);

// The table as its kind's type (see loadModule).
template <typename Table>
Result<const Table*> loadModuleTable(std::string_view kind) {
  const auto header = loadModule(kind);
  if (!header) return Error{header.error()};
  // Every table holds its header as its first member.
  return reinterpret_cast<const Table*>(*header);
}

// The file a module of that kind is loaded from: next to the executable, else in ../lib/crowdrun
// from it (an installed program); never anywhere else.
std::string moduleFile(std::string_view kind);

// A back end linked into the program registers its table under its kind (see ModuleEntry.cpp).
struct BuiltinModule {
  explicit BuiltinModule(const ModuleHeader* (*entry)());
};

// The shared objects mapped into this process, in load order (the program first).
std::vector<std::string> loadedObjects();

// With CROWDRUN_LIST_OBJECTS=1 in the environment, writes loadedObjects() to standard error, one
// "loaded: PATH" line each: how a test sees which libraries a run really mapped.
void listLoadedObjectsIfAsked();

}  // namespace platform
