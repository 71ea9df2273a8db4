#include "engine/video/Mp4Layout.h"

namespace engine {

namespace {

// A real clip has a handful of top-level boxes; a file of millions of tiny
// ones is not a clip, and reading them would only cost time.
constexpr int kMaxTopLevelBoxes = 4096;

std::uint64_t BigEndian(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

bool PrintableType(const unsigned char* t) {
  for (int i = 0; i < 4; ++i)
    if (t[i] < 0x20 || t[i] > 0x7e) return false;
  return true;
}

}  // namespace

std::string Mp4LayoutProblem(std::uint64_t size, const ByteReader& read) {
  bool moov = false, mdat = false;
  std::uint64_t offset = 0;
  for (int box = 0; offset < size; ++box) {
    if (box == kMaxTopLevelBoxes) return "more than " + std::to_string(kMaxTopLevelBoxes) + " top-level boxes";
    unsigned char head[16];
    if (size - offset < 8 || !read(offset, head, 8))
      return "cut short: a box header at byte " + std::to_string(offset) + " runs past the end";
    std::uint64_t length = BigEndian(head, 4);
    std::uint64_t header = 8;
    if (length == 1) {  // a 64-bit size follows the type
      if (size - offset < 16 || !read(offset + 8, head + 8, 8))
        return "cut short: a box header at byte " + std::to_string(offset) + " runs past the end";
      length = BigEndian(head + 8, 8);
      header = 16;
    } else if (length == 0) {  // the last box, to the end of the file
      length = size - offset;
    }
    const std::string type(reinterpret_cast<const char*>(head + 4), 4);
    if (box == 0 && (type != "ftyp" || length < header + 8))
      return "not an MP4 file (no \"ftyp\" box at its start)";
    if (!PrintableType(head + 4)) return "not an MP4 file (a box at byte " + std::to_string(offset) + " has no type)";
    if (length < header) return "a box at byte " + std::to_string(offset) + " is smaller than its header";
    if (length > size - offset)
      return "cut short: box \"" + type + "\" at byte " + std::to_string(offset) + " needs " + std::to_string(length) +
             " bytes, " + std::to_string(size - offset) + " are left";
    moov = moov || type == "moov";
    mdat = mdat || type == "mdat";
    offset += length;
  }
  if (size == 0) return "empty file";
  if (!moov) return "no \"moov\" box (the clip's index)";
  if (!mdat) return "no \"mdat\" box (the clip's samples)";
  return {};
}

}  // namespace engine
