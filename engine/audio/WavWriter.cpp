/*
 * Lays a clip out as a 44-byte RIFF/WAVE header followed by its 16-bit samples, in one byte
 * vector. Encode moves a cursor through the buffer: each Put helper stores a value there and
 * returns the position after it, so the calls must stay in header order. Write saves those same
 * bytes to disk.
 */
#include "engine/audio/WavWriter.h"

#include <fstream>

namespace engine {

namespace {

// WAV fields are little-endian whatever the host is.
std::uint8_t* Put16(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v & 0xff);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  return out + 2;
}

std::uint8_t* Put32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return out + 4;
}

// The array type admits exactly four characters plus the terminator, which is not copied.
std::uint8_t* PutTag(std::uint8_t* out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(tag[i]);
  return out + 4;
}

constexpr std::size_t kHeaderBytes = 44;

}  // namespace

std::vector<std::uint8_t> WavWriter::Encode(const Clip& clip) {
  const std::uint16_t channels = static_cast<std::uint16_t>(clip.channels > 0 ? clip.channels : 1);
  const std::uint32_t rate = static_cast<std::uint32_t>(clip.sampleRate);
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
  std::vector<std::uint8_t> bytes(kHeaderBytes + dataBytes);
  std::uint8_t* out = bytes.data();
  out = PutTag(out, "RIFF");
  // The RIFF size excludes its own tag and size field: 44 - 8 = 36, plus the samples.
  out = Put32(out, 36 + dataBytes);
  out = PutTag(out, "WAVE");
  out = PutTag(out, "fmt ");
  out = Put32(out, 16);
  out = Put16(out, 1);  // PCM
  out = Put16(out, channels);
  out = Put32(out, rate);
  // Bytes per second: 44100 Hz mono gives 44100 * 1 * 2 = 88200.
  out = Put32(out, rate * channels * 2);
  out = Put16(out, static_cast<std::uint16_t>(channels * 2));
  out = Put16(out, 16);
  out = PutTag(out, "data");
  out = Put32(out, dataBytes);
  for (std::int16_t s : clip.samples) out = Put16(out, static_cast<std::uint16_t>(s));
  return bytes;
}

bool WavWriter::Write(const Clip& clip, const std::string& path) {
  const std::vector<std::uint8_t> bytes = Encode(clip);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so a late write failure still reaches the result below.
  file.close();
  return static_cast<bool>(file);
}

}  // namespace engine
