#pragma once
// Whether bytes are a whole MP4 file, told from its box layout alone, before
// a download is kept: the ISO base media signature (a "ftyp" box first), then
// top-level boxes whose sizes tile the file exactly (a clip cut short ends
// inside its last box), with four-letter printable types, a "moov" (the
// index) and a "mdat" (the samples) among them. Random bytes, an HLS playlist
// or a web page saved under the name fail the first test. It reads a few
// bytes per box and decodes nothing, so every build (the browser's too) runs
// it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

/// Reads `count` bytes at `offset` into `out`; false when it cannot.
using ByteReader = std::function<bool(std::uint64_t offset, void* out, std::size_t count)>;

/// Why the `size` bytes behind `read` are not a whole MP4 file; empty when they are.
std::string Mp4LayoutProblem(std::uint64_t size, const ByteReader& read);

}  // namespace engine
