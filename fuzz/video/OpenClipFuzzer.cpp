// libFuzzer over opening a clip: any bytes go through the container and codec
// checks, and through a few pictures, a rewind and one more picture when they
// open. Nothing may crash, hang or read out of bounds; refusing is fine.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/video/FfmpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::FfmpegDecoder decoder;
  decoder.SetOutputSize(48, 64);  // letterboxing on the way, kept small
  if (!decoder.OpenMemory(std::span<const uint8_t>(data, size), "fuzz")) return 0;
  engine::VideoFrame frame;
  for (int i = 0; i < 8; ++i)
    if (decoder.Read(frame) != engine::VideoDecoder::Result::Frame) break;
  if (decoder.Rewind()) decoder.Read(frame);
  return 0;
}
