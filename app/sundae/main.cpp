// sundae: Sundae Rush in a window. Opens the window and the sound device,
// checks the content, opens the home screen (or the scene asked for) and runs
// the frame loop until the window closes — or, with --screenshot, for a fixed
// number of frames of 1/60 s, writing the last one as a PNG.
// Exit status: 0 ran, 1 the game or a script line failed, 2 bad options.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>

#include "app/sundae/App.h"
#include "app/sundae/AppOptions.h"

namespace {

// A crash while recording still leaves the replay so far beside the saved
// state. The handler only writes what is there, with calls that are safe in
// it, and then lets the signal end the process as it would have.
const app::App* recordingApp = nullptr;

void WriteAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

extern "C" void OnFatalSignal(int signal) {
  const std::string* replay = recordingApp ? recordingApp->ReplaySoFar() : nullptr;
  if (replay) {
    const char* file = recordingApp->FatalReplayFile();
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      WriteAll(fd, replay->data(), replay->size());
      const char* end = "# the recording stops here: a fatal signal\n";
      WriteAll(fd, end, std::strlen(end));
      close(fd);
      const char* say = "sundae: stopped by a fatal signal; the replay so far is in ";
      WriteAll(2, say, std::strlen(say));
      WriteAll(2, file, std::strlen(file));
      WriteAll(2, "\n", 1);
    }
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
  app::AppOptions options;
  options.contentRoot = SUNDAE_CONTENT_DIR;
  if (auto status = options.Parse(argc, argv, std::cout, std::cerr)) return *status;
  app::App app(options);
  if (!options.record.empty()) {
    recordingApp = &app;
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, OnFatalSignal);
  }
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
