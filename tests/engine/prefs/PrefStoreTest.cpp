#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/KillLoop.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::PrefStore;

namespace {

// Binary mode keeps line endings and NUL bytes as they are, so contents can be compared byte for
// byte. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The file's terminator, computed independently so tests can craft files that
// pass the checksum and must still be refused for what they say.
std::string WithEndLine(const std::string& body, std::size_t count) {
  // This is 64-bit FNV-1a: xor in a byte, then multiply, with overflow wrapping. The loop takes
  // unsigned chars so that bytes above 0x7f are not sign-extended. The count is written as given,
  // which lets a test pair a wrong count with a right checksum.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : body) h = (h ^ c) * 0x100000001b3ull;
  char end[64];
  std::snprintf(end, sizeof end, "end %zu %016llx\n", count, static_cast<unsigned long long>(h));
  return body + end;
}

class PrefStoreTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir{"prefs-test-"};
  fs::path path = dir / "prefs";
  testing_support::LogCapture errors;
};

TEST_F(PrefStoreTest, ValuesSurviveReopenWithAwkwardKeys) {
  // Some keys hold the characters the format uses itself, such as tab, newline and backslash, and
  // others look like its header or end line. Two differ only in case, and the values include both
  // ends of the 32-bit range.
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"TotalMoney", 1234},
      {"initial value", 1},
      {"level_no", INT32_MAX},
      {"Level_no", INT32_MIN},
      {"tab\there", -1},
      {"new\nline", 7},
      {"cr\rkey", 8},
      {"back\\slash\\t", 9},
      {"", 10},
      {"end 1 0000000000000000", 11},
      {"sundae-prefs 1", 12},
      {"glace \xc3\xbc", 0},
  };
  {
    PrefStore store(path);
    for (const auto& [key, value] : cases) store.SetInt(key, value);
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.IsDirty());
  }
  PrefStore store(path);
  for (const auto& [key, value] : cases) {
    // An absent key also reads as 0, so the entry stored as 0 needs this check to prove it was
    // saved.
    EXPECT_TRUE(store.HasKey(key)) << key;
    EXPECT_EQ(store.GetInt(key), value) << key;
  }
  EXPECT_FALSE(store.HasKey("totalmoney"));  // keys are case-sensitive
  EXPECT_EQ(store.GetInt("absent"), 0);
  std::vector<std::string> keys = store.Keys();
  EXPECT_EQ(keys.size(), cases.size());
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_TRUE(errors.empty());
}

TEST_F(PrefStoreTest, UnflushedWritesPersistThroughNormalShutdown) {
  {
    PrefStore store(path);
    store.SetInt("vibration", 0);
    EXPECT_EQ(store.GetInt("vibration"), 0);  // visible before any flush
    EXPECT_TRUE(store.IsDirty());
    EXPECT_FALSE(fs::exists(path));  // nothing written until a flush or shutdown
  }
  // The first store was closed without a flush, so its destructor must have written the file.
  PrefStore store(path);
  EXPECT_TRUE(store.HasKey("vibration"));
  EXPECT_EQ(store.GetInt("vibration"), 0);
}

TEST_F(PrefStoreTest, InMemoryStoreWritesNoFile) {
  {
    PrefStore store;
    store.SetInt("sound", 1);
    // With no path there is nothing to write, and that counts as success.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(store.GetInt("sound"), 1);
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(PrefStoreTest, BadFilesAreKeptAsideAndTheStoreStartsEmpty) {
  std::map<std::string, std::int32_t, std::less<>> good = {{"TotalMoney", 250},
                                                           {"initial value", 1}};
  const std::string valid = PrefStore::Serialize(good);
  std::string flipped = valid;
  // 250 becomes 350, which is still a legal value, so the checksum alone can tell that the file
  // was changed.
  flipped[flipped.find("250")] = '3';
  std::string crlf;
  for (char c : valid) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  struct Case {
    const char* name;
    std::string text;
    const char* problem;  // part of the log line
  };
  // The garbage entry gives its length because it starts with a NUL. The out of range value is
  // INT32_MAX + 1. Entries built with WithEndLine carry a matching checksum, so they get past it
  // and must fail on their content.
  std::vector<Case> cases = {
      {"empty", "", "empty"},
      {"garbage", std::string("\x00\x01\xff{json", 8), "header"},
      {"flipped digit", flipped, "checksum"},
      {"line endings converted", crlf, ""},
      {"terminator only", "sundae-prefs 1\n", "truncated"},
      {"out of range", WithEndLine("sundae-prefs 1\nTotalMoney\t2147483648\n", 1), "line 2"},
      {"not a number", WithEndLine("sundae-prefs 1\nTotalMoney\t12x\n", 1), "line 2"},
      {"no tab", WithEndLine("sundae-prefs 1\nTotalMoney 12\n", 1), "line 2"},
      {"bad escape", WithEndLine("sundae-prefs 1\na\\qb\t1\n", 1), "line 2"},
      {"duplicate", WithEndLine("sundae-prefs 1\na\t1\na\t2\n", 2), "duplicate"},
      {"count", WithEndLine("sundae-prefs 1\na\t1\n", 2), "count"},
  };
  // Every cut of a valid file, as a crash in a non-atomic writer would leave it.
  for (std::size_t n = 0; n < valid.size(); ++n) {
    cases.push_back({"truncated", valid.substr(0, n), ""});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.text.size()) + " bytes)");
    errors.clear();
    WriteFile(path, c.text);
    {
      PrefStore store(path);
      EXPECT_TRUE(store.Keys().empty());
      EXPECT_EQ(store.GetInt("TotalMoney"), 0);
      // One bad file gives one line, however many things are wrong with it.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(path.string()), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
      EXPECT_FALSE(fs::exists(path));
      EXPECT_EQ(ReadFile(dir / "prefs.bad-1"), c.text);  // nothing lost
      // The game goes on and its next flush writes a good file.
      store.SetInt("level_no", 1);
      EXPECT_TRUE(store.Flush());
    }
    EXPECT_EQ(PrefStore(path).GetInt("level_no"), 1);
    // Removed so that the next case is again kept as number 1; otherwise its file would get a
    // higher number.
    fs::remove(dir / "prefs.bad-1");
  }
  // Sanity: the valid file itself loads.
  WriteFile(path, valid);
  errors.clear();
  EXPECT_EQ(PrefStore(path).GetInt("TotalMoney"), 250);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PrefStoreTest, EarlierBadFilesAreNotOverwritten) {
  WriteFile(path, "first");
  { PrefStore store(path); }
  // The first load moved the file away and its store had no writes to save, so the path is free
  // again.
  WriteFile(path, "second");
  { PrefStore store(path); }
  EXPECT_EQ(ReadFile(dir / "prefs.bad-1"), "first");
  EXPECT_EQ(ReadFile(dir / "prefs.bad-2"), "second");
  EXPECT_EQ(errors.size(), 2u);
}

TEST_F(PrefStoreTest, OnlyTheThreeNewestBadFilesAreKept) {
  for (int i = 1; i <= 6; ++i) {
    WriteFile(path, "broken " + std::to_string(i));
    PrefStore store(path);
  }
  std::vector<std::string> left;
  // Directory order is unspecified, hence the sort. Comparing the whole listing also shows that a
  // store without writes leaves no file of its own.
  for (auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"prefs.bad-4", "prefs.bad-5", "prefs.bad-6"}));
  EXPECT_EQ(ReadFile(dir / "prefs.bad-6"), "broken 6");
}

// Whatever sits at a temporary file's name (a link to another file, a hard
// link, a folder: planted, or left by an older build) is never written
// through, never deleted unless it is a plain file of ours, and never stops a
// save.
TEST_F(PrefStoreTest, NothingAtATempNameIsWrittenThroughOrBlocksSaves) {
  const fs::path victim = dir / "victim";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
  };
  const Case cases[] = {
      {"symlink", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
      {"hard link", [&](const fs::path& at) { fs::create_hard_link(victim, at); }},
      {"folder with a file in it",
       [&](const fs::path& at) {
         fs::create_directory(at);
         WriteFile(at / "inside", "kept");
       }},
  };
  for (const Case& c : cases) {
    for (const char* name : {"prefs.tmp", "prefs.tmp-AbC123"}) {
      SCOPED_TRACE(std::string(c.what) + " at " + name);
      WriteFile(victim, "precious");
      c.plant(dir / name);
      const bool plainFile = std::string(c.what) == "hard link";
      {
        PrefStore store(path);
        store.SetInt("level_no", 2);
        EXPECT_TRUE(store.Flush()) << store.SaveError();
      }
      EXPECT_EQ(ReadFile(victim), "precious");
      EXPECT_FALSE(fs::is_symlink(path));
      EXPECT_EQ(PrefStore(path).GetInt("level_no"), 2);
      // A plain file at a temp name is a flush cut short: ours, deleted. The rest stays.
      EXPECT_EQ(fs::exists(fs::symlink_status(dir / name)), !plainFile);
      std::error_code ec;
      fs::remove_all(dir / name, ec);
      fs::remove(path, ec);
    }
  }
  EXPECT_TRUE(errors.empty());
}

// A damaged store that cannot be moved aside (here the aside counter is at the
// top of its range, so the next name would wrap onto an existing one) is the
// only copy of the player's progress: it stays as it is, the game plays from
// defaults, and saves say they are off rather than overwrite it.
TEST_F(PrefStoreTest, DamagedStoreThatCannotBeMovedAsideIsNeverOverwritten) {
  WriteFile(path, "damaged but precious");
  WriteFile(dir / ("prefs.bad-" + std::to_string(ULONG_MAX)), "older");
  WriteFile(dir / "prefs.bad-0", "oldest");
  {
    PrefStore store(path);
    EXPECT_TRUE(store.Keys().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("saves are off"), std::string::npos) << errors[0];
    store.SetInt("TotalMoney", 7);
    EXPECT_EQ(store.GetInt("TotalMoney"), 7);
    EXPECT_FALSE(store.Flush());
    EXPECT_NE(store.SaveError().find("saves are off"), std::string::npos) << store.SaveError();
    EXPECT_TRUE(store.IsDirty());
  }
  EXPECT_EQ(ReadFile(path), "damaged but precious");
  EXPECT_EQ(ReadFile(dir / "prefs.bad-0"), "oldest");
}

// Pruning deletes only kept-aside regular files; a folder once moved aside
// keeps what is in it and does not count among the three kept files.
TEST_F(PrefStoreTest, PruningLeavesKeptAsideFoldersAlone) {
  fs::create_directory(path);
  WriteFile(path / "inside", "kept");
  { PrefStore store(path); }  // the folder becomes prefs.bad-1
  for (int i = 2; i <= 5; ++i) {
    WriteFile(path, "broken " + std::to_string(i));
    PrefStore store(path);
  }
  EXPECT_EQ(ReadFile(dir / "prefs.bad-1" / "inside"), "kept");
  EXPECT_FALSE(fs::exists(dir / "prefs.bad-2"));
  for (const char* kept : {"prefs.bad-3", "prefs.bad-4", "prefs.bad-5"}) EXPECT_TRUE(fs::is_regular_file(dir / kept)) << kept;
}

TEST_F(PrefStoreTest, DirectoryInThePlaceOfTheFileIsMovedAside) {
  fs::create_directory(path);
  PrefStore store(path);
  EXPECT_TRUE(store.Keys().empty());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(fs::is_directory(dir / "prefs.bad-1"));
  // Moving the directory aside frees the name, so an ordinary flush can put a file there.
  store.SetInt("sound", 1);
  EXPECT_TRUE(store.Flush());
}

TEST_F(PrefStoreTest, FailedFlushKeepsWritesAndRetries) {
  const fs::path missingDir = dir / "not-yet";
  PrefStore store(missingDir / "prefs");
  store.SetInt("TotalMoney", 5);
  // The parent directory does not exist, so the temporary file cannot be created. The store must
  // keep the value and stay dirty, or the later retry would have nothing to write.
  EXPECT_FALSE(store.Flush());
  EXPECT_TRUE(store.IsDirty());
  EXPECT_EQ(store.GetInt("TotalMoney"), 5);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find((missingDir / "prefs").string()), std::string::npos) << errors[0];

  EXPECT_NE(store.SaveError().find("create temp file"), std::string::npos) << store.SaveError();
  // The same failure again is not logged again, but still reported.
  store.SetInt("TotalMoney", 6);
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(store.SaveError().empty());

  fs::create_directory(missingDir);
  // No value was set since the failed flush; the store writes because it is still dirty.
  EXPECT_TRUE(store.Flush());
  EXPECT_TRUE(store.SaveError().empty());
  EXPECT_EQ(PrefStore(missingDir / "prefs").GetInt("TotalMoney"), 6);
}

// Storage under the file (the browser's) is told after each written flush and
// may report later that it did not keep it: that is a save error like any
// other, logged once, and the next flush writes and tells it again.
TEST_F(PrefStoreTest, StorageBelowTheFileIsToldOfFlushesAndItsFailureIsASaveError) {
  PrefStore store(path);
  int told = 0;
  store.SetAfterFlush([&] { ++told; });
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(told, 0) << "nothing was written, so there is nothing to keep";
  store.SetInt("level_no", 2);
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(told, 1);

  // Reported twice, logged once. The store turns dirty again although its file was written,
  // because the storage beneath did not keep it.
  store.ReportStorageFailure("browser storage refused the save");
  store.ReportStorageFailure("browser storage refused the save");
  EXPECT_EQ(store.SaveError(), "browser storage refused the save");
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(store.IsDirty());
  EXPECT_EQ(store.GetInt("level_no"), 2);

  // Nothing was set in between, so this flush writes because of the reported failure, and the
  // callback count goes from 1 to 2.
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(told, 2);
  EXPECT_TRUE(store.SaveError().empty());
  EXPECT_EQ(PrefStore(path).GetInt("level_no"), 2);
}

// The driver's `dump prefs` lists these: what a crash now would lose.
TEST_F(PrefStoreTest, UnflushedKeysAreThoseWrittenSinceTheLastGoodFlush) {
  const fs::path missingDir = dir / "not-yet";
  PrefStore store(missingDir / "prefs");
  store.SetInt("level_no", 2);
  store.SetInt("TotalMoney", 5);
  // The keys come back sorted by byte, so the capital T precedes the l although level_no was set
  // first.
  EXPECT_EQ(store.UnflushedKeys(), (std::vector<std::string>{"TotalMoney", "level_no"}));
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.UnflushedKeys().size(), 2u);
  fs::create_directory(missingDir);
  ASSERT_TRUE(store.Flush());
  EXPECT_TRUE(store.UnflushedKeys().empty());
  store.SetInt("TotalMoney", 5);  // unchanged: nothing to lose
  store.SetInt("sound", 1);
  EXPECT_EQ(store.UnflushedKeys(), std::vector<std::string>{"sound"});
}

TEST_F(PrefStoreTest, LeftoverTempFileFromACutFlushIsIgnored) {
  {
    PrefStore store(path);
    store.SetInt("level_no", 3);
    store.Flush();
  }
  // It has a newer value but no end line. The load must take 3 from the real file, delete this one
  // and log nothing, since a cut flush is no damage to the saved data.
  WriteFile(dir / "prefs.tmp", "sundae-prefs 1\nlevel_no\t4");  // cut short mid-write
  PrefStore store(path);
  EXPECT_EQ(store.GetInt("level_no"), 3);
  EXPECT_FALSE(fs::exists(dir / "prefs.tmp"));
  EXPECT_TRUE(errors.empty());
}

// The writer side of the crash test: every key holds the same counter; each
// round bumps it, flushes and reports the flushed value.
void RunWriter(const fs::path& path, const std::vector<std::string>& keys,
               const std::function<void(const std::int32_t&)>& report) {
  PrefStore store(path);
  std::int32_t value = store.GetInt(keys[0]);
  for (;;) {
    ++value;
    for (const std::string& key : keys) store.SetInt(key, value);
    if (!store.Flush()) ::_exit(2);
    report(value);
  }
}

TEST_F(PrefStoreTest, WriterKilledAtRandomMomentsNeverLeavesATornFile) {
  std::vector<std::string> keys;
  for (int i = 0; i < 40; ++i) keys.push_back("key " + std::to_string(i) + (i % 3 ? "\tx" : ""));
  {
    PrefStore store(path);
    for (const std::string& key : keys) store.SetInt(key, 0);
    ASSERT_TRUE(store.Flush());
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::int32_t known = 0;  // the value on disk before this round
  int sawNewer = 0;
  for (int round = 0; round < 200; ++round) {
    // Let the writer get a few flushes in, then strike somewhere inside the next one.
    const int flushes = static_cast<int>(rng() % 3);
    const unsigned spin = rng() % 400000;
    const auto run = testing_support::KillDuring<std::int32_t>(
        [&](const auto& report) { RunWriter(path, keys, report); }, flushes, spin);
    ASSERT_TRUE(run.killed) << "writer failed with status " << run.status;
    const std::int32_t acked = run.reports.empty() ? known : run.reports.back();

    PrefStore store(path);
    ASSERT_TRUE(errors.empty()) << "round " << round << ": " << errors[0];
    std::int32_t value = store.GetInt(keys[0]);
    for (const std::string& key : keys) {
      ASSERT_TRUE(store.HasKey(key)) << "round " << round;
      ASSERT_EQ(store.GetInt(key), value) << "round " << round << ", key " << key;
    }
    // The last reported flush, or the one the kill cut off after its rename.
    ASSERT_TRUE(value == acked || value == acked + 1)
        << "round " << round << ": value " << value << ", last reported " << acked;
    sawNewer += value == acked + 1;
    known = value;
  }
  RecordProperty("kills_after_unreported_rename", sawNewer);
}

}  // namespace
