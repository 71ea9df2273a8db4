// sundae-make-clip: writes one of our animation clips (see
// engine/video/ClipEncoder.h). The build runs it for the default promotion clip.
//   sundae-make-clip OUT.mp4 [--size WxH] [--frames N] [--rate FPS]

#include <cstdio>
#include <iostream>
#include <string>

#include "engine/video/ClipEncoder.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: sundae-make-clip OUT.mp4 [--size WxH] [--frames N] [--rate FPS]\n";
    return 2;
  }
  engine::ClipShape shape;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    bool ok = true;
    if (option == "--size")
      ok = std::sscanf(value.c_str(), "%dx%d", &shape.width, &shape.height) == 2;
    else if (option == "--frames")
      ok = std::sscanf(value.c_str(), "%d", &shape.frames) == 1;
    else if (option == "--rate")
      ok = std::sscanf(value.c_str(), "%d", &shape.frameRate) == 1;
    else
      ok = false;
    if (!ok) {
      std::cerr << "sundae-make-clip: bad option " << option << " " << value << "\n";
      return 2;
    }
  }
  std::string error;
  if (!engine::ClipEncoder::Write(argv[1], shape, error)) {
    std::cerr << "sundae-make-clip: " << error << "\n";
    return 1;
  }
  return 0;
}
