#pragma once
#include <string_view>

namespace platform {

// A test switch for crash tests: with CROWDRUN_CRASH_AT="NAME:N" in the environment the process
// kills itself with SIGKILL (no destructors, no flush, as kill -9 or a power cut would) the N-th
// time the point NAME is reached. Points: "frame" (start of each world step), "store.write" (a
// value is handed to the store), "store.commit" (inside a commit, before it is made durable).
void crashPoint(std::string_view name);

}  // namespace platform
