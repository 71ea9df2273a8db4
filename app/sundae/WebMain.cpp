// sundae in a browser. The page (web/index.html) mounts the browser's storage
// at the data folder and reads it back before main's first frame callback
// creates the game, so the first scene sees the saved state. The browser owns
// the loop: each animation frame runs one App::Step, and a flush of the saved
// state is copied back to the browser's storage at once (web/storage.js). A
// storage that refuses is the store's save error, the same toast as on a
// desktop whose folder cannot be written.
//
// The page calls in for what only it sees: a hidden page (the engine's app
// signal pauses, which silences the sound and flushes the saved state, and the
// loop stops until the page is back), a canvas re-laid at a new size, and,
// for its tests, where the game's pointer is.

#include <emscripten.h>

#include <exception>
#include <iostream>
#include <memory>

#include "app/sundae/App.h"
#include "app/sundae/AppOptions.h"
#include "engine/input/InputState.h"
#include "engine/platform/runtime/Runtime.h"
#include "engine/prefs/PrefStore.h"

namespace {

// The page's storage state (Module.sundaeStorage in web/storage.js).
enum Storage { kLoading = 0, kReady = 1, kUnavailable = 2 };

struct WebGame {
  app::AppOptions options;
  std::unique_ptr<app::App> app;
  int failuresSeen = 0;  // write-backs the page reported as failed, so far
  bool hidden = false;   // as the page last said
};

// The one game of the page, for the functions the page calls.
WebGame* page = nullptr;

void ApplyHidden(WebGame& web) {
  if (!web.app) return;
  if (web.hidden) {
    web.app->Runtime().engine.app.Pause();
    emscripten_pause_main_loop();
  } else {
    web.app->Runtime().engine.app.Resume();
    emscripten_resume_main_loop();
  }
}

void Stop(WebGame& web, int status) {
  emscripten_cancel_main_loop();
  if (web.app) status = web.app->Close();
  EM_ASM({ Module.sundaeStopped($0); }, status);
}

bool Start(WebGame& web, int storage) {
  web.app = std::make_unique<app::App>(web.options, app::App::Pacing::Caller);
  web.app->SetBeforeFirstScene([storage](engine::Runtime& runtime) {
    engine::PrefStore& prefs = *runtime.prefs;
    prefs.SetAfterFlush([] { EM_ASM({ Module.sundaeStorage.save(); }); });
    if (storage == kUnavailable) prefs.ReportStorageFailure("browser storage unavailable");
  });
  if (auto failed = web.app->Open()) {
    Stop(web, *failed);
    return false;
  }
  EM_ASM({ Module.sundaeStarted(); });
  if (web.hidden) ApplyHidden(web);  // hidden while it was loading
  return true;
}

void Run(WebGame& web);

// An exception out of a frame would unwind into the browser's loop with no
// message at all; say what it was and stop the loop.
void Frame(void* arg) {
  WebGame& web = *static_cast<WebGame*>(arg);
  try {
    Run(web);
  } catch (const std::exception& e) {
    std::cerr << "sundae: stopped: " << e.what() << "\n";
    if (web.app) {
      const std::string replay = web.app->SaveReplayAfterFatal(e.what());
      if (!replay.empty()) std::cerr << "sundae: the replay so far is in " << replay << "\n";
    }
    Stop(web, 1);
  }
}

void Run(WebGame& web) {
  if (!web.app) {
    const int storage = EM_ASM_INT({ return Module.sundaeStorage.state; });
    if (storage == kLoading) return;  // the saved state is still being read
    Start(web, storage);
    return;
  }
  const int failures = EM_ASM_INT({ return Module.sundaeStorage.failures; });
  if (failures > web.failuresSeen) {
    web.failuresSeen = failures;
    web.app->Runtime().prefs->ReportStorageFailure("browser storage refused the save");
  }
  // The page's record control (web/record.js) asks for the replay.
  if (EM_ASM_INT({ return Module.sundaeRecord && Module.sundaeRecord.stopAsked ? 1 : 0; })) {
    const std::string where = web.app->StopRecording();
    EM_ASM({ Module.sundaeRecord.stopped(UTF8ToString($0)); }, where.c_str());
  }
  if (!web.app->Step()) {
    Stop(web, 0);
    return;
  }
  EM_ASM({ Module.sundaeFrameDone(); });
}

}  // namespace

extern "C" {

/// The page was hidden (1) or shown again (0).
EMSCRIPTEN_KEEPALIVE void sundae_set_hidden(int hidden) {
  if (!page || page->hidden == (hidden != 0)) return;
  page->hidden = hidden != 0;
  ApplyHidden(*page);
}

/// The canvas's drawing buffer is to be `width` x `height` pixels.
EMSCRIPTEN_KEEPALIVE void sundae_resize(int width, int height) {
  if (page && page->app) page->app->ResizeWindow(width, height);
}

/// The game's pointer in drawable pixels from the bottom-left: x for axis 0,
/// y for 1; -1 before the game runs.
EMSCRIPTEN_KEEPALIVE float sundae_pointer(int axis) {
  if (!page || !page->app) return -1;
  const engine::Vec2 p = page->app->Runtime().input.MousePosition();
  return axis == 0 ? p.x : p.y;
}

}  // extern "C"

int main(int argc, char** argv) {
  // Lives as long as the page: the browser calls Frame after main returns.
  auto* web = new WebGame;
  page = web;
  web->options.contentRoot = "/content";
  if (auto status = web->options.Parse(argc, argv, std::cout, std::cerr)) return *status;
  if (web->options.dataDir.empty()) web->options.dataDir = "/data";
  emscripten_set_main_loop_arg(Frame, web, 0, false);
  return 0;
}
