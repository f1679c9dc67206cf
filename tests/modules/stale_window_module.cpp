// A window module from another build of the program: the right kind, the wrong version. The
// loader must refuse it before it touches the table.
#include "platform/core/Module.h"

namespace {
const platform::ModuleHeader kStale{platform::ModuleHeader::kMagic, 999, "window"};
}

extern "C" [[gnu::visibility("default")]] const platform::ModuleHeader* crowdrun_module() { return &kStale; }
