/*
 * Answers a request for a back end by kind: a table registered by linked-in code comes first,
 * otherwise the kind's shared object is opened and its build id and header are checked before its
 * table is handed out. Both ways meet in one registry, whose mutex loadModule holds through the
 * whole search, opening included, so two threads asking for one kind cannot open it twice.
 */
#include "platform/core/Module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

struct LoadedModule {
  const ModuleHeader* header = nullptr;
  std::string error;
};

struct ModuleRegistry {
  std::mutex mutex;
  // std::less<> lets find take a string_view without building a std::string key.
  std::map<std::string, const ModuleHeader*, std::less<>> builtin;
  std::map<std::string, LoadedModule, std::less<>> loaded;
};

// Made on first use, so a BuiltinModule constructed during static initialisation finds it ready
// whatever the order of the source files.
ModuleRegistry& moduleRegistry() {
  static ModuleRegistry r;
  return r;
}

std::string programDir() {
#ifdef __EMSCRIPTEN__
  return "/";
#else
  char path[4096];
  // readlink writes no terminator; the byte held back leaves room for it.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (!slash) return "";
  // Cuts after the slash, so "/opt/bin/crowdrun" gives "/opt/bin/" and a file name can be appended
  // directly.
  slash[1] = '\0';
  return path;
#endif
}

// The header checks that refuse a foreign module; empty when it is ours.
std::string moduleRefusal(const ModuleHeader* header, std::string_view kind) {
  // The order matters: magic is read only from a non-null header, and kind is used only once magic
  // matches.
  if (!header || header->magic != ModuleHeader::kMagic || !header->kind) return "not a crowdrun module";
  if (kind != header->kind)
    return "it is a \"" + std::string(header->kind) + "\" module, not \"" + std::string(kind) + "\"";
  return "";
}

LoadedModule openModule(std::string_view kind) {
  LoadedModule out;
  const std::string file = moduleFile(kind);
  // Clears header because a refused table has already been stored there, and loadModule takes a
  // non-null header for success.
  auto fail = [&](const std::string& why) {
    out.header = nullptr;
    out.error = "module " + file + ": " + why;
    return out;
  };
#ifdef __EMSCRIPTEN__
  return fail("not in this build");
#else
  if (file.empty() || file.front() != '/') return fail("the program's own folder is unknown");
  // RTLD_LOCAL: a module's libraries serve it alone; a path with a slash is never searched for.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror names the file first; the line names it once.
    std::string why = dlerror();
    if (why.starts_with(file + ": ")) why.erase(0, file.size() + 2);
    return fail(why.empty() ? "it does not load" : why);
  }
  // why owns its text, so closing the module cannot take away a build id quoted in it.
  const auto refuse = [&](const std::string& why) {
    dlclose(handle);
    return fail(why);
  };
  // Checked before the table is asked for: a module of another build may lay it out otherwise.
  using BuildEntry = const char* (*)();
  auto build = reinterpret_cast<BuildEntry>(dlsym(handle, "crowdrun_module_build"));
  if (!build) return refuse("no build id: it was built by another version of the program");
  if (const char* id = build(); !id || std::strcmp(id, programBuildId()) != 0)
    return refuse("it was built from another commit (build " + std::string(id ? id : "") + ", this program's is " +
                  programBuildId() + ")");
  using Entry = const ModuleHeader* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "crowdrun_module"));
  if (!entry) {
    const char* why = dlerror();
    return refuse(why ? why : "no crowdrun_module entry point");
  }
  out.header = entry();
  if (std::string why = moduleRefusal(out.header, kind); !why.empty()) return refuse(why);
  // The handle stays open on success, since header points into the mapped module.
  return out;
#endif
}

}  // namespace

std::string moduleFile(std::string_view kind) {
  const std::string dir = programDir();
  if (dir.empty()) return "";
  const std::string name = "crowdrun_" + std::string(kind) + ".so";
  // Beside the program (a build tree), else where an install puts them: PREFIX/lib/crowdrun for
  // PREFIX/bin/crowdrun.
  const std::string installed = std::filesystem::path(dir + "../lib/crowdrun/" + name).lexically_normal().string();
  std::error_code ec;
  // With neither file present the path beside the program is returned, so the load error names
  // that one. The error_code overloads report a failed lookup as false instead of throwing.
  if (!std::filesystem::exists(dir + name, ec) && std::filesystem::exists(installed, ec)) return installed;
  return dir + name;
}

BuiltinModule::BuiltinModule(const ModuleHeader* (*entry)()) {
  const ModuleHeader* header = entry();
  ModuleRegistry& r = moduleRegistry();
  std::lock_guard lock(r.mutex);
  // A second table of the same kind replaces the first.
  r.builtin[header->kind] = header;
}

Result<const ModuleHeader*> loadModule(std::string_view kind) {
  ModuleRegistry& r = moduleRegistry();
  std::lock_guard lock(r.mutex);
  if (const auto it = r.builtin.find(kind); it != r.builtin.end()) {
    if (std::string why = moduleRefusal(it->second, kind); !why.empty()) return Error{why};
    return it->second;
  }
  auto it = r.loaded.find(kind);
  // A failure is stored as well: later calls return the same error without trying the file again.
  if (it == r.loaded.end()) it = r.loaded.emplace(std::string(kind), openModule(kind)).first;
  if (!it->second.header) return Error{it->second.error};
  return it->second.header;
}

std::vector<std::string> loadedObjects() {
  std::vector<std::string> out;
#ifndef __EMSCRIPTEN__
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& names = *static_cast<std::vector<std::string>*>(data);
        // The program itself has an empty name; the kernel's vDSO is no library.
        const char* name = info->dlpi_name;
        names.emplace_back(name && *name ? name : "(program)");
        // Zero continues the walk; any other value would end it.
        return 0;
      },
      &out);
#endif
  return out;
}

void listLoadedObjectsIfAsked() {
  const char* ask = std::getenv("CROWDRUN_LIST_OBJECTS");
  if (!ask || std::strcmp(ask, "1") != 0) return;
  for (const std::string& name : loadedObjects()) std::fprintf(stderr, "loaded: %s\n", name.c_str());
}

}  // namespace platform
