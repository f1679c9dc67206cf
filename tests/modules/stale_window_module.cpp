// A window module from another commit: the right kind, another build id. The loader must refuse
// it before it asks for the table (which aborts).
#include <cstdlib>

#include "platform/core/Module.h"

extern "C" [[gnu::visibility("default")]] const char* crowdrun_module_build() { return "0123456789ab+another"; }

extern "C" [[gnu::visibility("default")]] const platform::ModuleHeader* crowdrun_module() { std::abort(); }
