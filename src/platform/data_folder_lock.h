#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// One launch of the app uses a data folder at a time: this is an advisory lock (flock) on the file
// "<folder>/data.lock", held while the object lives and released when it is destroyed or the process ends,
// however it ends. The lock file itself stays in the folder; it holds nothing.
class DataFolderLock {
 public:
  enum class Failure {
    Busy,        // another launch holds the folder
    Unwritable,  // the lock file cannot be created or opened: the folder cannot be written
  };

  // Takes the lock without waiting. On failure returns nothing and sets `failure` and `message` (a sentence
  // naming the folder).
  static std::optional<DataFolderLock> TryAcquire(const std::filesystem::path& folder, Failure& failure,
                                                  std::string& message);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

  static constexpr const char* kFileName = "data.lock";

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace engine
