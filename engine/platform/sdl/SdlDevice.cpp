/*
 * Puts SDL and the host system behind the engine's device interface. The constructor settles the
 * data folder and looks for a device that can rumble, which Vibrate uses and the destructor
 * releases. ScreenSize and ShowToast depend on a window and a sink supplied later, and fall back
 * to a fixed size or a log line until then. OpenURL passes an address to the opener only after
 * IsOpenableUrl accepts it.
 */
#include "engine/platform/sdl/SdlDevice.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr const char* kOrganisation = "SundaeRush";
constexpr const char* kApplication = "SundaeRush";
[[maybe_unused]] constexpr float kRumbleStrength = 0.75f;  // not in a browser

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}
}  // namespace

SdlDevice::SdlDevice(SdlDeviceOptions options)
    : packageId(std::move(options.packageId)),
      dataDir(std::move(options.dataDir)),
      network(options.network),
      opener([](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }) {
  if (dataDir.empty()) dataDir = DefaultDataDir();
  if (dataDir.empty()) {
    dataDir = std::filesystem::current_path() / "sundae-data";
    Log::Warning("device: no per-user data folder; using ", dataDir.string());
  }
  std::error_code ec;
  // With an error code a failure is logged instead of thrown, so the device still gets built. A
  // folder that already exists is no error.
  std::filesystem::create_directories(dataDir, ec);
  if (ec) Log::Error("device: cannot create ", dataDir.string(), ": ", ec.message());

  // A phone or a game pad may rumble; a desktop usually has nothing.
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
    hapticInitialised = true;
    // The search ends at the first device that passes both rumble checks; the others are closed as
    // they fail.
    for (int i = 0; i < SDL_NumHaptics() && !haptic; ++i) {
      SDL_Haptic* h = SDL_HapticOpen(i);
      if (!h) continue;
      if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
        haptic = h;
      } else {
        SDL_HapticClose(h);
      }
    }
  }
}

SdlDevice::~SdlDevice() {
  if (haptic) SDL_HapticClose(haptic);
  // Tracked apart from the device, since the subsystem can be running with no usable device found.
  if (hapticInitialised) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlDevice::Vibrate(int milliseconds) {
  if (milliseconds <= 0) return;
#ifdef __EMSCRIPTEN__
  // In a browser: the Vibration API where it has one (phones); elsewhere nothing.
  EM_ASM({ if (typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate($0); }, milliseconds);
#else
  if (haptic &&
      SDL_HapticRumblePlay(haptic, kRumbleStrength, static_cast<Uint32>(milliseconds)) == 0)
    return;
  // Also reached when a device is present but the rumble fails to play.
  Log::Info("device: vibrate ", milliseconds, " ms (no haptics)");
#endif
}

void SdlDevice::ShowToast(const std::string& text) {
  if (toastSink) {
    toastSink(text);
  } else {
    Log::Info("device: toast \"", text, "\"");
  }
}

void SdlDevice::KeepScreenAwake(bool on) {
  on ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

Vec2 SdlDevice::ScreenSize() const {
  int w = 540, h = 960;
  if (window) SDL_GL_GetDrawableSize(window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlDevice::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log::Error("device: refusing to open an address that is not http, https or market");
    return;
  }
  // SetOpener can install an empty function, and calling one would throw, hence the first test.
  if (!opener || !opener(url)) Log::Warning("device: the system could not open ", url);
}

bool SdlDevice::IsOpenableUrl(std::string_view url) {
  // Control characters (and spaces, never part of a valid address) could make
  // an opener read one address as something else.
  if (std::any_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Without the unsigned cast, bytes from 0x80 up could be negative and count as control
        // characters.
        return u <= 0x20 || u == 0x7f;
      }))
    return false;
  for (std::string_view scheme : {"http://", "https://", "market://"})
    if (StartsWithNoCase(url, scheme)) return url.size() > scheme.size();
  return false;
}

std::filesystem::path SdlDevice::DefaultDataDir() {
  char* path = SDL_GetPrefPath(kOrganisation, kApplication);
  if (!path) return {};
  std::filesystem::path out(path);
  // SDL allocated the string, so it is freed once the path holds its own copy.
  SDL_free(path);
  return out;
}

}  // namespace engine
