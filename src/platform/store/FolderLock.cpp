/*
 * Holds an exclusive flock on a file in the data folder for as long as the descriptor stays open,
 * so a second process is refused. Moving hands the descriptor on, and -1 marks an object that
 * holds nothing.
 */
#include "platform/store/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Result<FolderLock> FolderLock::take(const std::filesystem::path& dataDir) {
  FolderLock lock;
#ifndef __EMSCRIPTEN__
  std::error_code ignored;
  std::filesystem::create_directories(dataDir, ignored);
  const std::filesystem::path file = dataDir / kFileName;
  // No O_TRUNC: the file may belong to a running holder, whose process id is read below.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return lock;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, as pread and close may overwrite errno.
    const int error = errno;
    std::string holder;
    char text[32] = {};
    if (const ssize_t got = ::pread(fd, text, sizeof text - 1, 0); got > 0) holder = std::string(text, size_t(got));
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return Error{"the data folder " + std::filesystem::absolute(dataDir, ignored).string() +
                   " is in use by another game" + (holder.empty() ? "" : " (process " + holder + ")") +
                   "; close it first, or give this one another --data-dir"};
    }
    // Other failures do not stop the game: the result is a success whose lock holds nothing.
    return lock;
  }
  // The holder's process id, for the second game's message.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first, or writing 99 over 12345 would leave 45 on a second line.
  if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  lock.fd_ = fd;
#else
  (void)dataDir;
#endif
  return lock;
}

}  // namespace platform
