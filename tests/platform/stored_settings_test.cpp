/*
 * Checks a key/value settings store against real SQLite files: values and their kinds, saved
 * against unsaved changes, observers, and what becomes of files that are damaged, foreign, blocked
 * or half created. A typical test opens a store through the fixture, writes, saves, destroys it
 * and opens the same path again to see what the file holds. The fixture gives each test a fresh
 * folder and gathers the stores' messages in one vector, so the number of reports is part of the
 * expected result. Conditions that would disturb the test runner, such as a kill or a lowered
 * resource limit, are set up in a forked child whose exit code names the check that failed.
 */
#include "platform/stored_settings.h"

#include "platform/assert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::StoredValue;
using Store = engine::StoredSettings;
using ::testing::HasSubstr;

// A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
// rely on the content therefore also check that it is not empty or that the file exists.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // Truncation replaces the old content whole. Writing "" still creates the file with length zero,
  // which the tests of empty databases and journals depend on.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Appends to the file name itself, where operator/ would add a path component: "settings.db" with
// "-wal" gives "settings.db-wal", the name under which SQLite looks for the companion file.
fs::path WithSuffix(const fs::path& path, const std::string& suffix) { return fs::path(path.native() + suffix); }

// symlink_status() looks at the link and not at its target, so a link that points to nothing still
// counts as existing. A plain fs::exists(path) would answer false for it.
bool Exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

// Compares file contents without printing them (they are binary and large).
::testing::AssertionResult HasBytes(const fs::path& path, const std::string& expected) {
  if (!fs::exists(fs::symlink_status(path))) return ::testing::AssertionFailure() << path << " does not exist";
  const std::string actual = ReadBytes(path);
  if (actual == expected) return ::testing::AssertionSuccess();
  // Ends at the first differing index, or at the shorter length when one content is a prefix of
  // the other: "abc" against "abd" gives 2, "abc" against "abcd" gives 3.
  std::size_t first = 0;
  while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) ++first;
  return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, expected " << expected.size()
                                       << "; they differ from byte " << first;
}

// Floats are compared by bit pattern because == hides differences: 0.0f == -0.0f is true although
// the bits are 0x00000000 and 0x80000000, and a NaN is unequal even to itself.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Runs constant SQL on a file with a plain SQLite connection (to make foreign or damaged files).
void RunSql(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  // The message is copied before SQLite's buffer is freed, and the connection is closed before the
  // last assertion, because a failing ASSERT returns from the function at once and would leave the
  // file open.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The sequence of mt19937 is fixed by the C++ standard, so the same size and seed give the same
// bytes on each run. Different seeds let a test tell which of several garbage files ended up
// where.
std::string Garbage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Every test gets its own folder under the system's temporary folder, removed afterwards.
class StoredSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::random_device random;
    // The process id and the random number keep two runs of the same test from sharing a folder,
    // which matters because the tests count reports and expect exact .corrupt-N names.
    dir_ = fs::temp_directory_path() / ("stored_settings_test-" + std::string(info->name()) + "-" +
                                        std::to_string(::getpid()) + "-" + std::to_string(random()));
    fs::create_directories(dir_);
  }

  void TearDown() override {
    // The error_code overloads keep cleanup from throwing when a test has left something that
    // cannot be walked or removed.
    std::error_code ec;
    // Give back permissions a test took away, so everything can be removed.
    for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      // A folder is visited before its contents, so its permissions are back by the time
      // increment() descends into it. A successful increment() clears ec, so one entry whose
      // permissions cannot be changed does not end the walk.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir_, ec);
  }

  fs::path File() const { return dir_ / "settings.db"; }

  std::unique_ptr<Store> OpenStore() { return OpenStore(File()); }
  std::unique_ptr<Store> OpenStore(const fs::path& file) {
    // Every store opened here reports into the same vector, so reports add up over several opens
    // in a test. The callback holds a pointer to the fixture, so a store must not report after the
    // fixture is gone.
    return Store::Open(file, [this](const std::string& message) { reports_.push_back(message); });
  }

  // A store file with the given ints, saved and closed.
  void MakeStore(const std::vector<std::pair<std::string, int>>& values) {
    // The store is local, so its connection is closed when the helper returns and the file can
    // then be damaged or replaced. A failing ASSERT leaves only this helper, not the test that
    // called it.
    auto store = OpenStore();
    for (const auto& [key, value] : values) store->SetInt(key, value);
    ASSERT_TRUE(store->Save());
  }

  // Checks the usual outcome of opening a bad file: one report naming the file and the place it went,
  // the bytes kept there, and a new empty store that works and saves.
  void ExpectMovedAsideAndReplaced(const std::string& originalBytes, const std::string& destinationName) {
    // Precondition: reports_ is empty, since exactly one report is expected afterwards. The caller
    // must also have read originalBytes beforehand, because this open moves the file away from its
    // place.
    auto store = OpenStore();
    const fs::path destination = dir_ / destinationName;
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_THAT(reports_[0], HasSubstr(File().string()));
    EXPECT_THAT(reports_[0], HasSubstr(destination.string()));
    ASSERT_TRUE(fs::exists(destination));
    EXPECT_TRUE(HasBytes(destination, originalBytes));
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_TRUE(store->All().empty());

    store->SetInt("after.recovery", 5);
    EXPECT_TRUE(store->Save());
    // Closing first makes the next open read the new file at the original path, so the value 5 has
    // to come from disk and not from the first store's memory.
    store.reset();
    auto reopened = OpenStore();
    EXPECT_EQ(reports_.size(), 1u) << "the new file must open cleanly";
    EXPECT_EQ(reopened->GetInt("after.recovery"), 5);
  }

  fs::path dir_;
  std::vector<std::string> reports_;
};

// ---- reading, writing, defaults ------------------------------------------------------------------

TEST_F(StoredSettings, ReadsOfAbsentKeysAndOfTheWrongTypeYieldTheReadersDefault) {
  enum class Read { IntWithDefault, IntWithoutDefault, FloatWithDefault, FloatWithoutDefault };
  struct Case {
    const char* what;
    std::optional<StoredValue> stored;
    Read read;
    // One column serves both kinds of read: 17, 9, 2.5 and 1.5 are all exact in a double, so the
    // casts in check() lose nothing.
    double expected;
  };
  const Case cases[] = {
      {"absent key, int read with default", std::nullopt, Read::IntWithDefault, 17},
      {"absent key, int read without default", std::nullopt, Read::IntWithoutDefault, 0},
      {"absent key, float read with default", std::nullopt, Read::FloatWithDefault, 2.5},
      {"absent key, float read without default", std::nullopt, Read::FloatWithoutDefault, 0},
      {"float key, int read with default", StoredValue::OfFloat(1.5f), Read::IntWithDefault, 17},
      {"float key, int read without default", StoredValue::OfFloat(1.5f), Read::IntWithoutDefault, 0},
      {"int key, float read with default", StoredValue::OfInt(9), Read::FloatWithDefault, 2.5},
      {"int key, float read without default", StoredValue::OfInt(9), Read::FloatWithoutDefault, 0},
      {"int key, int read", StoredValue::OfInt(9), Read::IntWithDefault, 9},
      {"float key, float read", StoredValue::OfFloat(1.5f), Read::FloatWithDefault, 1.5},
  };

  // The defaults passed here, 17 and 2.5f, are the ones the table expects back for an absent key
  // or a key of the other kind. Changing one side means changing the other.
  auto check = [](const Store& store, const Case& c) {
    SCOPED_TRACE(c.what);
    switch (c.read) {
      case Read::IntWithDefault:
        EXPECT_EQ(store.GetInt("k", 17), static_cast<int>(c.expected));
        break;
      case Read::IntWithoutDefault:
        EXPECT_EQ(store.GetInt("k"), static_cast<int>(c.expected));
        break;
      case Read::FloatWithDefault:
        EXPECT_EQ(store.GetFloat("k", 2.5f), static_cast<float>(c.expected));
        break;
      case Read::FloatWithoutDefault:
        EXPECT_EQ(store.GetFloat("k"), static_cast<float>(c.expected));
        break;
    }
    // Reading has no side effect on the keys: a default returned for an absent key does not create
    // it, and a read of the wrong kind does not remove the stored value.
    EXPECT_EQ(store.HasKey("k"), c.stored.has_value());
  };

  for (const Case& c : cases) {
    // Each row has its own file named after the row, so no value of "k" carries over from an
    // earlier row.
    const fs::path file = dir_ / (std::string(c.what) + ".db");
    auto store = OpenStore(file);
    if (c.stored && c.stored->kind == StoredValue::Kind::Int) store->SetInt("k", c.stored->intValue);
    if (c.stored && c.stored->kind == StoredValue::Kind::Float) store->SetFloat("k", c.stored->floatValue);
    check(*store, c);  // before saving
    ASSERT_TRUE(store->Save());
    store.reset();
    // The temporary store lives until the end of the full expression, so the reference stays valid
    // for the whole of check().
    check(*OpenStore(file), c);  // from the file
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(StoredSettings, IntsRoundTripIncludingNegativeAndExtremeValues) {
  const int values[] = {0, 1, -1, 42, -123456, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  {
    auto store = OpenStore();
    for (int v : values) store->SetInt("int." + std::to_string(v), v);
    for (int v : values) EXPECT_EQ(store->GetInt("int." + std::to_string(v), 7), v);
    ASSERT_TRUE(store->Save());
  }
  auto store = OpenStore();
  // The default 7 is not among the tested values, so a key that was lost cannot pass as one that
  // was stored.
  for (int v : values) EXPECT_EQ(store->GetInt("int." + std::to_string(v), 7), v);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(StoredSettings, FloatsRoundTripBitForBit) {
  using L = std::numeric_limits<float>;
  // The list holds values that a detour through text or a narrower range could change: a negative
  // zero, the smallest subnormal, both infinities and the limits. The literal 16777217.0f is 2^24
  // + 1, which a float cannot hold, so it is already rounded to a neighbour before it is stored.
  const float values[] = {0.0f,         -0.0f,         0.1f,           1.0f / 3.0f, -2.75f,    1e-30f,
                          16777217.0f,  L::max(),      L::lowest(),    L::min(),    -L::min(), L::denorm_min(),
                          L::epsilon(), L::infinity(), -L::infinity(), 3.14159265f, 1.0f,      -1.0f};
  // Keys are numbered by index because names made from the values would collide: std::to_string()
  // prints 1e-30f, L::min() and L::denorm_min() all as "0.000000".
  auto key = [](std::size_t i) { return "float." + std::to_string(i); };
  {
    auto store = OpenStore();
    for (std::size_t i = 0; i < std::size(values); ++i) store->SetFloat(key(i), values[i]);
    for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(Bits(store->GetFloat(key(i))), Bits(values[i])) << i;
    ASSERT_TRUE(store->Save());
  }
  auto store = OpenStore();
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(Bits(store->GetFloat(key(i), 99.0f)), Bits(values[i])) << "value " << values[i];
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(StoredSettings, NanIsStoredAsAFloatNan) {
  {
    auto store = OpenStore();
    store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(store->Save());
  }
  auto store = OpenStore();
  // isnan() is used because a NaN compares unequal to itself. The default 1.0f would show that the
  // key was lost, and the int read below returning its own default shows that the key kept the
  // float kind.
  EXPECT_TRUE(std::isnan(store->GetFloat("nan", 1.0f)));
  EXPECT_EQ(store->GetInt("nan", 3), 3);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(StoredSettings, WritesAreVisibleBeforeSave) {
  auto store = OpenStore();
  store->SetInt("volume", 80);
  EXPECT_EQ(store->GetInt("volume"), 80);
  store->SetInt("volume", 60);
  EXPECT_EQ(store->GetInt("volume"), 60);
  store->SetFloat("sensitivity", 0.75f);
  EXPECT_EQ(store->GetFloat("sensitivity"), 0.75f);
  EXPECT_TRUE(store->HasKey("volume"));
  EXPECT_TRUE(store->HasUnsavedChanges());
}

TEST_F(StoredSettings, WritingAnIntOverAFloatChangesItsKind) {
  {
    auto store = OpenStore();
    store->SetFloat("k", 1.5f);
    store->SetInt("k", 4);
    EXPECT_EQ(store->GetInt("k"), 4);
    EXPECT_EQ(store->GetFloat("k", -1.0f), -1.0f);
    // "k" changes kind while still unsaved, so only its int form reaches the file. "other" is
    // saved as a float first, so the second Save() has to change both the kind and the value of an
    // entry the file already has.
    store->SetFloat("other", 2.0f);
    ASSERT_TRUE(store->Save());
    store->SetInt("other", 3);  // this time over a float that is already on disk
    ASSERT_TRUE(store->Save());
  }
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("k"), 4);
  EXPECT_EQ(store->GetInt("other"), 3);
  EXPECT_EQ(store->GetFloat("other", -1.0f), -1.0f);
  store->SetFloat("k", 0.5f);
  EXPECT_EQ(store->GetFloat("k"), 0.5f);
  EXPECT_EQ(store->GetInt("k", -1), -1);
}

TEST_F(StoredSettings, SavedValueSurvivesReopen) {
  {
    auto store = OpenStore();
    store->SetInt("graphics.quality", 3);
    store->SetFloat("audio.volume", 0.8f);
    ASSERT_TRUE(store->Save());
  }
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("graphics.quality"), 3);
  EXPECT_EQ(store->GetFloat("audio.volume"), 0.8f);
  EXPECT_FALSE(store->HasUnsavedChanges());
  EXPECT_EQ(store->File(), File());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(StoredSettings, UnsavedValueIsNotOnDisk) {
  {
    // The scope ends with two writes pending, so this also shows that destroying a store does not
    // save: the reopened file gives 1 for "saved", not 10, and has no "unsaved".
    auto store = OpenStore();
    store->SetInt("saved", 1);
    ASSERT_TRUE(store->Save());
    store->SetInt("unsaved", 2);
    store->SetInt("saved", 10);  // a change to a saved key, not saved either
  }
  auto store = OpenStore();
  EXPECT_EQ(store->GetInt("saved"), 1);
  EXPECT_FALSE(store->HasKey("unsaved"));
}

TEST_F(StoredSettings, HasUnsavedChangesFollowsWritesAndSaves) {
  auto store = OpenStore();
  EXPECT_FALSE(store->HasUnsavedChanges());
  EXPECT_TRUE(store->Save()) << "saving nothing succeeds";
  store->SetInt("a", 1);
  EXPECT_TRUE(store->HasUnsavedChanges());
  EXPECT_TRUE(store->Save());
  EXPECT_FALSE(store->HasUnsavedChanges());
  store->SetInt("a", 1);  // the same value again changes nothing
  EXPECT_FALSE(store->HasUnsavedChanges());
  store->SetFloat("a", 1.0f);  // the same number of another kind is a change
  EXPECT_TRUE(store->HasUnsavedChanges());
}

TEST_F(StoredSettings, SavedValueSurvivesTheProcessBeingKilledRightAfterSave) {
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child opens its own store, because an SQLite connection must not be carried across
    // fork(). SIGKILL cannot be caught, so no destructor or orderly close runs after it, and what
    // the parent finds later is owed to Save() alone.
    auto store = Store::Open(File(), [](const std::string&) {});
    store->SetInt("saved.int", 42);
    store->SetFloat("saved.float", 0.1f);
    if (!store->Save()) ::_exit(2);
    store->SetInt("unsaved.int", 7);
    ::raise(SIGKILL);
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child has to die by the signal. A normal exit means it stopped earlier, and only then does
  // WEXITSTATUS carry a meaningful code for the message.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status) << " (2: Save failed)";
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  auto store = OpenStore();
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(store->GetInt("saved.int"), 42);
  EXPECT_EQ(Bits(store->GetFloat("saved.float")), Bits(0.1f));
  EXPECT_FALSE(store->HasKey("unsaved.int"));
}

TEST_F(StoredSettings, UseFromAnotherThreadIsAProgrammerError) {
  auto store = engine::StoredSettings::InMemory();
  std::vector<std::string> asserts;
  // The recording handler lets the calls go on after an assert, so a single thread can show that
  // SetInt, GetInt and Save each raise one.
  auto previous =
      engine::SetAssertHandler([&](const std::string& message, const char*, int) { asserts.push_back(message); });
  std::thread([&] {
    store->SetInt("Coins", 5);
    store->GetInt("Coins");
    store->Save();
  }).join();
  // The thread has been joined, so the vector can be read without a lock. Three calls from the
  // wrong thread give three asserts in call order, the first from SetInt.
  ASSERT_EQ(asserts.size(), 3u);
  EXPECT_NE(asserts[0].find("only on the thread that made them"), std::string::npos);
  asserts.clear();
  store->SetInt("Coins", 6);
  EXPECT_EQ(store->GetInt("Coins"), 6);
  EXPECT_TRUE(asserts.empty()) << "its own thread is fine";
  // The recording handler refers to this test's local vector, so the former handler is put back
  // before that vector is destroyed.
  engine::SetAssertHandler(std::move(previous));
}

TEST_F(StoredSettings, ParentFoldersAreCreated) {
  const fs::path file = dir_ / "a" / "b" / "c" / "settings.db";
  {
    auto store = OpenStore(file);
    EXPECT_TRUE(store->IsPersistent());
    store->SetInt("x", 1);
    ASSERT_TRUE(store->Save());
  }
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(OpenStore(file)->GetInt("x"), 1);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(StoredSettings, AnEmptyFileIsTakenAsANewStore) {
  // A file of length zero holds nothing worth keeping, so it is used in place: no report and no
  // .corrupt-1 copy are expected, unlike for a file with foreign content.
  WriteBytes(File(), "");
  {
    auto store = OpenStore();
    EXPECT_TRUE(store->IsPersistent());
    store->SetInt("x", 1);
    ASSERT_TRUE(store->Save());
  }
  EXPECT_EQ(OpenStore()->GetInt("x"), 1);
  EXPECT_TRUE(reports_.empty());
  EXPECT_FALSE(fs::exists(WithSuffix(File(), ".corrupt-1")));
}

// ---- damaged and unusable files ------------------------------------------------------------------

TEST_F(StoredSettings, GarbageFileIsReportedMovedAsideIntactAndReplaced) {
  const std::string garbage = Garbage(10000, 1);
  WriteBytes(File(), garbage);
  ExpectMovedAsideAndReplaced(garbage, "settings.db.corrupt-1");
}

TEST_F(StoredSettings, TextFileIsReportedMovedAsideIntactAndReplaced) {
  const std::string text = "volume=80\nquality=high\n";
  WriteBytes(File(), text);
  ExpectMovedAsideAndReplaced(text, "settings.db.corrupt-1");
}

TEST_F(StoredSettings, DatabaseWithTheWrongSchemaIsReportedMovedAsideIntactAndReplaced) {
  struct Case {
    const char* what;
    // Builds the bad file at File(). It runs inside the loop after the folder has been emptied, so
    // each row starts from nothing and each can expect the number 1 in .corrupt-1.
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a settings table of another shape",
       [&] {
         RunSql(File(),
                "CREATE TABLE settings (name TEXT PRIMARY KEY, value INTEGER); "
                "INSERT INTO settings VALUES ('volume', 80);");
       }},
      {"another program's tables",
       [&] {
         RunSql(File(),
                "CREATE TABLE scores (player TEXT, points INTEGER); "
                "INSERT INTO scores VALUES ('ann', 3);");
       }},
      {"our table plus a foreign one",
       [&] {
         // Starts from a valid store and adds a single table, so the store's own table and data
         // are intact and the extra table is the one thing to object to.
         MakeStore({{"volume", 80}});
         RunSql(File(), "CREATE TABLE extra (x);");
       }},
      {"our table with a trigger added",
       [&] {
         MakeStore({{"volume", 80}});
         RunSql(File(), "CREATE TRIGGER t AFTER INSERT ON settings BEGIN SELECT 1; END;");
       }},
      {"a value of the wrong type",
       [&] {
         MakeStore({{"volume", 80}});
         // Switching off CHECK constraints for this connection lets the UPDATE put text into an
         // int entry that the table's own constraints could refuse.
         RunSql(File(), "PRAGMA ignore_check_constraints=ON; UPDATE settings SET value = 'loud';");
       }},
      {"our table's name and columns without its constraints",
       [&] {
         RunSql(File(),
                "PRAGMA application_id=1415673961; PRAGMA user_version=1; "
                "CREATE TABLE settings (key TEXT NOT NULL PRIMARY KEY, kind TEXT, value) WITHOUT ROWID;");
       }},
      {"an integer out of range",
       [&] {
         MakeStore({{"volume", 80}});
         // 1099511627776 is 2^40. SQLite integers have 64 bits, so the file holds it without
         // trouble, but it is far above 2147483647, the largest value a 32-bit int can return.
         RunSql(File(), "UPDATE settings SET value = 1099511627776;");
       }},
      {"a newer format version",
       [&] {
         MakeStore({{"volume", 80}});
         RunSql(File(), "PRAGMA user_version=2;");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    reports_.clear();
    c.make();
    // MakeStore opens a store that reports into the same vector, so it is emptied again to keep
    // the count for the open under test. The bytes are read after this, when the file has its
    // final damaged form.
    reports_.clear();
    const std::string bytes = ReadBytes(File());
    ASSERT_FALSE(bytes.empty());
    ExpectMovedAsideAndReplaced(bytes, "settings.db.corrupt-1");
  }
}

TEST_F(StoredSettings, TruncatedDatabaseIsReportedMovedAsideIntactAndReplaced) {
  std::vector<std::pair<std::string, int>> values;
  for (int i = 0; i < 2000; ++i) values.emplace_back("a.rather.long.key.name.number." + std::to_string(i), i);
  MakeStore(values);
  const auto size = fs::file_size(File());
  ASSERT_GT(size, 4u * 4096u) << "the store should span several pages";
  // More than 16384 bytes before the cut leaves more than 8192 after it, so the start of the file
  // with SQLite's header survives. The file is still recognized as a database and fails as
  // "malformed" because pages are missing, a different path from plain garbage.
  fs::resize_file(File(), size / 2);
  const std::string truncated = ReadBytes(File());
  reports_.clear();
  ExpectMovedAsideAndReplaced(truncated, "settings.db.corrupt-1");
  EXPECT_THAT(reports_[0], HasSubstr("malformed"));
}

TEST_F(StoredSettings, SecondCorruptOpenUsesTheNextFreeNumber) {
  const std::string first = Garbage(5000, 1);
  const std::string second = Garbage(7000, 2);
  WriteBytes(File(), first);
  // The returned store is destroyed at once, which closes the replacement file so that the next
  // WriteBytes can overwrite it. The two garbage contents differ in size and seed, so an
  // overwritten .corrupt-1 would be noticed.
  OpenStore();
  WriteBytes(File(), second);
  OpenStore();
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_THAT(reports_[0], HasSubstr("settings.db.corrupt-1"));
  EXPECT_THAT(reports_[1], HasSubstr("settings.db.corrupt-2"));
  EXPECT_TRUE(HasBytes(WithSuffix(File(), ".corrupt-1"), first));
  EXPECT_TRUE(HasBytes(WithSuffix(File(), ".corrupt-2"), second));
}

TEST_F(StoredSettings, TakenCorruptNamesAreSkippedNotOverwritten) {
  WriteBytes(WithSuffix(File(), ".corrupt-1"), "someone's file");
  // The name .corrupt-2 itself is free here, but one of its companion names is taken. That rules
  // out the whole number, so the file has to go to .corrupt-3 and no set ever mixes files of two
  // origins.
  WriteBytes(WithSuffix(File(), ".corrupt-2-wal"), "another one");
  const std::string garbage = Garbage(3000, 3);
  WriteBytes(File(), garbage);
  ExpectMovedAsideAndReplaced(garbage, "settings.db.corrupt-3");
  EXPECT_EQ(ReadBytes(WithSuffix(File(), ".corrupt-1")), "someone's file");
  EXPECT_EQ(ReadBytes(WithSuffix(File(), ".corrupt-2-wal")), "another one");
}

TEST_F(StoredSettings, CompanionFilesAreMovedAsideWithTheCorruptFile) {
  const std::string garbage = Garbage(4096, 4);
  const std::string wal = Garbage(2000, 5);
  const std::string shm = Garbage(1000, 6);
  const std::string journal = Garbage(3000, 7);
  WriteBytes(File(), garbage);
  WriteBytes(WithSuffix(File(), "-wal"), wal);
  WriteBytes(WithSuffix(File(), "-shm"), shm);
  WriteBytes(WithSuffix(File(), "-journal"), journal);
  ExpectMovedAsideAndReplaced(garbage, "settings.db.corrupt-1");
  // The companion suffix stays at the end: settings.db-wal becomes settings.db.corrupt-1-wal.
  // SQLite can therefore still pair the moved database with its moved log.
  EXPECT_THAT(reports_[0], HasSubstr("settings.db.corrupt-1-wal"));
  EXPECT_TRUE(HasBytes(WithSuffix(File(), ".corrupt-1-wal"), wal));
  EXPECT_TRUE(HasBytes(WithSuffix(File(), ".corrupt-1-shm"), shm));
  EXPECT_TRUE(HasBytes(WithSuffix(File(), ".corrupt-1-journal"), journal));
}

TEST_F(StoredSettings, ForeignDatabaseWithAPendingWalIsMovedAsideWithoutCheckpointingIt) {
  // Another program's database whose last transaction is still in its -wal file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; CREATE TABLE scores (points); "
                         "INSERT INTO scores VALUES (1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closing the last connection normally copies the log into the main file and deletes the -wal.
  // With this option the committed row stays in the -wal, so the test can see whether the store's
  // own open and close disturb it.
  ASSERT_EQ(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string main = ReadBytes(File());
  const std::string wal = ReadBytes(WithSuffix(File(), "-wal"));
  ASSERT_FALSE(wal.empty());

  ExpectMovedAsideAndReplaced(main, "settings.db.corrupt-1");
  EXPECT_TRUE(HasBytes(WithSuffix(File(), ".corrupt-1-wal"), wal));
}

TEST_F(StoredSettings, JournalFilesWithoutTheirDatabaseAreMovedAsideNotDeleted) {
  const std::string wal = Garbage(2000, 8);
  // There is no main file, only a log that belongs to some lost database. If it stayed, SQLite
  // would find it beside the newly created file, so it is moved under the first free number while
  // the new store starts empty.
  WriteBytes(WithSuffix(File(), "-wal"), wal);
  auto store = OpenStore();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_THAT(reports_[0], HasSubstr("settings.db.corrupt-1-wal"));
  EXPECT_TRUE(HasBytes(WithSuffix(File(), ".corrupt-1-wal"), wal));
  EXPECT_TRUE(store->IsPersistent());
  store->SetInt("x", 1);
  EXPECT_TRUE(store->Save());
}

TEST_F(StoredSettings, DirectoryInTheFilesPlaceIsMovedAsideIntact) {
  fs::create_directories(File());
  WriteBytes(File() / "inside.txt", "keep me");
  auto store = OpenStore();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_THAT(reports_[0], HasSubstr(File().string()));
  EXPECT_THAT(reports_[0], HasSubstr("settings.db.corrupt-1"));
  // The folder is renamed as a whole, so its content is found unchanged below the new name and a
  // regular file can take the old place.
  EXPECT_EQ(ReadBytes(WithSuffix(File(), ".corrupt-1") / "inside.txt"), "keep me");
  EXPECT_TRUE(fs::is_regular_file(File()));
  store->SetInt("x", 1);
  EXPECT_TRUE(store->Save());
  store.reset();
  EXPECT_EQ(OpenStore()->GetInt("x"), 1);
  EXPECT_EQ(reports_.size(), 1u);
}

// ---- files that cannot be opened now, and stores that were never finished -------------------------

// Runs `body` in a child process and returns its exit code (or 128 + signal).
int InChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  // _exit() ends the child without running the copied test runner's exit handlers. The body has
  // already returned by then, so its local objects, such as a store, are destroyed first.
  if (child == 0) ::_exit(body());
  int status = 0;
  // A failed fork() or waitpid() gives -1, which no child can produce: a normal exit gives 0 to
  // 255 and a signal 128 plus its number, so SIGKILL (9) reads as 137.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(StoredSettings, AnIntactFileThatCannotBeOpenedIsLeftUntouchedAndTheStoreRunsInMemory) {
  // Each obstacle makes opening fail for every user, root included, without touching the file's bytes.
  struct Case {
    const char* what;
    const char* blockedCompanion;   // a folder put in this companion's place, or nullptr
    bool noFileDescriptorLeft;      // the first open of the file fails with EMFILE
    bool linkToUnreadable = false;  // the file is a link to one that opens but fails every read (an I/O error)
  };
  const Case cases[] = {
      {"no file descriptor left", nullptr, true},
      {"its -wal cannot be opened", "-wal", false},
      {"its -journal cannot be read", "-journal", false},
      {"a read of it fails", nullptr, false, true},
  };
  // Exit codes of the child; sanitizers use 1.
  constexpr int kRanInMemory = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    MakeStore({{"volume", 80}});
    const std::string bytes = ReadBytes(File());
    // The blocking folder has a subfolder, so neither unlink nor rmdir can clear it out of the
    // way. It is checked again after the child has run.
    if (c.blockedCompanion) fs::create_directories(WithSuffix(File(), c.blockedCompanion) / "inside");
    // Reading a process's memory at offset 0 fails with EIO: the link itself is the player's settings file.
    const fs::path unreadable = "/proc/self/mem";
    if (c.linkToUnreadable) {
      fs::rename(File(), dir_ / "kept.db");
      fs::create_symlink(unreadable, File());
    }

    const int outcome = InChild([&] {
      std::vector<std::string> reports;
      if (c.noFileDescriptorLeft) {
        // dup() returns the lowest free descriptor, so all numbers below it are in use. With 0, 1
        // and 2 open it returns 3, and a limit of 3 allows only 0 to 2, so the next open fails
        // with EMFILE. The hard limit drops too, which is why this happens in a child.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 30;
      }
      auto store = Store::Open(File(), [&](const std::string& message) { reports.push_back(message); });
      if (store->IsPersistent()) return 31;
      // The report must name the file and say that the store runs in memory. The word "corrupt"
      // must be absent, since an obstacle to opening says nothing about the file's content.
      if (reports.size() != 1 || reports[0].find(File().string()) == std::string::npos ||
          reports[0].find("memory") == std::string::npos || reports[0].find("corrupt") != std::string::npos) {
        return 32;
      }
      store->SetInt("volume", 10);
      // The new value is readable in this store but Save() must refuse. The 10 must not reach the
      // file, where the parent expects 80 after the obstacle is gone.
      if (store->GetInt("volume") != 10 || store->Save()) return 33;
      return kRanInMemory;
    });
    ASSERT_EQ(outcome, kRanInMemory) << "see the exit codes in the child";
    if (c.linkToUnreadable) {
      ASSERT_TRUE(fs::is_symlink(File())) << "a read error is not corruption: the file stays where it is";
      EXPECT_EQ(fs::read_symlink(File()), unreadable);
      // fs::remove() deletes the link and not its target, after which the real database goes back
      // to its own name for the byte comparison below.
      fs::remove(File());
      fs::rename(dir_ / "kept.db", File());
    }
    EXPECT_TRUE(HasBytes(File(), bytes));
    EXPECT_FALSE(Exists(WithSuffix(File(), ".corrupt-1")));
    if (c.blockedCompanion) {
      EXPECT_TRUE(fs::is_directory(WithSuffix(File(), c.blockedCompanion) / "inside"));
      fs::remove_all(WithSuffix(File(), c.blockedCompanion));
    }
    reports_.clear();
    EXPECT_EQ(OpenStore()->GetInt("volume"), 80) << "once the obstacle is gone the progress is there";
    EXPECT_TRUE(reports_.empty());
  }
}

TEST_F(StoredSettings, ASymbolicLinkToNothingIsLeftInPlace) {
  // Such as a link into a disk that is not mounted right now.
  const fs::path target = dir_ / "unmounted" / "settings.db";
  fs::create_symlink(target, File());
  auto store = OpenStore();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_THAT(reports_[0], HasSubstr("memory"));
  EXPECT_FALSE(store->IsPersistent());
  EXPECT_TRUE(fs::is_symlink(File()));
  // Reading the link back shows that the store neither replaced it with a regular file nor pointed
  // it elsewhere, so the settings are found again once the target is there.
  EXPECT_EQ(fs::read_symlink(File()), target);
  EXPECT_FALSE(Exists(WithSuffix(File(), ".corrupt-1")));
}

// The first 20 bytes of a rollback journal header: magic, record count, nonce, the database's size in pages
// when its transaction began.
std::string JournalHeader(std::uint8_t pagesBefore) {
  std::string header = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
  // Eleven zero bytes and the one below follow the eight of the magic, which makes 20. Record
  // count and nonce are zero, and the page count is big-endian in the last four bytes: pagesBefore
  // 3 gives 00 00 00 03.
  header += std::string(11, '\0');
  header += static_cast<char>(pagesBefore);
  // The explicit length is needed because the literal starts with a zero byte; without it
  // std::string would stop there and append nothing.
  header += std::string("\x00\x00\x02\x00\x00\x00\x10\x00", 8);
  return header;
}

TEST_F(StoredSettings, AStoreWhoseCreationWasKilledIsCreatedAgainNotSetAside) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"killed inside the creating transaction",
       [&] {
         const int code = InChild([&] {
           sqlite3* db = nullptr;
           if (sqlite3_open(File().c_str(), &db) != SQLITE_OK) return 1;
           // The transaction is left open, so the new pages are still in SQLite's cache when the
           // child dies. What remains on disk is an empty main file with a journal beside it.
           if (sqlite3_exec(db, "BEGIN IMMEDIATE; PRAGMA application_id=1415673961; CREATE TABLE t (x);", nullptr,
                            nullptr, nullptr) != SQLITE_OK) {
             return 2;
           }
           ::raise(SIGKILL);
           return 3;
         });
         ASSERT_EQ(code, 128 + SIGKILL);
       }},
      {"killed as the journal was created",
       [&] {
         WriteBytes(File(), "");
         WriteBytes(WithSuffix(File(), "-journal"), "");
       }},
      {"a synced journal of a database that was empty",
       [&] {
         WriteBytes(File(), "");
         // A page count of 0 says the database was empty when the transaction began, so rolling it
         // back restores nothing and the journal holds no data to keep.
         WriteBytes(WithSuffix(File(), "-journal"), JournalHeader(0) + std::string(492, '\0'));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    reports_.clear();
    c.make();
    // Confirms the state all rows must share before the store is opened: an empty main file with a
    // journal beside it. It also catches a setup lambda that stopped at its own assertion, which
    // would not end the test.
    ASSERT_EQ(fs::file_size(File()), 0u);
    ASSERT_TRUE(Exists(WithSuffix(File(), "-journal")));

    auto store = OpenStore();
    EXPECT_THAT(reports_, ::testing::IsEmpty());
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_FALSE(Exists(WithSuffix(File(), ".corrupt-1")));
    store->SetInt("first.launch", 1);
    ASSERT_TRUE(store->Save());
    store.reset();
    EXPECT_EQ(OpenStore()->GetInt("first.launch"), 1);
    EXPECT_THAT(reports_, ::testing::IsEmpty());
  }
}

TEST_F(StoredSettings, AJournalThatWouldRestorePagesBesideAnEmptyFileIsStillSetAside) {
  WriteBytes(File(), "");
  // A page count of 3 says the database had content before the transaction, and this journal may
  // be the one place where it survives. So the same empty main file that is reused above is moved
  // aside here together with its journal.
  const std::string journal = JournalHeader(3) + Garbage(4000, 9);
  WriteBytes(WithSuffix(File(), "-journal"), journal);
  ExpectMovedAsideAndReplaced("", "settings.db.corrupt-1");
  EXPECT_TRUE(HasBytes(WithSuffix(File(), ".corrupt-1-journal"), journal));
}

TEST_F(StoredSettings, StoreWorksInMemoryWhenNoFileCanBeCreated) {
  // A regular file in the place of the parent folder makes both creating the folder and opening
  // the file fail, for root as well, which taking away permissions would not.
  WriteBytes(dir_ / "blocker", "a file where a folder should be");
  const fs::path file = dir_ / "blocker" / "settings.db";
  auto store = OpenStore(file);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_THAT(reports_[0], HasSubstr("memory"));
  EXPECT_FALSE(store->IsPersistent());
  EXPECT_EQ(store->File(), file);

  store->SetInt("x", 3);
  store->SetFloat("y", 0.5f);
  EXPECT_EQ(store->GetInt("x"), 3);
  EXPECT_EQ(store->GetFloat("y"), 0.5f);
  // Save() fails and adds a second report, and the changes stay pending. A caller is thus told
  // that nothing lasting was written, although reads keep working.
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(reports_.size(), 2u);
  EXPECT_TRUE(store->HasUnsavedChanges());
  EXPECT_EQ(ReadBytes(dir_ / "blocker"), "a file where a folder should be");
}

TEST_F(StoredSettings, FailedSaveReportsAndKeepsTheChangesPending) {
  auto store = OpenStore();
  store->SetInt("a", 1);

  // Another connection holds the write lock, so the save cannot write.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock right away, where a plain BEGIN would wait for the first
  // write. The file already exists at this point because opening the store created it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(store->Save());
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_THAT(reports_[0], HasSubstr(File().string()));
  EXPECT_TRUE(store->HasUnsavedChanges());
  EXPECT_EQ(store->GetInt("a"), 1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // The same store saves without the value being set again: the failed attempt left the change
  // pending and the connection usable.
  EXPECT_TRUE(store->Save());
  EXPECT_FALSE(store->HasUnsavedChanges());
  store.reset();
  EXPECT_EQ(OpenStore()->GetInt("a"), 1);
}

TEST_F(StoredSettings, DiskWriteFailureIsReportedAndTheChangesAreWrittenByTheNextSave) {
  // In a child, so that the file size limit that makes the write fail cannot touch the test runner.
  constexpr int kKeys = 3000;
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    int reports = 0;
    auto store = Store::Open(File(), [&](const std::string&) { ++reports; });
    if (!store->IsPersistent() || reports != 0) ::_exit(10);
    ::signal(SIGXFSZ, SIG_IGN);
    // Writing beyond the file size limit raises SIGXFSZ, which kills the process by default. With
    // the signal ignored the write fails with an error instead, and that is what the store has to
    // handle.
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered, to 65536 bytes. Keeping the hard limit is what allows the
    // child to raise it again before the second save.
    const rlimit small{64 * 1024, limit.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(11);
    // The 25-character prefix alone takes 3000 * 25 = 75000 bytes, more than the 65536 allowed, so
    // the save cannot fit whatever the layout of the file.
    for (int i = 0; i < kKeys; ++i) store->SetInt("key.that.takes.some.room." + std::to_string(i), i);
    if (store->Save()) ::_exit(12);
    if (reports != 1) ::_exit(13);
    if (!store->HasUnsavedChanges()) ::_exit(14);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(15);
    // No key is set again after the failure, so the parent finding all 3000 entries shows that the
    // failed save dropped none of them.
    if (!store->Save()) ::_exit(16);
    if (store->HasUnsavedChanges()) ::_exit(17);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see the ::_exit codes in the child";
  auto store = OpenStore();
  EXPECT_EQ(store->All().size(), static_cast<std::size_t>(kKeys));
  EXPECT_EQ(store->GetInt("key.that.takes.some.room.2999"), 2999);
  EXPECT_TRUE(reports_.empty());
}

// ---- keys, observer, listing ---------------------------------------------------------------------

TEST_F(StoredSettings, KeysWithQuotesSemicolonsAndSqlAreStoredAsPlainKeys) {
  const std::vector<std::string> keys = {
      "'",
      "\"",
      "'; DROP TABLE settings; --",
      "Robert'); DROP TABLE settings;--",
      "\"quoted\" key",
      "a;b;c",
      "key = 1 OR 1=1",
      "%",
      "_",
      "?1",
      ":name",
      "",
      "with space",
      "caf\xc3\xa9",
      std::string("nul\0inside", 10),
      "\xff\xfe not utf-8",
  };
  {
    auto store = OpenStore();
    // Each key gets its own value, its index plus 100, so two keys that were mixed up would show
    // as well as a missing one, which reads as -1.
    for (std::size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i) + 100);
    ASSERT_TRUE(store->Save());
  }
  auto store = OpenStore();
  EXPECT_THAT(reports_, ::testing::IsEmpty());
  ASSERT_EQ(store->All().size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i) + 100) << "key #" << i;
  }
  // The key with a zero byte inside was built with its length of 10. Had the store cut it at the
  // zero, it would have been kept as "nul".
  EXPECT_FALSE(store->HasKey("nul"));
}

TEST_F(StoredSettings, WriteObserverSeesEveryWrite) {
  auto store = Store::InMemory();
  std::vector<std::pair<std::string, StoredValue>> seen;
  store->SetInt("before", 1);  // no observer yet
  // The observer hears each write, including one that repeats the current value, whereas
  // HasUnsavedChanges() ignores such a repeat. Of the six writes here it sees the four made while
  // it is set.
  store->SetWriteObserver([&](const std::string& key, const StoredValue& value) { seen.emplace_back(key, value); });
  store->SetInt("a", 1);
  store->SetFloat("b", 2.5f);
  store->SetInt("a", 1);  // the same value is still a write
  store->SetInt("b", 3);
  store->SetWriteObserver(nullptr);
  store->SetInt("after", 1);

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].first, "a");
  EXPECT_EQ(seen[0].second.kind, StoredValue::Kind::Int);
  EXPECT_EQ(seen[0].second.intValue, 1);
  EXPECT_EQ(seen[1].first, "b");
  EXPECT_EQ(seen[1].second.kind, StoredValue::Kind::Float);
  EXPECT_EQ(seen[1].second.floatValue, 2.5f);
  EXPECT_EQ(seen[2].first, "a");
  EXPECT_EQ(seen[2].second.intValue, 1);
  EXPECT_EQ(seen[3].first, "b");
  EXPECT_EQ(seen[3].second.kind, StoredValue::Kind::Int);
  EXPECT_EQ(seen[3].second.intValue, 3);
}

TEST_F(StoredSettings, WriteObserverSeesTheNewValueInTheStore) {
  auto store = Store::InMemory();
  int readBack = 0;
  // The observer runs after the value has been stored, so a read from inside it gives 9. Called
  // earlier, it would read the default 0.
  store->SetWriteObserver([&](const std::string& key, const StoredValue&) { readBack = store->GetInt(key); });
  store->SetInt("x", 9);
  EXPECT_EQ(readBack, 9);
}

// What a browser's lasting storage is synced on: only a save that committed changes is a success.
TEST_F(StoredSettings, SaveObserverHearsOnlySavesThatCommittedChangesAsSuccesses) {
  auto store = OpenStore();
  int saves = 0;
  // Counts successes only, so a failed save leaves the number unchanged whether or not the
  // observer is told of it.
  store->SetSaveObserver([&](const engine::StoredSettings::SaveOutcome& outcome) { saves += outcome.ok ? 1 : 0; });
  EXPECT_TRUE(store->Save());  // nothing to write
  EXPECT_EQ(saves, 0);
  store->SetInt("a", 1);
  store->SetFloat("b", 2.5f);
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(saves, 1);

  // A save the disk refuses is not one: the changes are still pending and nothing lasting changed.
  store->SetInt("a", 2);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(saves, 1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(saves, 2);

  int inMemorySaves = 0;
  auto memory = Store::InMemory();
  memory->SetSaveObserver(
      [&](const engine::StoredSettings::SaveOutcome& outcome) { inMemorySaves += outcome.ok ? 1 : 0; });
  memory->SetInt("a", 1);
  EXPECT_TRUE(memory->Save());
  EXPECT_EQ(inMemorySaves, 0);  // nothing lasting was written
}

TEST_F(StoredSettings, AllIsSortedByKeyBytes) {
  const std::vector<std::string> inserted = {"b", "\xc3\xa9", "a.b", "", "B", "a", "\x7f", "a-b", "aa"};
  // Order is by unsigned byte, with a prefix before its extensions: '-' (0x2d) comes before '.'
  // (0x2e), and 0x7f before 0xc3. A comparison of signed chars would put the 0xc3 key first.
  const std::vector<std::string> sorted = {"", "B", "a", "a-b", "a.b", "aa", "b", "\x7f", "\xc3\xa9"};
  {
    auto store = OpenStore();
    for (std::size_t i = 0; i < inserted.size(); ++i) store->SetInt(inserted[i], static_cast<int>(i));
    store->SetFloat("a", 0.5f);
    std::vector<std::string> keys;
    for (const auto& [key, value] : store->All()) keys.push_back(key);
    EXPECT_EQ(keys, sorted);
    ASSERT_TRUE(store->Save());
  }
  auto store = OpenStore();
  const auto all = store->All();
  std::vector<std::string> keys;
  for (const auto& [key, value] : all) keys.push_back(key);
  EXPECT_EQ(keys, sorted);
  ASSERT_EQ(all.size(), sorted.size());
  // Index 2 is "a", whose int was replaced by 0.5f, and index 6 is "b", inserted first and so
  // holding 0. This shows that values stay with their keys after sorting and reopening.
  EXPECT_EQ(all[2].second.kind, StoredValue::Kind::Float);
  EXPECT_EQ(all[2].second.floatValue, 0.5f);
  EXPECT_EQ(all[6].second.kind, StoredValue::Kind::Int);
  EXPECT_EQ(all[6].second.intValue, 0);
}

TEST_F(StoredSettings, InMemoryStoreHasNoFileAndSavesNothing) {
  auto store = Store::InMemory();
  EXPECT_TRUE(store->File().empty());
  EXPECT_FALSE(store->IsPersistent());
  store->SetInt("x", 1);
  EXPECT_TRUE(store->HasUnsavedChanges());
  // Memory was asked for here, so Save() succeeds and clears the pending state. A store that fell
  // back to memory because its file was unusable refuses to save instead, although IsPersistent()
  // is false for both.
  EXPECT_TRUE(store->Save());
  EXPECT_FALSE(store->HasUnsavedChanges());
  EXPECT_EQ(store->GetInt("x"), 1);
}

}  // namespace
