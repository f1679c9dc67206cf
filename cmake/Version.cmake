# Run at every build: writes the program's version source with the checked-out commit. The file
# changes (and one small file recompiles) only when the commit or its local changes do.
# -DSOURCE_DIR= -DOUT= -DVERSION= -DBUILD=
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes ERROR_QUIET)
  if(NOT changes STREQUAL "")
    string(APPEND commit "+local changes")
  endif()
endif()
file(CONFIGURE OUTPUT "${OUT}" CONTENT "#include \"platform/app/Version.h\"

namespace platform {
const char* programVersion() { return \"${VERSION}\"; }
const char* programCommit() { return \"${commit}\"; }
const char* programBuild() { return \"${BUILD}\"; }
}  // namespace platform
" @ONLY)
