#pragma once
#include <filesystem>
#include <string>

namespace game {

// Holds the advisory lock of a file being edited: a second workshop on the same file, in this
// process or another, is refused.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // "" or why the lock cannot be had. A file replaced by a save is locked again the same way
  // (the lock follows the file's inode), the old lock let go once the new one is held.
  std::string acquire(const std::filesystem::path& file);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace game
