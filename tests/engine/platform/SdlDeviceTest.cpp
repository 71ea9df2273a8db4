/*
 * Checks which addresses SdlDevice agrees to open and that refused ones stop before the opener.
 * The rule is first tried alone through the static IsOpenableUrl, then through OpenURL on a real
 * device whose opener and toast sink are replaced by lambdas that record what they get. LogCapture
 * counts the errors that refusals log.
 */
#include "engine/platform/sdl/SdlDevice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

TEST(SdlDeviceTest, OnlyWebAndStoreAddressesWithoutControlCharactersOpen) {
  struct Case {
    std::string url;
    bool opens;
  };
  // The case with an embedded NUL passes its length, 21, because a string built from the bare
  // literal would end at the NUL. That is 20 characters of address plus the NUL itself.
  const std::vector<Case> cases = {
      {"https://example.com/games", true},
      {"http://example.com", true},
      {"market://details?id=com.sundaerush.game", true},
      {"HTTPS://Example.com", true},  // schemes ignore case
      {"https://", false},            // nothing after the scheme
      {"market:details?id=x", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"mailto:someone@example.com", false},
      {"", false},
      {" https://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/\nrm -rf", false},
      {std::string("https://example.com/\0x", 21), false},
      {"https://example.com/\x7f", false},
      {"httpsx://example.com", false},
      {"-https://example.com", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SdlDevice::IsOpenableUrl(c.url), c.opens) << '"' << c.url << '"';
}

TEST(SdlDeviceTest, RefusedAddressesNeverReachTheOpener) {
  const testing_support::TempDir tmp("sdl-device-");
  const std::filesystem::path dir = tmp / "data";  // the device makes it
  testing_support::LogCapture errors;
  {
    SdlDevice device({"com.example.test", dir, false});
    std::vector<std::string> opened;
    device.SetOpener([&](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    device.OpenURL("market://details?id=com.example.other");
    device.OpenURL("file:///home");
    // The scheme is allowed here, so the line break alone must cause the refusal.
    device.OpenURL("https://example.com/\r\nx");
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=com.example.other"}));
    // One error for each of the two refused addresses, and none for the one that opened.
    EXPECT_EQ(errors.size(), 2u);

    EXPECT_EQ(device.PackageId(), "com.example.test");
    EXPECT_EQ(device.DataDir(), dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // Reachability is a flag held by the device, off in this setup until SetNetwork turns it on.
    EXPECT_FALSE(device.IsNetworkReachable());
    device.SetNetwork(true);
    EXPECT_TRUE(device.IsNetworkReachable());

    std::vector<std::string> toasts;
    device.SetToastSink([&](const std::string& text) { toasts.push_back(text); });
    device.ShowToast("Check your internet connection..!");
    EXPECT_EQ(toasts, (std::vector<std::string>{"Check your internet connection..!"}));
  }
}

}  // namespace
}  // namespace engine
