// A store file of any bytes: opened (or set aside), read, written and read back.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/store/SqliteStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Log::setEchoToStderr(false);
  const auto dir = std::filesystem::temp_directory_path() / ("crowdrun-fuzz-store-" + std::to_string(getpid()));
  // Emptying the folder first keeps anything an earlier input left behind out of this run.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / platform::SqliteStore::kFileName, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  std::string reason;
  {
    // The inner block lets go of the first store before the same folder is opened again below.
    auto store = platform::SqliteStore::openOrDetach(dir, reason);
    for (const auto& key : store->keys()) store->find(key);
    store->setInt("COINS", store->getInt("COINS", 0) + 1);
    store->setString("DateCheckAds_Win", std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64)));
  }
  // Only a run that left reason empty must give the string back unchanged: at most the first 64
  // bytes of the input, zero bytes included, since the length is passed along.
  if (reason.empty()) {
    const auto again = platform::SqliteStore::open(dir).value();
    if (again->getString("DateCheckAds_Win") !=
        std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64)))
      std::abort();
  }
  platform::Log::clear();
  return 0;
}
