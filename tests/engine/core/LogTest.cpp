// The log: the game's diagnostics can be switched off, problems always get through.

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Log;
using engine::LogLevel;

// Log's sink and switch are global. The sink captures this fixture, so TearDown must replace it
// before lines is destroyed, and it turns the game log back on so that a test that stops early
// cannot silence later ones.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetSink(
        [this](LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
  }
  void TearDown() override {
    Log::SetSink({});
    Log::SetGameLogEnabled(true);
  }
  std::vector<std::pair<LogLevel, std::string>> lines;
};

TEST_F(LogTest, SinkCapturesEveryLevelWithItsJoinedText) {
  Log::Info("coins ", 12, " at ", 1.5f);
  Log::Warning("slow frame");
  Log::Error("content/levels/3.json: ", "missing field");
  EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{
                       {LogLevel::Info, "coins 12 at 1.5"},
                       {LogLevel::Warning, "slow frame"},
                       {LogLevel::Error, "content/levels/3.json: missing field"}}));
}

// Outside text (an object name, a download's error, a script line) cannot
// split a line or reach the terminal as a control sequence.
TEST_F(LogTest, ControlCharactersAreEscaped) {
  // The text with the nul byte needs its length, 17, spelled out, or the string would end at the
  // nul. Newline, tab and return get their short escapes, other control bytes \x and two hex
  // digits; the UTF-8 bytes of the accented letter pass unchanged.
  const struct {
    std::string raw, written;
  } cases[] = {
      {"name\nerror: forged line", "name\\nerror: forged line"},
      {"tab\there\r", "tab\\there\\r"},
      {std::string("nul\0bell\a\x1b[2Jdel\x7f", 17), "nul\\x00bell\\x07\\x1b[2Jdel\\x7f"},
      {"caf\xc3\xa9 stays", "caf\xc3\xa9 stays"},
  };
  for (const auto& c : cases) Log::Warning(c.raw);
  // Must hold before the loop, which uses the same index for both lists.
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].second, cases[i].written);
}

TEST_F(LogTest, GameLogSwitchDropsInfoButNotProblems) {
  Log::SetGameLogEnabled(false);
  EXPECT_FALSE(Log::GameLogEnabled());
  Log::Info("dropped");
  Log::Warning("kept warning");
  Log::Error("kept error");
  Log::SetGameLogEnabled(true);
  Log::Info("back");
  // Four of these calls are allowed through only in part: "dropped" must be missing.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].second, "kept warning");
  EXPECT_EQ(lines[1].second, "kept error");
  EXPECT_EQ(lines[2], (std::pair<LogLevel, std::string>{LogLevel::Info, "back"}));
}

TEST_F(LogTest, EmptySinkRestoresStandardError) {
  Log::SetSink({});
  testing::internal::CaptureStderr();
  Log::Error("to stderr");
  Log::Info("info too");
  // Errors carry a prefix on standard error and info lines do not.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: to stderr\ninfo too\n");
  // The replaced sink must hear nothing more.
  EXPECT_TRUE(lines.empty());
}

}  // namespace
