#include "platform/stored_settings.h"

#include "platform/assert.h"

#include "platform/compat/bit_cast.h"
#include "platform/sqlite_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;
using sqlite::DbError;
using sqlite::DbPtr;
using sqlite::Exec;
using sqlite::ProvesCorruption;
using sqlite::QueryInt;
using sqlite::QueryText;
using sqlite::Statement;
using sqlite::Throw;

// Marks a file as ours ("Taxi") and versions its schema; both are checked when opening.
constexpr int kApplicationId = 0x54617869;
constexpr int kSchemaVersion = 1;
// How long a save waits for another connection's write lock before it fails.
constexpr int kBusyTimeoutMs = 1000;

// The one table of the store. `value` has no declared type, so SQLite keeps each value exactly as bound
// (an INTEGER stays an integer, a REAL stays an 8-byte double, -0.0 keeps its sign); NULL stands for NaN,
// which SQLite cannot store as REAL. The text is compared verbatim with sqlite_master when opening.
constexpr const char* kCreateTable =
    "CREATE TABLE settings ("
    "key TEXT NOT NULL PRIMARY KEY, "
    "kind TEXT NOT NULL CHECK (kind IN ('int', 'float')), "
    "value CHECK ((kind = 'int' AND typeof(value) = 'integer') OR "
    "(kind = 'float' AND typeof(value) IN ('real', 'null')))"
    ") WITHOUT ROWID";

constexpr const char* kUpsert =
    "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

constexpr std::string_view kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// The file's own bytes prove it is not a usable settings store (damaged or foreign). Carries the reason for people.
struct Unusable {
  std::string reason;
};

// The file could not be looked at (open, read or permission error): nothing is known about its contents.
struct Inaccessible {
  std::string reason;
};

std::string Changes(std::size_t n) { return std::to_string(n) + (n == 1 ? " change" : " changes"); }

// Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict, wrongly) about `"\"" + path.string()`.
std::string Quoted(const fs::path& path) {
  std::string quoted;
  quoted.reserve(path.native().size() + 2);
  quoted += '"';
  quoted += path.native();
  quoted += '"';
  return quoted;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  return fs::path(path.native() + std::string(suffix));
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));  // a dangling symlink exists too
}

void SyncDirectory(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// rename(2) that never replaces an existing target. Returns 0 or an errno value (EEXIST when taken).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot rename atomically without replacing: check first (racy, but still never
    // replaces anything this process knows about).
#endif
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno;
}

struct MovedAside {
  fs::path destination;                              // <file>.corrupt-<N>
  std::vector<std::pair<fs::path, fs::path>> moved;  // every rename done, main file first
};

// Renames the file and its companions to "<file>.corrupt-<N>" and "<file>.corrupt-<N>-wal" etc., with the
// first N >= 1 for which none of those names is taken. Throws std::runtime_error with a reason on failure.
MovedAside MoveAside(const fs::path& file) {
  const bool mainExists = Exists(file);
  std::vector<std::string_view> companions;
  for (const auto suffix : kCompanionSuffixes) {
    if (Exists(WithSuffix(file, suffix))) companions.push_back(suffix);
  }

  for (int n = 1; n < 1'000'000; ++n) {
    const fs::path destination = WithSuffix(file, ".corrupt-" + std::to_string(n));
    bool taken = Exists(destination);
    for (const auto suffix : kCompanionSuffixes) taken = taken || Exists(WithSuffix(destination, suffix));
    if (taken) continue;

    MovedAside result{destination, {}};
    if (mainExists) {
      const int err = RenameNoReplace(file, destination);
      if (err == EEXIST) continue;  // taken meanwhile: try the next number
      if (err != 0) {
        throw std::runtime_error("renaming it to " + Quoted(destination) + " failed: " + std::strerror(err));
      }
      result.moved.emplace_back(file, destination);
    }
    for (const auto suffix : companions) {
      const fs::path from = WithSuffix(file, suffix);
      const fs::path to = WithSuffix(destination, suffix);
      const int err = RenameNoReplace(from, to);
      if (err != 0) {
        std::string done = mainExists ? " (the file itself was moved to " + Quoted(destination) + ")" : "";
        throw std::runtime_error("renaming " + Quoted(from) + " to " + Quoted(to) + " failed: " + std::strerror(err) +
                                 done);
      }
      result.moved.emplace_back(from, to);
    }
    SyncDirectory(file.parent_path());
    return result;
  }
  throw std::runtime_error("no free name of the form " + Quoted(WithSuffix(file, ".corrupt-N")));
}

enum class FileState { Absent, Empty, LooksLikeSqlite };

// Looks at the path without SQLite, so that a file that is plainly not a database is set aside before
// SQLite could act on its companions (roll back a -journal, check point or delete a -wal).
// Returns the state or throws Unusable or Inaccessible.
FileState Inspect(const fs::path& file) {
  std::error_code ec;
  const auto link = fs::symlink_status(file, ec);
  if (!fs::exists(link)) {
    if (ec && ec != std::errc::no_such_file_or_directory) throw Inaccessible{"cannot be examined: " + ec.message()};
    return FileState::Absent;
  }
  const auto target = fs::status(file, ec);
  // The link may point into a folder that is not there right now (an unmounted disk): keep it.
  if (!fs::exists(target)) throw Inaccessible{"is a symbolic link to nothing"};
  if (fs::is_directory(target)) throw Unusable{"is a directory, not a file"};
  if (!fs::is_regular_file(target)) throw Unusable{"is not a regular file"};

  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Inaccessible{std::string("cannot be opened: ") + std::strerror(errno)};
  char header[100];
  std::size_t got = 0;
  int readError = 0;
  while (got < sizeof header) {
    const ssize_t n = ::read(fd, header + got, sizeof header - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (readError != 0) throw Inaccessible{std::string("cannot be read: ") + std::strerror(readError)};
  if (got == 0) return FileState::Empty;
  static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its terminating zero
  if (got < sizeof kMagic || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    throw Unusable{"is not an SQLite database"};
  }
  if (got < sizeof header) throw Unusable{"is truncated (shorter than an SQLite header)"};
  return FileState::LooksLikeSqlite;
}

// True when a rollback journal cannot hold anything to restore: shorter than its header, never synced (SQLite
// writes the header's magic only when it syncs the journal, before it touches the database), or recording a
// database that was empty when its transaction began. That is what a first launch killed while creating its
// store leaves beside the empty file.
bool JournalRestoresNothing(const fs::path& journal) {
  static constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(journal, ec))) return false;
  const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  unsigned char header[20];
  std::size_t got = 0;
  bool failed = false;
  while (got < sizeof header) {
    const ssize_t n = ::read(fd, header + got, sizeof header - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) return false;
  if (got < sizeof kJournalMagic || std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) return true;
  if (got < sizeof header) return false;
  // Bytes 16..19: the database's size in pages when the transaction began (big-endian).
  return header[16] == 0 && header[17] == 0 && header[18] == 0 && header[19] == 0;
}

using Values = std::map<std::string, StoredValue>;

// Reads every row, checking each one could have been written by this code.
Values LoadValues(sqlite3* db) {
  Values values;
  Statement select(db, "SELECT key, kind, value FROM settings");
  while (select.Step()) {
    sqlite3_stmt* row = select.get();
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT) throw Unusable{"holds a key that is not text"};
    std::string key = select.Text(0);
    const std::string kind = select.Text(1);
    const int type = sqlite3_column_type(row, 2);
    StoredValue value{StoredValue::Kind::Int};
    if (kind == "int" && type == SQLITE_INTEGER) {
      const std::int64_t v = sqlite3_column_int64(row, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        throw Unusable{"holds an integer out of range"};
      }
      value = StoredValue::OfInt(static_cast<int>(v));
    } else if (kind == "float" && type == SQLITE_NULL) {
      value = StoredValue::OfFloat(std::numeric_limits<float>::quiet_NaN());
    } else if (kind == "float" && type == SQLITE_FLOAT) {
      const double v = sqlite3_column_double(row, 2);
      if (std::isnan(v) || (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) ||
          static_cast<double>(static_cast<float>(v)) != v) {
        throw Unusable{"holds a number that is not a float"};
      }
      value = StoredValue::OfFloat(static_cast<float>(v));
    } else {
      throw Unusable{"holds a value of the wrong type"};
    }
    values.emplace(std::move(key), value);
  }
  return values;
}

void Configure(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// WAL with synchronous=FULL: each commit syncs the log before it returns. Where WAL is not available
// (some file systems), the rollback journal with synchronous=EXTRA, which also syncs the directory after
// the journal is deleted, so that a commit cannot be rolled back afterwards.
void MakeDurable(sqlite3* db) {
  const std::string mode = QueryText(db, "PRAGMA journal_mode=WAL");
  Exec(db, mode == "wal" ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=EXTRA");
  // The store is a few pages: copying the log back every few pages keeps it as small, so that a nearly full disk
  // is not filled by the log itself (by default it grows to 4 MB before it is reused).
  Exec(db, "PRAGMA wal_autocheckpoint=4");
}

void CreateSchema(sqlite3* db) {
  static_assert(kApplicationId == 1415673961 && kSchemaVersion == 1, "keep the PRAGMAs below in step");
  Exec(db, "BEGIN IMMEDIATE");
  try {
    Exec(db, "PRAGMA application_id=1415673961");
    Exec(db, "PRAGMA user_version=1");
    Exec(db, kCreateTable);
    Exec(db, "COMMIT");
  } catch (...) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

DbPtr OpenConnection(const fs::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  DbPtr db(raw);
  if (rc != SQLITE_OK) Throw(db.get(), rc);
  Configure(db.get());
  return db;
}

struct Opened {
  DbPtr db;
  Values values;
  bool readOnly = false;
};

// Opens a file that starts like an SQLite database and checks that it is a sound settings store.
// Throws Unusable (the file is bad) or DbError (SQLite failed; ProvesCorruption tells whether the file is to blame).
Opened OpenExisting(const fs::path& file) {
  Opened opened;
  opened.db = OpenConnection(file, SQLITE_OPEN_READWRITE);
  sqlite3* db = opened.db.get();
  // Until the file has passed the checks, closing must leave any -wal file exactly as it was.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  const std::int64_t applicationId = QueryInt(db, "PRAGMA application_id");
  const std::int64_t userVersion = QueryInt(db, "PRAGMA user_version");
  {
    Statement check(db, "PRAGMA quick_check");
    std::string problems;
    while (check.Step()) {
      const std::string line = check.Text(0);
      if (line != "ok" && problems.size() < 200) problems += (problems.empty() ? "" : "; ") + line;
    }
    if (!problems.empty()) throw Unusable{"failed its integrity check (" + problems + ")"};
  }

  struct SchemaRow {
    std::string type, name, table, sql;
  };
  std::vector<SchemaRow> schema;
  {
    Statement select(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    while (select.Step()) schema.push_back({select.Text(0), select.Text(1), select.Text(2), select.Text(3)});
  }

  opened.readOnly = sqlite3_db_readonly(db, "main") == 1;
  if (schema.empty() && applicationId == 0 && userVersion == 0) {
    // A valid database with nothing in it (such as one left by a crash while it was being created).
    if (opened.readOnly) throw DbError(SQLITE_READONLY, "the file is read-only");
    CreateSchema(db);
  } else {
    if (applicationId != kApplicationId) throw Unusable{"is an SQLite database of some other program"};
    if (userVersion != kSchemaVersion) {
      throw Unusable{"has settings format version " + std::to_string(userVersion) + ", not " +
                     std::to_string(kSchemaVersion)};
    }
    if (schema.size() != 1 || schema[0].type != "table" || schema[0].name != "settings" ||
        schema[0].table != "settings" || schema[0].sql != kCreateTable) {
      throw Unusable{"has tables of the wrong shape"};
    }
    opened.values = LoadValues(db);
  }

  if (!opened.readOnly) MakeDurable(db);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return opened;
}

// Creates a new store in place of an absent (or empty) file.
DbPtr CreateFresh(const fs::path& file) {
  DbPtr db = OpenConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (sqlite3_db_readonly(db.get(), "main") == 1) throw DbError(SQLITE_READONLY, "the file is read-only");
  CreateSchema(db.get());
  MakeDurable(db.get());
  SyncDirectory(file.parent_path());
  return db;
}

void ReportToStderr(const std::string& message) { std::cerr << "stored settings: " << message << '\n'; }

bool SameValue(const StoredValue& a, const StoredValue& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == StoredValue::Kind::Int) return a.intValue == b.intValue;
  return compat::BitCast<std::uint32_t>(a.floatValue) == compat::BitCast<std::uint32_t>(b.floatValue);
}

}  // namespace

StoredSettings::StoredSettings(fs::path file, Reporter report, bool fileBacked)
    : file_(std::move(file)), report_(std::move(report)), fileBacked_(fileBacked) {
  if (!report_) report_ = ReportToStderr;
}

StoredSettings::~StoredSettings() { sqlite3_close_v2(db_); }

std::unique_ptr<StoredSettings> StoredSettings::Open(const fs::path& file, Reporter report) {
  std::unique_ptr<StoredSettings> store(new StoredSettings(file, std::move(report), true));
  store->OpenFile();
  return store;
}

std::unique_ptr<StoredSettings> StoredSettings::InMemory() {
  return std::unique_ptr<StoredSettings>(new StoredSettings({}, nullptr, false));
}

void StoredSettings::OpenFile() {
  const std::string memoryOnly = "; settings are kept in memory only and will not be saved";
  const std::string name = "settings file " + Quoted(file_);

  std::error_code ec;
  if (file_.has_parent_path()) {
    fs::create_directories(file_.parent_path(), ec);
    if (ec) {
      report_("Could not create the folder " + Quoted(file_.parent_path()) + " for the " + name + ": " + ec.message() +
              memoryOnly);
      return;
    }
  }

  // Why the file on disk cannot be used, if its bytes prove it. Any other failure leaves the file as it is.
  std::optional<std::string> unusable;
  try {
    const FileState state = Inspect(file_);
    std::vector<std::string_view> companions;
    for (const auto suffix : kCompanionSuffixes) {
      if (Exists(WithSuffix(file_, suffix))) companions.push_back(suffix);
    }
    if (state == FileState::LooksLikeSqlite) {
      Opened opened = OpenExisting(file_);
      db_ = opened.db.release();
      values_ = std::move(opened.values);
      readOnly_ = opened.readOnly;
      if (opened.readOnly) report_("The " + name + " is read-only; changes to settings will not be saved");
      return;
    }
    const fs::path journal = WithSuffix(file_, "-journal");
    if (state == FileState::Empty && companions.size() == 1 && companions[0] == "-journal" &&
        JournalRestoresNothing(journal)) {
      // A store whose creation never finished: nothing was ever saved in it, so it is simply created again.
      if (!fs::remove(journal, ec) && ec) {
        throw Inaccessible{"has a leftover journal " + Quoted(journal) + " that cannot be removed: " + ec.message()};
      }
    } else if (!companions.empty()) {
      // SQLite would delete journal files that lie beside an absent or empty database: keep them instead.
      unusable = state == FileState::Absent ? "is missing but its journal files are present"
                                            : "is empty but has journal files beside it";
    }
  } catch (const Unusable& e) {
    unusable = e.reason;
  } catch (const Inaccessible& e) {
    report_("The " + name + " " + e.reason + "; it was left as it is" + memoryOnly);
    return;
  } catch (const DbError& e) {
    if (!ProvesCorruption(e.code)) {
      report_("Could not open the " + name + ": " + e.what() + "; it was left as it is" + memoryOnly);
      return;
    }
    unusable = std::string("cannot be used: ") + e.what();
  }

  std::string movedNote;
  if (unusable) {
    MovedAside moved;
    try {
      moved = MoveAside(file_);
    } catch (const std::exception& e) {
      report_("The " + name + " " + *unusable + ", and it could not be moved aside (" + e.what() +
              "); no file was overwritten or deleted" + memoryOnly);
      return;
    }
    const bool mainMoved = !moved.moved.empty() && moved.moved.front().first == file_;
    movedNote = "The " + name + " " + *unusable + "; ";
    movedNote += mainMoved ? "it was moved aside to " + Quoted(moved.destination) : "they were moved aside";
    for (const auto& [from, to] : moved.moved) {
      if (from == file_) continue;
      movedNote += (mainMoved ? ", with " : ", ") + Quoted(from) + " moved to " + Quoted(to);
    }
  }

  try {
    db_ = CreateFresh(file_).release();
  } catch (const DbError& e) {
    report_((movedNote.empty() ? std::string("A new ") : movedNote + ", but a new ") + name +
            " could not be created: " + e.what() + memoryOnly);
    return;
  }
  if (!movedNote.empty()) report_(movedNote + "; a new empty settings store was created in its place");
}

void StoredSettings::CheckThread() const {
  ENGINE_ASSERT(std::this_thread::get_id() == thread_,
                "stored settings are used only on the thread that made them (hand work over to it instead)");
}

int StoredSettings::GetInt(const std::string& key, int defaultValue) const {
  CheckThread();
  const auto it = values_.find(key);
  if (it == values_.end() || it->second.kind != StoredValue::Kind::Int) return defaultValue;
  return it->second.intValue;
}

float StoredSettings::GetFloat(const std::string& key, float defaultValue) const {
  CheckThread();
  const auto it = values_.find(key);
  if (it == values_.end() || it->second.kind != StoredValue::Kind::Float) return defaultValue;
  return it->second.floatValue;
}

bool StoredSettings::HasKey(const std::string& key) const {
  CheckThread();
  return values_.contains(key);
}

void StoredSettings::SetInt(const std::string& key, int value) { Write(key, StoredValue::OfInt(value)); }

void StoredSettings::SetFloat(const std::string& key, float value) { Write(key, StoredValue::OfFloat(value)); }

void StoredSettings::Write(const std::string& key, const StoredValue& value) {
  CheckThread();
  const auto [it, inserted] = values_.try_emplace(key, value);
  bool changed = inserted;
  if (!inserted && !SameValue(it->second, value)) {
    if (!unsaved_.contains(key)) diskBefore_.emplace(key, it->second);
    it->second = value;
    changed = true;
  }
  if (changed) {
    if (inserted && !unsaved_.contains(key)) diskBefore_.emplace(key, std::nullopt);
    unsaved_.insert(key);
    if (CommitsAtOnce(key)) uncommittedProgress_ = true;
  }
  if (observer_) {
    const WriteObserver observer = observer_;  // the observer may replace itself
    observer(key, value);
  }
}

bool StoredSettings::Save() {
  CheckThread();
  if (!fileBacked_) {
    MarkSaved();
    return true;
  }
  if (!db_) {
    if (unsaved_.empty()) return true;
    const std::string reason = "no settings file is open for " + Quoted(file_);
    report_("Settings were not saved: " + reason + " (" + Changes(unsaved_.size()) + " kept in memory only)");
    uncommittedProgress_ = false;
    Notify(SaveOutcome{false, reason, false, unsaved_.size()});
    return false;
  }
  if (unsaved_.empty()) return true;

  try {
    Exec(db_, "BEGIN IMMEDIATE");
    try {
      {
        Statement upsert(db_, kUpsert);
        for (const std::string& key : unsaved_) {
          const StoredValue& value = values_.at(key);
          upsert.Check(sqlite3_bind_text64(upsert.get(), 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8));
          if (value.kind == StoredValue::Kind::Int) {
            upsert.Check(sqlite3_bind_text(upsert.get(), 2, "int", -1, SQLITE_STATIC));
            upsert.Check(sqlite3_bind_int(upsert.get(), 3, value.intValue));
          } else {
            upsert.Check(sqlite3_bind_text(upsert.get(), 2, "float", -1, SQLITE_STATIC));
            if (std::isnan(value.floatValue)) {
              upsert.Check(sqlite3_bind_null(upsert.get(), 3));
            } else {
              upsert.Check(sqlite3_bind_double(upsert.get(), 3, static_cast<double>(value.floatValue)));
            }
          }
          upsert.Step();
          upsert.Reset();
        }
      }
      Exec(db_, "COMMIT");
    } catch (...) {
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const DbError& e) {
    const bool full = (e.code & 0xff) == SQLITE_FULL;
    const std::string reason = full ? std::string("the disk is full") : std::string(e.what());
    report_("Could not save settings to " + Quoted(file_) + ": " + e.what() + " (" + Changes(unsaved_.size()) +
            " kept, to be written by the next save)");
    // Kept for the next save, which is the next commit: not retried on every end of game code meanwhile.
    uncommittedProgress_ = false;
    Notify(SaveOutcome{false, reason, full, unsaved_.size()});
    return false;
  }
  const std::size_t written = unsaved_.size();
  MarkSaved();
  Notify(SaveOutcome{true, {}, false, written});
  return true;
}

void StoredSettings::MarkSaved() {
  unsaved_.clear();
  diskBefore_.clear();
  uncommittedProgress_ = false;
}

void StoredSettings::Notify(const SaveOutcome& outcome) {
  if (!saveObserver_) return;
  const SaveObserver observer = saveObserver_;  // the observer may replace itself
  observer(outcome);
}

bool StoredSettings::HasUnsavedChanges() const { return !unsaved_.empty(); }

std::vector<std::pair<std::string, StoredValue>> StoredSettings::All() const {
  return {values_.begin(), values_.end()};  // std::string orders by unsigned bytes
}

std::vector<std::pair<std::string, StoredValue>> StoredSettings::OnDisk() const {
  if (!fileBacked_ || unsaved_.empty()) return All();
  std::vector<std::pair<std::string, StoredValue>> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) {
    const auto before = diskBefore_.find(key);
    if (before == diskBefore_.end()) {
      out.emplace_back(key, value);
    } else if (before->second) {
      out.emplace_back(key, *before->second);
    }
  }
  return out;
}

std::vector<std::string> StoredSettings::UnsavedKeys() const { return {unsaved_.begin(), unsaved_.end()}; }

void StoredSettings::SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

void StoredSettings::SetSaveObserver(SaveObserver observer) { saveObserver_ = std::move(observer); }

void StoredSettings::SetCommitPolicy(CommitPolicy policy) { commitPolicy_ = std::move(policy); }

bool StoredSettings::CommitsAtOnce(std::string_view key) const { return commitPolicy_ && commitPolicy_(key); }

const fs::path& StoredSettings::File() const { return file_; }

bool StoredSettings::IsPersistent() const { return db_ != nullptr; }

bool StoredSettings::IsReadOnly() const { return readOnly_; }

}  // namespace engine
