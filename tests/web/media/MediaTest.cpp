// The web build's HTTP and video backends in a real browser (headless
// Chromium, driven by run). Downloads go through FetchHttpClient from the
// page's own HTTPS server on 127.0.0.1; the downloaded clip plays through a
// VideoPlayer on BrowserVideo into a GL texture, which is read back: a picture
// in the middle, black bars where the letterbox puts them, and a picture that
// moves. Each check prints one "media: PASS|FAIL" line; the last line says
// "media: done" with the counts. The browser paces the frames.

#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/net/FetchHttpClient.h"
#include "engine/video/BrowserVideo.h"
#include "engine/video/TextureUploader.h"
#include "engine/video/VideoPlayer.h"

namespace {

// Drives one long-lived Probe through stages from a per-frame callback, because nothing here may
// block the browser's thread. main provides the HTTP, video and texture services and starts the
// requests; Frame then steps the engine and polls for results. The order matters: the clip's check
// creates the players, the held request is dropped once the other requests are done, and the video
// stage is judged only after that. These two counters are shared by the checks and give the totals
// on the closing line.
int passed = 0, failed = 0;

// The conditional picks which counter to increment. The detail is printed only for a failure, so
// callers can pass it unconditionally.
void Check(bool ok, const std::string& name, const std::string& detail = {}) {
  (ok ? passed : failed)++;
  std::printf("media: %s %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), ok || detail.empty() ? "" : ": ",
              ok ? "" : detail.c_str());
}

// GL textures as the renderer makes them; the id is the GL name.
struct GlTextures final : engine::TextureUploader {
  uint32_t Create(int width, int height, const uint8_t* rgba) override {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // The default minifying filter expects mipmaps. With only level 0 uploaded, the texture would
    // be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    Update(t, width, height, rgba);
    return t;
  }
  bool Update(uint32_t texture, int width, int height, const uint8_t* rgba) override {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Respecifies the whole level rather than a part of it, so the size may change between calls
    // and Create can use the same path for its first upload.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
  }
  void Destroy(uint32_t texture) override { glDeleteTextures(1, &texture); }
  uint32_t GlTexture(uint32_t texture) const override { return texture; }
};

// GLES has no call to read a texture directly, so it is attached to a temporary framebuffer and
// read from there. The result is tightly packed RGBA, width * height * 4 bytes, starting with the
// row at y = 0. Framebuffer 0 is bound again afterwards.
std::vector<uint8_t> ReadTexture(uint32_t texture, int width, int height) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  return pixels;
}

// The output size and where FitInside puts the 320x180 clip in it.
constexpr int kOut = 200;
// The clip fills the 200 pixel width, so its height is 200 * 180 / 320 = 112.5, taken as 113. The
// remaining 87 rows split into 43 before the picture and 44 after it, which puts the picture in
// rows 43 to 155.
constexpr int kPictureTop = 43, kPictureHeight = 113;

// A routine awaiting a request, as the game's downloads do.
struct Fetcher : engine::Component {
  ENGINE_COMPONENT(Fetcher)
  static void Reflect(engine::TypeBuilder<Fetcher>&) {}
  std::string url;
  // Null until the routine resumes, which is how Frame knows that the answer has arrived.
  std::shared_ptr<engine::HttpRequest> result;
  engine::Routine Fetch() { result = co_await GetEngine().Find<engine::HttpClient>()->Get(url); }
};

struct Download {
  std::string name;
  std::shared_ptr<engine::HttpRequest> request;
  // Run once when the request is done, then cleared; an empty function marks the download as dealt
  // with.
  std::function<void(const engine::HttpRequest&)> check;
};

struct Probe {
  engine::Engine engine;
  std::unique_ptr<engine::FetchHttpClient> http;
  engine::BrowserVideo video{std::vector<std::filesystem::path>{"/clips"}};
  GlTextures textures;
  std::vector<Download> downloads;
  engine::VideoPlayer* player = nullptr;
  engine::VideoPlayer* missing = nullptr;
  engine::VideoPlayer* garbage = nullptr;
  std::vector<std::string> errors;
  // Counts completions from all three players, so a final value of 1 also shows that neither bad
  // file was prepared.
  int prepared = 0;
  int frame = 0;
  // Zero means not yet, here and in dropFrame. Frame increments its counter before using it, so no
  // real frame has the number 0.
  int startFrame = 0;  // when the clip began playing
  std::vector<uint8_t> firstLook;
  Fetcher* awaited = nullptr;
  Fetcher* dropped = nullptr;  // its object dies while the server holds the answer
  int dropFrame = 0;
  bool finished = false;
};

std::string Origin() {
  // The returned pointer belongs to Emscripten and may be reused by a later call, so the text is
  // copied into a string at once.
  char* origin = emscripten_run_script_string("location.origin");
  return origin ? origin : "";
}

void StartDownloads(Probe& p) {
  const std::string origin = Origin();
  // Url is set before the routine starts because Fetch reads it. The returned pointer is not
  // owned: the component lives and dies with its scene object.
  auto fetcher = [&](const std::string& name, const std::string& path) {
    auto* f = p.engine.scenes.Active().CreateGameObject(name)->AddComponent<Fetcher>();
    f->url = origin + path;
    f->StartRoutine(f->Fetch());
    return f;
  };
  p.awaited = fetcher("Awaited", "/hello");
  // This request has to be still waiting when the 1500 ms one below has timed out, since Frame
  // then expects exactly one in flight.
  p.dropped = fetcher("Dropped", "/stall");
  engine::HttpLimits small;
  small.maxBytes = 1000;
  engine::HttpLimits quick;
  quick.timeoutMs = 1500;
  auto add = [&](std::string name, const std::string& url, const engine::HttpLimits& limits,
                 std::function<void(const engine::HttpRequest&)> check) {
    // The request starts here, so all the downloads run side by side and may finish in any order.
    p.downloads.push_back({std::move(name), p.http->Start(url, limits), std::move(check)});
  };
  auto fails = [](std::string prefix) {
    return [prefix](const engine::HttpRequest& r) {
      // A failed request must also expose no partial body. rfind with position 0 tests for a
      // prefix, so an empty prefix accepts any error text.
      return !r.Ok() && r.Body().empty() && r.Error().rfind(prefix, 0) == 0;
    };
  };
  auto expect = [&](std::string name, const std::string& url, const engine::HttpLimits& limits,
                    std::function<bool(const engine::HttpRequest&)> ok) {
    // Name and predicate are captured by copy because the check runs from a later frame, after
    // StartDownloads has returned.
    add(name, url, limits, [name, ok](const engine::HttpRequest& r) {
      Check(ok(r), "http " + name, "status " + std::to_string(r.Status()) + ", error \"" + r.Error() +
                                       "\", " + std::to_string(r.Body().size()) + " bytes");
    });
  };
  const engine::HttpLimits plain;
  expect("answers with the body", origin + "/hello", plain,
         [](const engine::HttpRequest& r) { return r.Ok() && r.Status() == 200 && r.Body() == "sundae"; });
  expect("an error status is an error", origin + "/missing", plain, [](const engine::HttpRequest& r) {
    return !r.Ok() && r.Status() == 404 && r.Error() == "HTTP error 404";
  });
  expect("an announced length over the cap", origin + "/big", small, fails("response larger than 1000 bytes"));
  expect("an unannounced length over the cap", origin + "/big-chunked", small,
         fails("response larger than 1000 bytes"));
  expect("a silent server times out", origin + "/stall", quick, fails("timed out after 1500 ms"));
  expect("a redirect to plain http fails", origin + "/to-plain", plain, fails(""));
  expect("a redirect to another host fails", origin + "/to-other", plain,
         fails("redirected away from the local hosts: https://127.0.0.2:"));
  expect("plain http is refused", "http://127.0.0.1/hello", plain, fails("not an https address"));
  expect("other hosts are refused", "https://promo.sundaerush.example/x", plain, fails("only local hosts"));
  add("clip", origin + "/promo.mp4", plain, [&p](const engine::HttpRequest& r) {
    Check(r.Ok() && r.Body().size() > 1000, "http the clip downloads", r.Error());
    std::filesystem::create_directories("/data");
    // Each temporary stream closes at the end of its statement, so the files are complete before a
    // player opens them. The second holds plain text to provoke a decoding failure, and none.mp4
    // is never written.
    std::ofstream("/data/promo.mp4", std::ios::binary) << r.Body();
    std::ofstream("/data/note.mp4") << "not a video";
    auto make = [&p](const std::string& name, const std::string& url) {
      auto* player = p.engine.scenes.Active().CreateGameObject(name)->AddComponent<engine::VideoPlayer>();
      player->source = "url";
      player->url = url;
      player->outputWidth = kOut;
      player->outputHeight = kOut;
      // Both callbacks are set before Play, so even a failure reported during that call would be
      // counted.
      player->prepareCompleted = [&p](engine::VideoPlayer&) { ++p.prepared; };
      player->errorReceived = [&p](engine::VideoPlayer&, const std::string& e) { p.errors.push_back(e); };
      player->Play();
      return player;
    };
    p.player = make("Promo", "/data/promo.mp4");
    p.missing = make("Missing", "/data/none.mp4");
    p.garbage = make("Garbage", "/data/note.mp4");
  });
}

// Runs the check of each request that has finished since the last call, without letting a slow one
// hold back the others. Returns true as soon as none is pending, including in the call that ran
// the last check.
bool AllDownloadsChecked(Probe& p) {
  bool all = true;
  for (Download& d : p.downloads) {
    if (!d.check) continue;
    if (!d.request->Done()) {
      all = false;
      continue;
    }
    // The function is moved out and the member cleared explicitly, since a moved-from
    // std::function is not guaranteed to be empty.
    auto check = std::move(d.check);
    d.check = nullptr;
    check(*d.request);
  }
  return all;
}

// Sums of the picture's area, to tell a moving picture from a still one.
long PictureSum(const std::vector<uint8_t>& px) {
  // The largest possible sum is 200 * 113 * 3 * 255 = 17,289,000, which fits a 32-bit long.
  long sum = 0;
  for (int y = kPictureTop; y < kPictureTop + kPictureHeight; ++y)
    for (int x = 0; x < kOut; ++x)
      for (int c = 0; c < 3; ++c) sum += px[(static_cast<size_t>(y) * kOut + x) * 4 + c];
  return sum;
}

void CheckPicture(Probe& p, const std::vector<uint8_t>& px) {
  auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * kOut + x) * 4]; };
  bool bars = true;
  // Samples rows 0, 41, 157 and 199. The rows next to the picture's edges, 42 and 156, are left
  // out so that rounding or blending there does not matter.
  for (int y : {0, kPictureTop - 2, kPictureTop + kPictureHeight + 1, kOut - 1})
    for (int x : {0, kOut / 2, kOut - 1}) {
      const uint8_t* c = at(x, y);
      bars = bars && c[0] < 8 && c[1] < 8 && c[2] < 8 && c[3] == 255;
    }
  Check(bars, "video letterbox bars are opaque black");
  const long sum = PictureSum(px);
  // The limit averages 20 out of a possible 765 per pixel, 452,000 in total, so a dark picture
  // passes but a black one with slight noise does not.
  Check(sum > 20L * kOut * kPictureHeight, "video the picture is not black", "sum " + std::to_string(sum));
  Check(sum != PictureSum(p.firstLook), "video the picture moves while playing");
}

void Frame(void* arg) {
  Probe& p = *static_cast<Probe*>(arg);
  if (p.finished) return;
  ++p.frame;
  p.engine.Frame(1.f / 60);
  if (p.awaited && p.awaited->result) {
    Check(p.awaited->result->Ok() && p.awaited->result->Body() == "sundae", "http a routine resumes with the answer",
          p.awaited->result->Error());
    p.awaited = nullptr;
  }
  bool downloaded = AllDownloadsChecked(p) && !p.awaited;
  // With every other request done, only the dropped routine's is in flight.
  if (downloaded && p.dropped) {
    // The object is destroyed in one frame and the count read two frames later, for example 200
    // and 202, giving the engine two more steps to let the request go. The frame between matches
    // neither branch.
    if (p.dropFrame == 0) {
      p.dropFrame = p.frame;
      Check(p.http->InFlight() == 1, "http a held request stays in flight", std::to_string(p.http->InFlight()));
      p.engine.Destroy(&p.dropped->GetGameObject());
    } else if (p.frame == p.dropFrame + 2) {
      Check(p.http->InFlight() == 0, "http a dead routine's request is let go", std::to_string(p.http->InFlight()));
      p.dropped = nullptr;
    }
  }
  // Holds back the video stage until the dropped request has been checked.
  downloaded = downloaded && !p.dropped;
  bool done = false;
  // 2400 frames are about 40 seconds at 60 Hz. Running out of time counts as a failed check, so a
  // stuck request or player still leads to the closing line.
  if (p.frame > 60 * 40) {
    Check(false, "finished in time", "downloads " + std::string(downloaded ? "done" : "pending") +
                                          ", prepared " + std::to_string(p.prepared));
    done = true;
  } else if (downloaded && p.player && p.player->IsPrepared() && p.errors.size() >= 2) {
    if (p.startFrame == 0) p.startFrame = p.frame;
    const int since = p.frame - p.startFrame;
    // The first look is taken 10 frames in and compared at 70, leaving about a second at 60 Hz for
    // the picture to change.
    if (since == 10) p.firstLook = ReadTexture(p.player->Texture(), kOut, kOut);
    if (since == 70) {
      Check(p.prepared == 1, "video prepared once", std::to_string(p.prepared));
      Check(p.player->Info().width == 320 && p.player->Info().height == 180, "video knows the clip's size");
      Check(p.player->FramesShown() > 5, "video pictures keep coming",
            std::to_string(p.player->FramesShown()) + " shown");
      CheckPicture(p, ReadTexture(p.player->Texture(), kOut, kOut));
      std::vector<std::string> expected = {"/data/none.mp4: no such file", "/data/note.mp4: "};
      // The stage opens at two errors or more, but exactly two must remain by now, so a repeated
      // report from either file fails here.
      bool ok = p.errors.size() == 2;
      for (const std::string& e : expected) {
        bool found = false;
        for (const std::string& got : p.errors) found = found || got.rfind(e, 0) == 0;
        ok = ok && found;
      }
      Check(ok, "video failures are one error each", p.errors.empty() ? "" : p.errors.back());
      done = true;
    }
  }
  if (done) {
    p.finished = true;
    std::printf("media: done %d passed, %d failed\n", passed, failed);
    emscripten_cancel_main_loop();
  }
}

}  // namespace

int main() {
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  // The default attributes ask for WebGL 1, while the texture code uses GLES 3 formats such as
  // GL_RGBA8.
  attrs.majorVersion = 2;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context("#canvas", &attrs);
  if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    std::printf("media: FAIL no WebGL2 context\nmedia: done 0 passed, 1 failed\n");
    return 0;
  }
  engine::RegisterType<Fetcher>();
  // main returns while the browser goes on calling Frame with this pointer, so a local Probe would
  // be gone by the first frame.
  auto* p = new Probe;  // lives as long as the page
  engine::HttpSettings settings;
  settings.loopbackOnly = true;
  p->http = std::make_unique<engine::FetchHttpClient>(settings);
  p->engine.SetSystem(engine::SystemSlot::Http, *p->http);
  // The services must be in place before StartDownloads, because Fetcher looks up the HttpClient
  // by this type. They are passed by reference and stay owned by the Probe.
  p->engine.Provide<engine::HttpClient>(*p->http);
  p->engine.Provide<engine::VideoBackend>(p->video);
  p->engine.Provide<engine::TextureUploader>(p->textures);
  StartDownloads(*p);
  // A rate of 0 follows the browser's animation frames, and false lets this call return instead of
  // simulating an endless loop.
  emscripten_set_main_loop_arg(Frame, p, 0, false);
  return 0;
}
