/*
 * Checks the WAV encoder byte by byte against the header fields and samples it should produce,
 * then checks that writing to disk gives those same bytes. Small readers pick little-endian
 * numbers and four-letter tags out of the encoded vector.
 */
#include "engine/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace engine {
namespace {

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 would not fit
  // in a signed int. The lower three bytes always fit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::string(b.begin() + long(at), b.begin() + long(at) + 4);
}

TEST(WavWriterTest, EncodesLittleEndianPcm) {
  const Clip clip{.name = "t", .sampleRate = 22050, .samples = {0, 1, -1, 32767, -32768}};
  const std::vector<std::uint8_t> b = WavWriter::Encode(clip);
  // A 44-byte header plus five samples of two bytes.
  ASSERT_EQ(b.size(), 44u + 10u);
  EXPECT_EQ(Tag(b, 0), "RIFF");
  // The stored size leaves out the tag and the size field itself: 54 - 8 = 46.
  EXPECT_EQ(Read32(b, 4), b.size() - 8);
  EXPECT_EQ(Tag(b, 8), "WAVE");
  EXPECT_EQ(Tag(b, 12), "fmt ");
  EXPECT_EQ(Read16(b, 20), 1);  // PCM
  EXPECT_EQ(Read16(b, 22), 1);  // mono
  EXPECT_EQ(Read32(b, 24), 22050u);
  // 22050 samples per second × 1 channel × 2 bytes.
  EXPECT_EQ(Read32(b, 28), 44100u);  // bytes per second
  EXPECT_EQ(Read16(b, 32), 2);
  EXPECT_EQ(Read16(b, 34), 16);
  EXPECT_EQ(Tag(b, 36), "data");
  EXPECT_EQ(Read32(b, 40), 10u);
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    EXPECT_EQ(static_cast<std::int16_t>(Read16(b, 44 + 2 * i)), clip.samples[i]) << i;
  }
}

TEST(WavWriterTest, WritesTheFileAndReportsFailure) {
  const Clip clip{.name = "t", .samples = {0, 100, 0}};
  const std::string path = std::string(SUNDAE_BINARY_DIR) + "/wav_writer_test.wav";
  ASSERT_TRUE(WavWriter::Write(clip, path));
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes, WavWriter::Encode(clip));
  std::remove(path.c_str());

  // The parent folders do not exist and Write has to report that by returning false.
  EXPECT_FALSE(WavWriter::Write(clip, std::string(SUNDAE_BINARY_DIR) + "/no/such/dir/x.wav"));
}

}  // namespace
}  // namespace engine
