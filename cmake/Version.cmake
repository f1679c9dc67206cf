# Run at every build: writes the program's version source with the checked-out commit, and the
# build id that the program and its modules are compiled with (BuildId.h), so that a module built
# from another commit, or from other local changes, is refused. The files change (and a few small
# files recompile) only when the commit or its local changes do.
# -DSOURCE_DIR= -DOUT= -DID_OUT= -DVERSION= -DBUILD=
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
  # Outside a checkout all that tells builds apart is the release and the compiler.
  string(SHA1 id "${VERSION} ${BUILD}")
  string(SUBSTRING "${id}" 0 12 id)
  set(id "unknown-${id}")
else()
  set(id "${commit}")
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes ERROR_QUIET)
  if(NOT changes STREQUAL "")
    string(APPEND commit "+local changes")
    execute_process(COMMAND git -C "${SOURCE_DIR}" diff HEAD OUTPUT_VARIABLE diff ERROR_QUIET)
    string(SHA1 changed "${diff}")
    string(SUBSTRING "${changed}" 0 12 changed)
    string(APPEND id "+${changed}")
  endif()
endif()
file(CONFIGURE OUTPUT "${ID_OUT}" CONTENT "#pragma once
// Generated at every build (cmake/Version.cmake): the commit and local changes built from.
#define CROWDRUN_BUILD_ID \"${id}\"
" @ONLY)
file(CONFIGURE OUTPUT "${OUT}" CONTENT "#include \"platform/app/Version.h\"
#include \"platform/core/Module.h\"

namespace platform {
const char* programVersion() { return \"${VERSION}\"; }
const char* programCommit() { return \"${commit}\"; }
const char* programBuild() { return \"${BUILD}\"; }
const char* programBuildId() { return \"${id}\"; }
}  // namespace platform
" @ONLY)
