/*
 * Keeps events in order in an SQLite file until they are delivered, with memory as the fallback. A
 * pushed event first joins unstored_, and the whole list is then written to the table; after a
 * failed write it stays there and is retried by the next Push or Oldest. Reading a batch does not
 * delete it: the caller removes events by id afterwards, so one may be read more than once.
 * Opening moves a damaged or foreign file aside and starts a new one. Calls after opening hold one
 * mutex throughout, and the reporter may run while it is held.
 */
#include "platform/services_http/event_queue.h"

#include "platform/sqlite_db.h"

#include <cstdint>
#include <stdexcept>
#include <system_error>

namespace engine::services {
namespace {

namespace fs = std::filesystem;
using sqlite::DbError;
using sqlite::Exec;
using sqlite::ProvesCorruption;
using sqlite::QueryInt;
using sqlite::Statement;
using sqlite::Throw;

// Marks the file as this game's event queue ("TxEv") and versions its schema.
constexpr std::int64_t kApplicationId = 0x54784576;
// A file with another version is set aside, not migrated.
constexpr std::int64_t kSchemaVersion = 1;
// How long a statement waits for another connection's lock before failing; the calling thread is
// blocked meanwhile.
constexpr int kBusyTimeoutMs = 2000;

// The file is readable but is not a sound queue of ours.
struct Unusable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs `work` in one write transaction, rolled back when it throws.
template <class F>
void InTransaction(sqlite3* db, F&& work) {
  // IMMEDIATE takes the write lock up front, so a busy database fails here, before any of the work
  // has run.
  Exec(db, "BEGIN IMMEDIATE");
  try {
    work();
    Exec(db, "COMMIT");
  } catch (...) {
    // SQLite rolls back by itself on some errors, and autocommit is then already on. The result of
    // ROLLBACK is ignored so that the first error is the one rethrown.
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

sqlite3* OpenConnection(const std::string& name) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails. The message belongs to it, so
    // the error is built before the close.
    DbError error(db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    throw error;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  return db;
}

void CreateSchema(sqlite3* db) {
  static_assert(kApplicationId == 1417168246 && kSchemaVersion == 1, "keep the PRAGMAs below in step");
  // The marks and the table are committed together. A kill midway leaves id 0 and no objects,
  // which Prepare takes for a new file.
  InTransaction(db, [&] {
    Exec(db, "PRAGMA application_id=1417168246");
    Exec(db, "PRAGMA user_version=1");
    // AUTOINCREMENT never reuses a seq, even after the newest rows are deleted, so ordering by seq
    // remains insertion order.
    Exec(db,
         "CREATE TABLE events (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, body TEXT NOT NULL)");
  });
}

// Checks that a file SQLite could open is a sound queue of ours, creating the schema in a new one.
void Prepare(sqlite3* db) {
  // SQLite opens files lazily, so a file that is no database fails at this first read, not in
  // OpenConnection.
  const std::int64_t applicationId = QueryInt(db, "PRAGMA application_id");
  const std::int64_t objects = QueryInt(db, "SELECT count(*) FROM sqlite_master");
  // Both must be zero: a database with id 0 that already holds tables belongs to something else
  // and is rejected below.
  if (applicationId == 0 && objects == 0) {
    // WAL: a commit is in the log before Push returns, and a kill cannot undo it. NORMAL syncs at checkpoints
    // only: the game's thread never waits for the disk, and only a power cut can take the newest events.
    Exec(db, "PRAGMA journal_mode=WAL");
    CreateSchema(db);
  } else if (applicationId != kApplicationId || QueryInt(db, "PRAGMA user_version") != kSchemaVersion) {
    throw Unusable("is not an analytics event queue of this game");
  } else {
    Statement check(db, "PRAGMA quick_check");
    while (check.Step()) {
      if (check.Text(0) != "ok") throw Unusable("is damaged (" + check.Text(0) + ")");
    }
    Exec(db, "PRAGMA journal_mode=WAL");
  }
  Exec(db, "PRAGMA synchronous=NORMAL");
}

fs::path WithSuffix(const fs::path& path, const std::string& suffix) { return fs::path(path.native() + suffix); }

// Renames the file and its companions to the first free "<file>.corrupt-<N>"; the new name.
fs::path SetAside(const fs::path& file) {
  std::error_code ec;
  for (int n = 1; n < 100000; ++n) {
    const fs::path target = WithSuffix(file, ".corrupt-" + std::to_string(n));
    // A leftover "-wal" also makes a name taken, since the renamed database would otherwise be
    // paired with a foreign log.
    if (fs::exists(target, ec) || fs::exists(WithSuffix(target, "-wal"), ec)) continue;
    fs::rename(file, target);
    // Companions must move too: a log left behind would sit beside the new database created under
    // the old name.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
      if (fs::exists(WithSuffix(file, companion), ec))
        fs::rename(WithSuffix(file, companion), WithSuffix(target, companion));
    }
    return target;
  }
  throw std::runtime_error("no free name to set it aside");
}

}  // namespace

std::unique_ptr<EventQueue> EventQueue::Open(const std::filesystem::path& file, Reporter report) {
  std::unique_ptr<EventQueue> queue(new EventQueue(file, std::move(report)));
  queue->OpenFile();
  return queue;
}

EventQueue::EventQueue(std::filesystem::path file, Reporter report)
    : file_(std::move(file)), report_(std::move(report)) {
  if (!report_) report_ = [](const std::string&) {};
}

EventQueue::~EventQueue() {
  // The prepared statement goes first; close_v2 would keep the connection alive until its last
  // statement is finalized.
  insert_.reset();
  sqlite3_close_v2(db_);
}

void EventQueue::OpenFile() {
  const std::string where = "analytics: the event queue \"" + file_.filename().string() + "\" ";
  std::error_code ec;
  if (!file_.parent_path().empty()) fs::create_directories(file_.parent_path(), ec);
  // The first attempt may find an unusable file and move it away; the second then starts with a
  // new one. If that fails as well, the loop ends with db_ null and the memory database below is
  // used.
  for (int attempt = 0; attempt < 2 && !db_; ++attempt) {
    sqlite3* db = nullptr;
    std::string unusable;
    try {
      db = OpenConnection(file_.string());
      Prepare(db);
      db_ = db;
      persistent_ = true;
      return;
    } catch (const Unusable& e) {
      unusable = e.what();
    } catch (const DbError& e) {
      // Only proven corruption moves the file. After other errors, such as a lock held elsewhere,
      // it stays in place with its events for a later launch.
      if (ProvesCorruption(e.code)) {
        unusable = std::string("is damaged (") + e.what() + ")";
      } else {
        sqlite3_close_v2(db);
        report_(where + "cannot be opened (" + e.what() + "); events are kept in memory for this launch");
        break;
      }
    }
    // Closed before the rename, so that no open connection still uses the files being moved. A
    // null db, left by a failed open, is accepted.
    sqlite3_close_v2(db);
    try {
      const fs::path aside = SetAside(file_);
      report_(where + unusable + "; it was moved to \"" + aside.filename().string() + "\" and a new queue started");
    } catch (const std::exception& e) {
      report_(where + unusable + " and could not be set aside (" + e.what() +
              "); events are kept in memory for this launch");
      break;
    }
  }
  try {
    // persistent_ is not set on this path, so Push does not report events as durable. If even this
    // open fails, db_ stays null and events collect in unstored_.
    db_ = OpenConnection(":memory:");
    CreateSchema(db_);
  } catch (const DbError& e) {
    report_(std::string("analytics: no event queue, not even in memory (") + e.what() + ")");
  }
}

bool EventQueue::WriteUnstored() {
  if (unstored_.empty()) return true;
  if (!db_) return false;
  try {
    // OR IGNORE skips an id that is already in the table, so pushing it again keeps the first body
    // and is not an error.
    if (!insert_) insert_ = std::make_unique<Statement>(db_, "INSERT OR IGNORE INTO events (id, body) VALUES (?1, ?2)");
    Statement& insert = *insert_;
    auto insertAll = [&] {
      insert.Reset();  // after a failed step too
      for (const Entry& e : unstored_) {
        insert.Bind(1, e.id);
        insert.Bind(2, e.body);
        insert.Step();
        insert.Reset();
      }
    };
    // One statement is a transaction of its own; several are written together or not at all.
    if (unstored_.size() == 1) {
      insertAll();
    } else {
      InTransaction(db_, insertAll);
    }
  } catch (const DbError& e) {
    // Reported once per outage; the flag is cleared by the next write that succeeds.
    if (!writeFailing_) {
      report_(std::string("analytics: events cannot be written to the queue (") + e.what() +
              "); they are kept in memory and written once it works again");
    }
    writeFailing_ = true;
    return false;
  }
  if (writeFailing_) report_("analytics: the queue is written again");
  writeFailing_ = false;
  // Reached only when the whole list is in the table. After a failure all entries stay for the
  // next try.
  unstored_.clear();
  return true;
}

bool EventQueue::Push(const std::string& id, const std::string& body) {
  std::lock_guard lock(mutex_);
  unstored_.push_back({id, body});
  // False does not mean the event is lost: it may be in the memory database or still in unstored_,
  // so the caller need not push it again.
  return WriteUnstored() && persistent_;
}

std::vector<EventQueue::Entry> EventQueue::Oldest(std::size_t maxCount, std::size_t maxBytes) {
  std::lock_guard lock(mutex_);
  WriteUnstored();
  std::vector<Entry> out;
  std::size_t bytes = 0;
  auto fits = [&](const std::string& body) {
    // The first event is accepted whatever its size, or one larger than maxBytes would block the
    // queue for good. With maxBytes 100 and bodies of 60, 30 and 20, the first two are taken (90)
    // and the third would make 110.
    return out.size() < maxCount && (out.empty() || bytes + body.size() <= maxBytes);
  };
  if (db_) {
    try {
      Statement select(db_, "SELECT id, body FROM events ORDER BY seq LIMIT ?1");
      select.Bind(1, static_cast<std::int64_t>(maxCount));
      while (select.Step()) {
        std::string body = select.Text(1);
        // Stops at the first event that does not fit instead of looking for a smaller one, which
        // keeps the order.
        if (!fits(body)) return out;
        bytes += body.size();
        out.push_back({select.Text(0), std::move(body)});
      }
    } catch (const DbError& e) {
      report_(std::string("analytics: the event queue cannot be read (") + e.what() + ")");
      return out;
    }
  }
  // Unwritten events come last because they are newer than the stored ones: each successful write
  // empties the whole list.
  for (const Entry& e : unstored_) {
    if (!fits(e.body)) break;
    bytes += e.body.size();
    out.push_back(e);
  }
  return out;
}

std::size_t EventQueue::Remove(const std::vector<std::string>& ids) {
  std::lock_guard lock(mutex_);
  std::size_t removed = 0;
  for (const std::string& id : ids) {
    std::erase_if(unstored_, [&](const Entry& e) {
      if (e.id != id) return false;
      ++removed;
      return true;
    });
  }
  if (!db_ || ids.empty()) return removed;
  try {
    std::size_t fromFile = 0;
    InTransaction(db_, [&] {
      Statement remove(db_, "DELETE FROM events WHERE id = ?1");
      for (const std::string& id : ids) {
        remove.Bind(1, id);
        remove.Step();
        fromFile += static_cast<std::size_t>(sqlite3_changes(db_));
        remove.Reset();
      }
    });
    // Added only after the commit, so deletions that were rolled back are not counted.
    removed += fromFile;
  } catch (const DbError& e) {
    // They stay queued and are sent again; the endpoint drops the repeats by id.
    report_(std::string("analytics: delivered events could not be removed from the queue (") + e.what() + ")");
  }
  return removed;
}

std::size_t EventQueue::Size() {
  std::lock_guard lock(mutex_);
  std::size_t size = unstored_.size();
  if (!db_) return size;
  try {
    size += static_cast<std::size_t>(QueryInt(db_, "SELECT count(*) FROM events"));
  } catch (const DbError& e) {
    report_(std::string("analytics: the event queue cannot be read (") + e.what() + ")");
  }
  return size;
}

std::size_t EventQueue::TrimTo(std::size_t maxEvents) {
  std::lock_guard lock(mutex_);
  if (!db_) return 0;
  try {
    const auto count = static_cast<std::size_t>(QueryInt(db_, "SELECT count(*) FROM events"));
    // Also keeps the unsigned subtraction below from wrapping. With 120 rows and a limit of 100,
    // the 20 lowest seq values are deleted; events still in unstored_ are neither counted nor
    // trimmed.
    if (count <= maxEvents) return 0;
    Statement trim(db_, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?1)");
    trim.Bind(1, static_cast<std::int64_t>(count - maxEvents));
    trim.Step();
    return static_cast<std::size_t>(sqlite3_changes(db_));
  } catch (const DbError& e) {
    report_(std::string("analytics: the event queue cannot be trimmed (") + e.what() + ")");
    return 0;
  }
}

}  // namespace engine::services
