/*
 * Exercises two implementations of the Analytics interface with the same sequence of events. The
 * recording one keeps events in memory until they are taken; the local one appends a JSON object
 * per line to analytics.jsonl in a given directory. The file tests read that file back from a
 * temporary directory and watch the log for failures.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/sdk/LocalAnalytics.h"
#include "engine/sdk/RecordingAnalytics.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::Analytics;
using engine::AnalyticsEvent;
using engine::LocalAnalytics;
using engine::RecordingAnalytics;
using nlohmann::json;

namespace {

// The game's two ways of logging, through the interface it sees.
void LogLevelEvents(Analytics& analytics) {
  analytics.LogEvent("Level_7Completed", "LevelNumber", 7);
  analytics.LogEvent("app_open");
  analytics.LogEvent("Level_-1Completed", "LevelNumber", -1);
}

TEST(RecordingAnalyticsTest, RecordsEventsInOrderUntilTaken) {
  RecordingAnalytics analytics;
  LogLevelEvents(analytics);
  std::vector<AnalyticsEvent> expected = {
      {"Level_7Completed", {{"LevelNumber", 7}}},
      {"app_open", {}},
      {"Level_-1Completed", {{"LevelNumber", -1}}},
  };
  EXPECT_EQ(analytics.TakeEvents(), expected);
  // Taking the events also empties the recorder, so a second take finds nothing.
  EXPECT_TRUE(analytics.TakeEvents().empty());
}

class LocalAnalyticsTest : public ::testing::Test {
 protected:
  // Reopens the file on each call, so it sees what is on disk at that moment; a file that cannot
  // be opened yields an empty list.
  std::vector<std::string> Lines() const {
    std::ifstream in(dir / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testing_support::TempDir dir{"analytics-test-"};
  // Captures all levels, so an empty log also rules out mere warnings or notes.
  testing_support::LogCapture log{testing_support::kAllLevels};
};

TEST_F(LocalAnalyticsTest, WritesOneJsonObjectPerLineAndAppendsAcrossRuns) {
  {
    LocalAnalytics analytics(dir);
    LogLevelEvents(analytics);
    EXPECT_EQ(Lines().size(), 3u);  // on disk as soon as logged
  }
  {
    LocalAnalytics analytics(dir);  // the next run of the app
    // Quotes, tabs and newlines must be escaped: a raw newline would split this event and make
    // five lines instead of four. The value is the largest 32-bit int.
    analytics.LogEvent("quote\" and\nnewline", "p\tq", 2147483647);
  }
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  // Compared as raw text to pin the exact layout; the other lines are parsed, so only their
  // content matters.
  EXPECT_EQ(lines[0], R"({"event":"Level_7Completed","params":{"LevelNumber":7}})");
  EXPECT_EQ(json::parse(lines[1]), json::parse(R"({"event":"app_open","params":{}})"));
  EXPECT_EQ(json::parse(lines[2])["params"]["LevelNumber"], -1);
  json last = json::parse(lines[3]);
  EXPECT_EQ(last["event"], "quote\" and\nnewline");
  EXPECT_EQ(last["params"]["p\tq"], 2147483647);
  EXPECT_TRUE(log.empty());
}

TEST_F(LocalAnalyticsTest, BadNameIsWrittenReplacedInsteadOfThrowing) {
  LocalAnalytics analytics(dir);
  // The byte 0xff never occurs in valid UTF-8, and the JSON library's default dump throws on it.
  // The expected bytes EF BF BD encode the replacement character U+FFFD.
  analytics.LogEvent(std::string("bad\xff", 4));
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(json::parse(lines[0])["event"], "bad\xEF\xBF\xBD");
}

TEST_F(LocalAnalyticsTest, UnwritableFileIsLoggedOnceAndEventsAreDropped) {
  // This subdirectory does not exist, so the file cannot be opened. Both events are lost, yet only
  // one log entry naming the full path may appear.
  LocalAnalytics analytics(dir / "missing");
  analytics.LogEvent("a");
  analytics.LogEvent("b", "n", 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find((dir / "missing" / "analytics.jsonl").string()), std::string::npos)
      << log[0];
}

}  // namespace
