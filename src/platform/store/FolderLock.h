#pragma once
#include <filesystem>
#include <string>

namespace platform {

// One game per data folder: two processes on one store would each write their own progress over
// the other's. An advisory lock on <dataDir>/progress.lock, held until the lock is destroyed (or
// the process ends, however it ends).
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  static constexpr const char* kFileName = "progress.lock";

  // Takes the folder. When another process holds it, busy says so in one line that names the
  // folder. A folder where no lock file can be made is not refused here: the store reports it.
  static FolderLock take(const std::filesystem::path& dataDir, std::string& busy);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
