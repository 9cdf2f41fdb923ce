#pragma once

// The engine's stored settings: a persistent key/value store of integers and floats, backed by one
// SQLite file. Writes land in memory at once; Save() persists every change since the last save in one
// durable transaction. A file whose bytes prove it damaged or foreign is never overwritten or deleted: it is
// renamed aside to "<name>.corrupt-<N>" (with its -wal/-shm/-journal companions) and a new empty store takes its
// place. A file that merely cannot be opened or read right now is left exactly as it is.
//
// Used only on the thread that made it (the game's main thread): any other use is a programmer error, asserted.
// Work from other threads reaches it through the runtime's hand-over queue.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;

namespace engine {

// A stored value is an integer or a float; reads of the wrong type yield the reader's default.
struct StoredValue {
  enum class Kind { Int, Float } kind;
  int intValue = 0;
  float floatValue = 0.0f;

  static StoredValue OfInt(int value) { return StoredValue{Kind::Int, value, 0.0f}; }
  static StoredValue OfFloat(float value) { return StoredValue{Kind::Float, 0, value}; }
};

class StoredSettings {
 public:
  // Reports problems found while opening or saving (corrupt file moved aside, write failures). Never null in use.
  using Reporter = std::function<void(const std::string& message)>;
  // Called after every write with the key and the new value (the headless runner traces writes).
  using WriteObserver = std::function<void(const std::string& key, const StoredValue& value)>;
  // Called after every Save that committed changes to the file (the browser copies its files to lasting storage).
  using SaveObserver = std::function<void()>;

  // Opens or creates the database file (parent folders created). A corrupt or foreign file is reported
  // through `report` with a clear message naming the file and where it was moved, renamed aside
  // (never overwritten or deleted; together with any -wal/-journal/-shm companions), and replaced by a new
  // empty store. When the file cannot be opened or read (permissions, I/O errors, no file descriptors, a lock),
  // or a fresh file cannot be created, the file is left untouched and the store works in memory, saying so
  // through `report`; later Save calls report failure by returning false. An empty file beside a journal that
  // restores nothing (a first launch killed while creating its store) is taken as a new store.
  // A null `report` is replaced by one that writes to stderr.
  static std::unique_ptr<StoredSettings> Open(const std::filesystem::path& file, Reporter report);
  // A store with no file behind it (tests, tools). Its Save() always succeeds and writes nothing.
  static std::unique_ptr<StoredSettings> InMemory();

  // Closes the file. Changes not saved are dropped (there is no implicit save).
  ~StoredSettings();
  StoredSettings(const StoredSettings&) = delete;
  StoredSettings& operator=(const StoredSettings&) = delete;

  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  bool HasKey(const std::string& key) const;
  void SetInt(const std::string& key, int value);      // visible to the next read at once
  void SetFloat(const std::string& key, float value);  // NaN is stored as (a quiet) NaN
  // Writes every change since the last save in one transaction, durably (a process killed right after
  // Save returns true loses nothing). Returns false (and reports) when the disk write failed; the changes stay pending.
  bool Save();
  bool HasUnsavedChanges() const;
  // Every stored key with its value, sorted by key (byte order).
  std::vector<std::pair<std::string, StoredValue>> All() const;
  void SetWriteObserver(WriteObserver observer);
  void SetSaveObserver(SaveObserver observer);
  const std::filesystem::path& File() const;  // empty for InMemory
  // True when a file is open behind the store: false for InMemory and when Open fell back to memory only.
  bool IsPersistent() const;
  // True when the file is open but cannot be written (Save will fail).
  bool IsReadOnly() const;

 private:
  StoredSettings(std::filesystem::path file, Reporter report, bool fileBacked);
  void OpenFile();
  void Write(const std::string& key, const StoredValue& value);
  void CheckThread() const;

  std::filesystem::path file_;
  Reporter report_;
  WriteObserver observer_;
  SaveObserver saved_;
  bool fileBacked_ = false;  // Open() was asked for a file (even if it then fell back to memory)
  sqlite3* db_ = nullptr;    // null for InMemory and for the memory-only fallback
  bool readOnly_ = false;
  std::map<std::string, StoredValue> values_;
  std::set<std::string> unsaved_;  // keys written since the last successful Save
  std::thread::id thread_ = std::this_thread::get_id();
};

}  // namespace engine
