# Dependencies of the browser build: the wasm libraries scripts/web-deps builds into a prefix,
# header-only libraries from the host's /usr/include (linked in one by one: the whole of it
# would shadow emscripten's own system headers), OpenAL from emscripten itself.
set(CROWDRUN_WEB_PREFIX "" CACHE PATH "Prefix of the wasm libraries (scripts/web-deps prints it)")
if(NOT EXISTS "${CROWDRUN_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "CROWDRUN_WEB_PREFIX must name the prefix scripts/web-deps built")
endif()
set(P "${CROWDRUN_WEB_PREFIX}")

set(host_include "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${host_include}")
foreach(dir nlohmann glm CLI)
  if(NOT EXISTS "${host_include}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${host_include}/${dir}" SYMBOLIC)
  endif()
endforeach()

# stb's implementations, which the host's libstb.a holds natively.
set(stb_impl "${CMAKE_BINARY_DIR}/stb_impl.c")
file(CONFIGURE OUTPUT "${stb_impl}" CONTENT "#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
")
add_library(crowdrun_stb STATIC "${stb_impl}")
target_include_directories(crowdrun_stb SYSTEM PUBLIC /usr/include/stb)

add_library(crowdrun_deps INTERFACE)
# The shims come first: they stand in for what libc++ 13 lacks (<coroutine>, floating-point <charconv>).
target_include_directories(crowdrun_deps BEFORE INTERFACE "${CMAKE_SOURCE_DIR}/src/platform/compat")
target_include_directories(crowdrun_deps SYSTEM INTERFACE
  "${host_include}" "${P}/include" "${P}/include/bullet" "${P}/include/imgui")
# Bad data (a parse error, a broken store) is reported by exceptions the code catches: emscripten
# leaves catching off unless asked.
target_compile_options(crowdrun_deps INTERFACE -Wno-deprecated-experimental-coroutine -fexceptions)
target_link_options(crowdrun_deps INTERFACE -fexceptions)
target_link_libraries(crowdrun_deps INTERFACE
  "${P}/lib/libimgui.a" "${P}/lib/libSDL2.a" "${P}/lib/libBulletCollision.a" "${P}/lib/libLinearMath.a"
  "${P}/lib/libsqlite3.a" crowdrun_stb)

# A build to find memory faults with: every access checked, the stack guarded, names and lines
# in the wasm (the web-debug preset).
option(CROWDRUN_WEB_CHECKS "Browser build with emscripten's run-time checks and debug information" OFF)
if(CROWDRUN_WEB_CHECKS)
  target_compile_options(crowdrun_deps INTERFACE -g)
  target_link_options(crowdrun_deps INTERFACE -g -sASSERTIONS=2 -sSAFE_HEAP=1 -sSTACK_OVERFLOW_CHECK=2)
endif()

set(CROWDRUN_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)

# The page is ours (emscripten's HTML output step is broken in this version): the build writes
# crowdrun.js, .wasm and .data next to web/'s files in <build>/web.
function(crowdrun_web_target target)
  # Most sources parse the same standard, JSON and glm headers: parsed once, the game builds in
  # about half the time (a CI machine may have 2 cores).
  target_precompile_headers(crowdrun_engine PRIVATE
    <algorithm> <cmath> <cstdint> <filesystem> <functional> <map> <memory> <optional> <string>
    <string_view> <vector> <nlohmann/json.hpp> <glm/glm.hpp> <glm/gtc/matrix_transform.hpp>
    <glm/gtc/quaternion.hpp>)
  target_precompile_headers(crowdrun_game REUSE_FROM crowdrun_engine)
  set(out "${CMAKE_BINARY_DIR}/web")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${out}" SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -lopenal -lidbfs.js -sFORCE_FILESYSTEM=1 -sMODULARIZE=0 -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,FS -sEXPORTED_FUNCTIONS=_main,_crowdrun_control
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file ${CROWDRUN_WEB_FONT}@${CROWDRUN_WEB_FONT}")
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${content_files})
  file(GLOB page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*")
  # The offline worker is written from its template with the build's version (below).
  list(REMOVE_ITEM page_files "${CMAKE_SOURCE_DIR}/web/sw.js")
  add_custom_command(OUTPUT "${out}/.page"
    COMMAND ${CMAKE_COMMAND} -E copy ${page_files} "${out}"
    COMMAND ${CMAKE_COMMAND} -E touch "${out}/.page"
    DEPENDS ${page_files} COMMENT "web page")
  add_custom_command(OUTPUT "${out}/icon-192.png" "${out}/icon-512.png"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/tools/make_icons.py" "${out}"
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/make_icons.py" COMMENT "web icons")
  add_custom_target(${target}_page ALL DEPENDS "${out}/.page" "${out}/icon-192.png")
  # Once the program and the page are there: the versioned offline worker, and gzip and brotli
  # copies of every file for servers that send them as they are (tools/serve_web.py).
  add_custom_command(OUTPUT "${out}/.finished"
    COMMAND python3 "${CMAKE_SOURCE_DIR}/tools/web_finish.py" "${out}" "${CMAKE_SOURCE_DIR}/web/sw.js"
    COMMAND ${CMAKE_COMMAND} -E touch "${out}/.finished"
    DEPENDS ${target} ${target}_page "${out}/.page" "${out}/icon-192.png" "${CMAKE_SOURCE_DIR}/tools/web_finish.py"
      "${CMAKE_SOURCE_DIR}/web/sw.js"
    COMMENT "web: offline worker and compressed copies")
  add_custom_target(${target}_finish ALL DEPENDS "${out}/.finished")
endfunction()
