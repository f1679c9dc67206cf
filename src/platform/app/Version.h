#pragma once
#include <string>

namespace platform {

// Written at build time (cmake/Version.cmake): the release number, the commit the program was
// built from ("unknown" outside a git checkout), the build type and compiler.
const char* programVersion();
const char* programCommit();
const char* programBuild();

// "0.1.0 (commit 1a2b3c4d5e6f, RelWithDebInfo, GNU 12.2.0)", for --version and bug reports.
inline std::string versionLine() {
  return std::string(programVersion()) + " (commit " + programCommit() + ", " + programBuild() + ")";
}

}  // namespace platform
