#pragma once

// The small layer over SQLite that the stored settings and the analytics event queue share: errors as exceptions
// with the extended result code, prepared statements of constant SQL (outside values only ever arrive as bound
// parameters), and the one test of whether a failure proves the file itself damaged.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine::sqlite {

// An SQLite call failed; `code` is the extended result code.
struct DbError : std::runtime_error {
  DbError(int c, const std::string& message) : std::runtime_error(message), code(c) {}
  int code;
};

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

[[noreturn]] inline void Throw(sqlite3* db, int rc) {
  throw DbError(db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// The only SQLite errors that prove the file itself is damaged. Every other failure (cannot open, I/O error,
// permission, lock, memory, full disk) says nothing about what is in it.
inline bool ProvesCorruption(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) Throw(db_, rc);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // True while a row is available; false when the statement is done.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw(db_, rc);
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  void Check(int rc) {
    if (rc != SQLITE_OK) Throw(db_, rc);
  }
  sqlite3_stmt* get() const { return stmt_; }

  void Bind(int index, const std::string& text) {
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  }
  void Bind(int index, std::int64_t value) { Check(sqlite3_bind_int64(stmt_, index, value)); }

  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int bytes = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs a constant statement to completion.
inline void Exec(sqlite3* db, const char* sql) {
  Statement stmt(db, sql);
  while (stmt.Step()) {
  }
}

// Runs a constant statement that yields one integer (PRAGMA application_id and the like).
inline std::int64_t QueryInt(sqlite3* db, const char* sql) {
  Statement stmt(db, sql);
  std::int64_t value = 0;
  if (stmt.Step()) value = stmt.Int(0);
  while (stmt.Step()) {
  }
  return value;
}

inline std::string QueryText(sqlite3* db, const char* sql) {
  Statement stmt(db, sql);
  std::string value;
  if (stmt.Step()) value = stmt.Text(0);
  while (stmt.Step()) {
  }
  return value;
}

}  // namespace engine::sqlite
