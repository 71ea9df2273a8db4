/*
 * Sends requests to a HeadlessDevice through the Device interface and reads them back from
 * TakeEvents as pairs of name and argument. Queries are answered from settings given at
 * construction or changed later by setters. Each test builds its own device on a temporary folder
 * held by the fixture, so no events or settings pass between tests.
 */
#include "engine/device/HeadlessDevice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::Device;
using engine::DeviceEvent;
using engine::HeadlessDevice;

namespace {

class HeadlessDeviceTest : public ::testing::Test {
 protected:
  testing_support::TempDir root{"device-test-"};
};

TEST_F(HeadlessDeviceTest, RecordsRequestsInOrderUntilTaken) {
  HeadlessDevice headless(root / "data");
  Device& device = headless;  // the game only sees the interface
  device.KeepScreenAwake(true);
  device.Vibrate(25);
  device.ShowToast("Check your internet connection..!");
  // The text after the semicolon must come back in the event character for character.
  device.OpenURL("market://details?id=com.example.other; rm -rf /");
  device.Vibrate(30);
  // Queries are answers, not requests: they leave no trace.
  (void)device.ScreenSize();
  (void)device.IsNetworkReachable();

  std::vector<DeviceEvent> expected = {
      {"keep_awake", 1},
      {"vibrate", 25},
      {"toast", "Check your internet connection..!"},
      {"open_url", "market://details?id=com.example.other; rm -rf /"},
      {"vibrate", 30},
  };
  EXPECT_EQ(headless.TakeEvents(), expected);
  // Taking empties the list, but the awake flag is kept apart from it and still reads true
  // afterwards.
  EXPECT_TRUE(headless.TakeEvents().empty());
  EXPECT_TRUE(headless.ScreenKeptAwake());

  device.KeepScreenAwake(false);
  EXPECT_EQ(headless.TakeEvents(), (std::vector<DeviceEvent>{{"keep_awake", 0}}));
  EXPECT_FALSE(headless.ScreenKeptAwake());
}

TEST_F(HeadlessDeviceTest, AnswersFromItsSettings) {
  // Neither a nor b exists yet, so construction has to make the whole chain of folders.
  HeadlessDevice device(root / "a" / "b", 720, 1280);
  EXPECT_TRUE(fs::is_directory(root / "a" / "b"));  // ready for the stores to write into
  EXPECT_EQ(device.DataDir(), root / "a" / "b");
  EXPECT_EQ(device.ScreenSize(), engine::Vec2(720, 1280));
  EXPECT_EQ(device.PackageId(), "com.sundaerush.game");
  EXPECT_TRUE(device.IsNetworkReachable());

  device.SetNetwork(false);
  device.SetScreenSize(1080, 2340);
  device.SetPackageId("com.example.test");
  EXPECT_FALSE(device.IsNetworkReachable());
  EXPECT_EQ(device.ScreenSize(), engine::Vec2(1080, 2340));
  EXPECT_EQ(device.PackageId(), "com.example.test");
  EXPECT_TRUE(device.TakeEvents().empty());
}

}  // namespace
