#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {

std::optional<DataFolderLock> DataFolderLock::TryAcquire(const std::filesystem::path& folder, Failure& failure,
                                                         std::string& message) {
  const std::filesystem::path file = folder / kFileName;
  // Close-on-exec, so that a program the app starts cannot keep the folder locked after the app has ended.
  // Never through a symbolic link: the data folder must not be a way to create or write another file.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == ELOOP) {
    failure = Failure::Unwritable;
    message = "the lock file \"" + file.string() + "\" is a symbolic link; it is not followed";
    return std::nullopt;
  }
  if (fd < 0) {
    failure = Failure::Unwritable;
    message = "the data folder \"" + folder.string() + "\" cannot be written (creating \"" + file.string() +
              "\" failed: " + std::strerror(errno) + ")";
    return std::nullopt;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      failure = Failure::Busy;
      message = "the data folder \"" + folder.string() + "\" is in use by another launch of the app";
    } else {
      failure = Failure::Unwritable;
      message = "the data folder \"" + folder.string() + "\" cannot be locked: " + std::strerror(error);
    }
    return std::nullopt;
  }
  return DataFolderLock(fd);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is released before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
