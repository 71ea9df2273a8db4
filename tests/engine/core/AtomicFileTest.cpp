/*
 * Runs AtomicFile and ReadRegularFile against real files in a temporary folder. Each test gets a
 * fresh folder holding one file, the victim, that no operation may change, even when links lead to
 * it. A test plants files, links or folders under the names the code will meet, makes the call,
 * and then checks both its result and what is left in the folder.
 */
#include "engine/core/AtomicFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using engine::AtomicFile;

namespace {

// Follows symlinks, and gives an empty string when the file cannot be opened, so a missing file
// shows up as a mismatch.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and dir can be taken
    // from tmpl only after the call.
    std::string tmpl = (fs::temp_directory_path() / "atomic-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    victim = dir / "victim";
    Put(victim, "precious");
  }
  void TearDown() override {
    // With an error_code a failed cleanup does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Names in the folder besides the victim.
  std::vector<std::string> Others() const {
    // Directory order is unspecified; the tests expect a single name here, so the list needs no
    // sorting.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path() != victim) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir, victim;
};

// Whatever stands at the target's name, the new version replaces the name and
// nothing it points to; what cannot be replaced fails with the step named and
// leaves no temporary file.
TEST_F(AtomicFileTest, ReplacesTheNameNeverWhatItPointsTo) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
    const char* failure;  // the step that fails, or null
  };
  const Case cases[] = {
      {"nothing", [](const fs::path&) {}, nullptr},
      {"an older version", [](const fs::path& at) { Put(at, "old"); }, nullptr},
      {"a symlink", [&](const fs::path& at) { fs::create_symlink(victim, at); }, nullptr},
      {"a hard link", [&](const fs::path& at) { fs::create_hard_link(victim, at); }, nullptr},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "rename: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = dir / "file";
    c.plant(target);
    std::string error;
    const bool ok = AtomicFile::Replace(target, "new", error);
    EXPECT_EQ(ok, c.failure == nullptr) << error;
    if (c.failure) {
      // rfind from position 0 can match only at the start, so this asks whether the error begins
      // with the step's name.
      EXPECT_EQ(error.rfind(c.failure, 0), 0u) << error;
    } else {
      // Slurp would read through a link, so the name itself has to be checked as well.
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(Slurp(target), "new");
    }
    // Catches a write that went through the symlink, or into the data the hard link shares with
    // the victim.
    EXPECT_EQ(Slurp(victim), "precious");
    EXPECT_EQ(Others(), std::vector<std::string>{"file"}) << "no temporary file is left";
    // Frees the name for the next case. remove_all also takes the planted folder, which the failed
    // rename leaves in place.
    fs::remove_all(target);
  }

  std::string error;
  EXPECT_FALSE(AtomicFile::Replace(dir / "missing" / "file", "x", error));
  EXPECT_EQ(error.rfind("create temp file: ", 0), 0u) << error;
}

TEST_F(AtomicFileTest, UncommittedVersionsLeaveTheTargetAsItWas) {
  const fs::path target = dir / "file";
  Put(target, "old");
  {
    // The inner scope ends the object's life without a commit, so the checks below see what its
    // destructor leaves behind.
    AtomicFile file(target);
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    ASSERT_TRUE(file.Write("half"));
    char back[4];
    ASSERT_TRUE(file.ReadAt(0, back, 4));
    EXPECT_EQ(std::string(back, 4), "half");
    // Four bytes from offset 2 would end at 6, but only 4 were written; a partly filled read
    // counts as a failure.
    EXPECT_FALSE(file.ReadAt(2, back, 4)) << "past what was written";
  }
  EXPECT_EQ(Slurp(target), "old");
  EXPECT_EQ(Others(), std::vector<std::string>{"file"});
}

TEST_F(AtomicFileTest, StaleTempsAreDeletedOnlyWhenTheyArePlainFiles) {
  Put(dir / "prefs.tmp-aaaaaa", "cut short");
  Put(dir / "other.tmp-bbbbbb", "another target's");
  fs::create_symlink(victim, dir / "prefs.tmp-cccccc");
  fs::create_directory(dir / "prefs.tmp-dddddd");
  Put(dir / "prefs.tmp-toolongname", "not a temp name");
  std::vector<std::string> left = AtomicFile::RemoveStaleTemps(dir, "prefs");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"prefs.tmp-cccccc", "prefs.tmp-dddddd"}));
  EXPECT_FALSE(fs::exists(dir / "prefs.tmp-aaaaaa"));
  // symlink_status looks at the link itself, where a plain exists would answer for the victim
  // behind it.
  for (const char* stays : {"other.tmp-bbbbbb", "prefs.tmp-cccccc", "prefs.tmp-dddddd", "prefs.tmp-toolongname"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / stays))) << stays;
  EXPECT_EQ(Slurp(victim), "precious");
}

TEST_F(AtomicFileTest, ReadingRefusesLinksFoldersAndOversizedFiles) {
  Put(dir / "plain", "12345");
  fs::create_symlink(victim, dir / "link");
  fs::create_directory(dir / "folder");
  struct Case {
    const char* name;
    std::size_t cap;
    const char* error;  // a part of the error, or null when it reads
  };
  // The cap is inclusive: five bytes pass with a cap of 5 and fail with 4. The cap of 100
  // elsewhere rules out size as the reason for a refusal.
  const Case cases[] = {
      {"plain", 5, nullptr},
      {"plain", 4, "larger than 4 bytes"},
      {"link", 100, "cannot open"},
      {"folder", 100, "not a regular file"},
      {"missing", 100, "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
    std::string out, error;
    const bool ok = engine::ReadRegularFile(dir / c.name, out, error, c.cap);
    EXPECT_EQ(ok, c.error == nullptr);
    if (c.error)
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    else
      EXPECT_EQ(out, "12345");
  }
}

}  // namespace
