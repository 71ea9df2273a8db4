#pragma once
// While alive, whatever the process writes to its standard error (file
// descriptor 2) is dropped. The display and sound libraries print their own
// probing failures there as they look for a device (a runtime-folder warning
// from the Wayland probe, a dozen ALSA configuration lines); the caller says
// what went wrong in one line of its own once the quiet scope has ended.

namespace engine {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved = -1;  // the real stderr, restored at the end
};

}  // namespace engine
