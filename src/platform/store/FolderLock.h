#pragma once
#include <filesystem>
#include <string>

#include "platform/core/Result.h"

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

  // Takes the folder; when another process holds it, one line that names the folder says so. A
  // folder where no lock file can be made is not refused here (the lock is then not held): the
  // store reports it.
  static Result<FolderLock> take(const std::filesystem::path& dataDir);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
