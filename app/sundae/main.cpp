// sundae: Sundae Rush in a window. Opens the window and the sound device,
// checks the content, opens the home screen (or the scene asked for) and runs
// the frame loop until the window closes — or, with --screenshot, for a fixed
// number of frames of 1/60 s, writing the last one as a PNG.
// Exit status: 0 ran, 1 the game or a script line failed, 2 bad options.

#include <exception>
#include <iostream>

#include "app/sundae/App.h"
#include "app/sundae/AppOptions.h"

int main(int argc, char** argv) {
  game::AppOptions options;
  options.contentRoot = SUNDAE_CONTENT_DIR;
  if (auto error = options.Parse(argc, argv)) {
    std::cerr << "sundae: " << *error << "\n" << game::AppOptions::Usage();
    return 2;
  }
  if (options.help) {
    std::cout << game::AppOptions::Usage();
    return 0;
  }
  game::App app(options);
  if (auto failed = app.Open()) return *failed;
  try {
    while (app.Step()) {
    }
  } catch (const std::exception& e) {
    std::cerr << "sundae: stopped: " << e.what() << "\n";
    const std::string replay = app.SaveReplayAfterFatal(e.what());
    if (!replay.empty()) std::cerr << "sundae: the replay so far is in " << replay << "\n";
    app.Close();
    return 1;
  }
  return app.Close();
}
