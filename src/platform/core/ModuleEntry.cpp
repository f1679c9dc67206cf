// Compiled once per back end (see CMakeLists.txt's crowdrun_backend): CROWDRUN_MODULE_TABLE names
// the function that returns its table. Into the module file it becomes the exported entry
// points, with the build id compiled in here (a module's own call of programBuildId() would reach
// the program's); with CROWDRUN_MODULE_BUILTIN (the browser build, tests) it registers the table
// with the loader of the program it is linked into.
#include "platform/core/Module.h"

#ifndef CROWDRUN_MODULE_TABLE
#error "CROWDRUN_MODULE_TABLE names the back end's table function"
#endif

namespace platform {
const ModuleHeader* CROWDRUN_MODULE_TABLE();
}

#ifdef CROWDRUN_MODULE_BUILTIN
namespace {
const platform::BuiltinModule registration(platform::CROWDRUN_MODULE_TABLE);
}
#else
// Generated into the build tree (cmake/Version.cmake), for the modules alone.
#include "platform/core/BuildId.h"

extern "C" [[gnu::visibility("default")]] const char* crowdrun_module_build() { return CROWDRUN_BUILD_ID; }

extern "C" [[gnu::visibility("default")]] const platform::ModuleHeader* crowdrun_module() {
  return platform::CROWDRUN_MODULE_TABLE();
}
#endif
