#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace engine::sqlite {
class Statement;
}  // namespace engine::sqlite

namespace engine::services {

// The analytics events waiting for the endpoint, oldest first, in one SQLite file (write-ahead log). An event is
// committed before Push returns, so a crash or a kill right after loses nothing; it leaves only when Remove is
// told the endpoint has it. Thread-safe: the game's thread pushes, the sender reads and removes.
//
// A file that is damaged or not ours is renamed aside to "<name>.corrupt-<N>" (with its -wal and -shm files) and a
// new queue starts; one that cannot be opened at all is left untouched and the queue runs in memory for this launch.
// A write that fails (a full disk) keeps the event in memory and writes it with the next successful one.
class EventQueue {
 public:
  using Reporter = std::function<void(const std::string& message)>;

  static std::unique_ptr<EventQueue> Open(const std::filesystem::path& file, Reporter report);
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  struct Entry {
    std::string id;
    std::string body;  // the event's JSON text
  };

  // True when the events live in the file (false: memory only, this launch).
  bool Persistent() const { return persistent_; }
  // Adds one event; `id` must be unique. False when it is held in memory only, for now.
  bool Push(const std::string& id, const std::string& body);
  // The oldest events, at most `maxCount` of them and, beyond the first, at most `maxBytes` of bodies.
  std::vector<Entry> Oldest(std::size_t maxCount, std::size_t maxBytes);
  // Removes the events of these ids (unknown ones are ignored); the number removed.
  std::size_t Remove(const std::vector<std::string>& ids);
  std::size_t Size();
  // Drops the oldest events beyond `maxEvents`; the number dropped.
  std::size_t TrimTo(std::size_t maxEvents);

 private:
  EventQueue(std::filesystem::path file, Reporter report);
  void OpenFile();
  bool WriteUnstored();

  std::filesystem::path file_;
  Reporter report_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  // The insert, prepared once: every logged event runs it on the game's thread.
  std::unique_ptr<sqlite::Statement> insert_;
  bool persistent_ = false;
  bool writeFailing_ = false;   // reported once per spell
  std::deque<Entry> unstored_;  // newer than every row, waiting for a write to succeed
};

}  // namespace engine::services
