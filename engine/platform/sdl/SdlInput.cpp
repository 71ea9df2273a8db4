/*
 * Translates SDL mouse, touch and key events into InputState calls, with positions in drawable
 * pixels counted from the bottom left. Handle picks the case and returns true only when it passed
 * something on. Its conversions use the sizes last given to SetSizes, which therefore has to
 * follow each change of the window. The finger list links SDL's ids to small numbers from touch
 * down to touch up.
 */
#include "engine/platform/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/input/InputState.h"

namespace engine {

// A size of zero is raised to 1, since MouseX and MouseY divide by the window's sizes.
void SdlInput::SetSizes(int ww, int wh, int dw, int dh) {
  windowWidth = std::max(ww, 1);
  windowHeight = std::max(wh, 1);
  drawableWidth = std::max(dw, 1);
  drawableHeight = std::max(dh, 1);
}

float SdlInput::MouseX(int x) const {
  // The half aims at the pixel's centre: in a window 100 wide with a drawable of 200, x = 0 gives
  // 1 and x = 99 gives 199.
  return (static_cast<float>(x) + 0.5f) * static_cast<float>(drawableWidth) /
         static_cast<float>(windowWidth);
}

float SdlInput::MouseY(int y) const {
  // SDL counts rows from the top; the game from the bottom.
  const float scale = static_cast<float>(drawableHeight) / static_cast<float>(windowHeight);
  // With heights of 100 and 200, the top row y = 0 gives 199 and the bottom row y = 99 gives 1.
  return static_cast<float>(drawableHeight) - (static_cast<float>(y) + 0.5f) * scale;
}

// Known fingers keep their number, even on a repeated down; an unknown one gets -1 unless `create`
// is set.
int SdlInput::FingerId(int64_t sdlId, bool create) {
  for (const Finger& f : fingers)
    if (f.sdlId == sdlId) return f.id;
  if (!create) return -1;
  // Takes the lowest free number: with 0 and 2 held, the next finger gets 1.
  int id = 0;
  while (std::any_of(fingers.begin(), fingers.end(), [&](const Finger& f) { return f.id == id; }))
    ++id;
  fingers.push_back({sdlId, id});
  return id;
}

void SdlInput::ReleaseFinger(int64_t sdlId) {
  fingers.erase(std::remove_if(fingers.begin(), fingers.end(),
                               [&](const Finger& f) { return f.sdlId == sdlId; }),
                fingers.end());
}

bool SdlInput::Handle(const SDL_Event& e, InputState& input) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL can mirror touches as mouse events; taking those too would count one finger twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        input.PointerDown(MouseX(e.button.x), MouseY(e.button.y));
      } else {
        // PointerUp takes no position, so the pointer is first moved to where the button was
        // released.
        input.PointerMove(MouseX(e.button.x), MouseY(e.button.y));
        input.PointerUp();
      }
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      input.PointerMove(MouseX(e.motion.x), MouseY(e.motion.y));
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The reverse mirror, touches made from the mouse, is dropped for the same reason.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
      // Finger positions are fractions of the window.
      const float x = e.tfinger.x * static_cast<float>(drawableWidth);
      // SDL's fraction runs down from the top: 0.25 on a drawable 1920 high gives 1440.
      const float y = (1.f - e.tfinger.y) * static_cast<float>(drawableHeight);
      const int64_t sdlId = static_cast<int64_t>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        input.TouchBegin(FingerId(sdlId, true), x, y);
        return true;
      }
      const int id = FingerId(sdlId, false);
      if (id < 0) return false;  // went down before we were listening
      if (e.type == SDL_FINGERMOTION) {
        input.TouchMove(id, x, y);
      } else {
        input.TouchMove(id, x, y);
        input.TouchEnd(id);
        // Frees the number only after TouchEnd has used it, so a later finger can take it.
        ReleaseFinger(sdlId);
      }
      return true;
    }
    case SDL_KEYDOWN:
      // Holding the key down yields one Back, not a stream of them.
      if (e.key.repeat) return false;
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
          e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
        input.Back();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace engine
