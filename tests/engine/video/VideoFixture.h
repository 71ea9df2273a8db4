#pragma once
// Clips for the video tests, made on the spot with our encoder in a folder of
// the test's own, and a log catcher so a test can expect an error line.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/video/ClipEncoder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace videotest {

class VideoFixture : public ::testing::Test {
 protected:

  std::filesystem::path MakeClip(const std::string& name, const engine::ClipShape& shape) {
    const auto path = dir / name;
    std::string error;
    EXPECT_TRUE(engine::ClipEncoder::Write(path, shape, error)) << error;
    return path;
  }

  std::filesystem::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = dir / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testing_support::TempDir dir{"sundae-video-"};
  testing_support::LogCapture errors;  // error lines logged during the test
};

}  // namespace videotest
