// sundae: Sundae Rush in a window. Opens the window and the sound device,
// checks the content, opens the home screen (or the scene asked for) and runs
// the frame loop until the window closes — or, with --screenshot, for a fixed
// number of frames of 1/60 s, writing the last one as a PNG.
// Exit status: 0 ran, 1 the game or a script line failed, 2 bad options.

#include <iostream>

#include "app/sundae/App.h"
#include "app/sundae/AppOptions.h"

int main(int argc, char** argv) {
  app::AppOptions options;
  options.contentRoot = SUNDAE_CONTENT_DIR;
  if (auto status = options.Parse(argc, argv, std::cout, std::cerr)) return *status;
  app::App app(options);
  if (auto failed = app.Open()) return *failed;
  while (app.Step()) {
  }
  return app.Close();
}
