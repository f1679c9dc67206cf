#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Content.h"
#include "platform/store/MemoryStore.h"

// The pieces a fuzz target builds scenes in: the shipped content, an in-memory store, a scratch
// folder of its own, and no log on standard error.
struct FuzzWorld {
  FuzzWorld() : content(platform::Content::defaultRoot()) {
    platform::Log::setEchoToStderr(false);
    platform::Content::setCurrent(&content);
    content.loadLayers();
    scratch = std::filesystem::temp_directory_path() / ("crowdrun-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
  }

  std::filesystem::path write(const std::string& name, const uint8_t* data, size_t size) const {
    const auto file = scratch / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return file;
  }

  // A fresh world each time, so one input's objects never meet the next one's.
  void withWorld(const std::function<void(platform::World&)>& body) {
    platform::Log::clear();
    platform::World world;
    platform::Services::of(world).setStore(&store);
    content.attachTo(world);
    platform::installEngineSystems(world, platform::EngineOptions{});
    body(world);
  }

  platform::MemoryStore store;
  platform::Content content;
  std::filesystem::path scratch;
};
