/*
 * Shows the phone in an SDL window and turns key presses and clicks into phone keys.
 * OpenWindowDisplay only probes whether a display can be opened; RunPhoneWindow initializes SDL
 * again and loops until the server is done. The server's change listener does no drawing: it
 * pushes an SDL event that wakes the loop, which renders the face through PhoneSkin, uploads it to
 * a texture and presents it. The last face is kept under a mutex because the server asks for it
 * through a callback. Without SDL both functions fail with an explanation.
 */
#include "phone/phone_window.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "phone/phone_skin.h"
#include "platform/ui/keys.h"

#ifdef STYLEKIT_HAVE_SDL
#include <SDL.h>
#endif

namespace phone {

namespace {

[[maybe_unused]] constexpr char kWindowTitle[] =
    "Stylekit phone — F1 F2 soft keys, Esc/Backspace Back, arrows, Enter OK, 0-9 * #";

[[maybe_unused]] std::string EnvironmentValue(const char* name) {
  // getenv returns null for an unset variable, which a std::string cannot be built from. Unset and
  // empty therefore look the same to the callers.
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string KeyMapText() {
  return "keys: F1 left soft key, F2 right soft key, Esc or Backspace Back,\n"
         "      arrows move, Enter OK, 0-9 * # the keypad; a click on a drawn key presses it;\n"
         "      closing the window switches the phone off\n";
}

#ifdef STYLEKIT_HAVE_SDL

namespace {

// The video driver for the display the environment names; SDL would
// otherwise try others (a console's, say) and show the window nowhere.
void ChooseVideoDriver() {
  // A driver the user has named wins; SDL reads that variable itself.
  if (!EnvironmentValue("SDL_VIDEODRIVER").empty()) return;
  if (!EnvironmentValue("WAYLAND_DISPLAY").empty()) {
    // SDL tries the names in order, so X11 is the fallback when the Wayland display cannot be
    // opened.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
  } else if (!EnvironmentValue("DISPLAY").empty()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
}

std::string DisplayName() {
  const std::string wayland = EnvironmentValue("WAYLAND_DISPLAY");
  if (!wayland.empty()) return "the Wayland display " + wayland;
  return "the display " + EnvironmentValue("DISPLAY");
}

}  // namespace

bool OpenWindowDisplay(std::string& problem) {
  if (EnvironmentValue("SDL_VIDEODRIVER").empty() && EnvironmentValue("DISPLAY").empty() &&
      EnvironmentValue("WAYLAND_DISPLAY").empty()) {
    problem =
        "no display to open the phone's window on (DISPLAY and WAYLAND_DISPLAY are not "
        "set); use --headless";
    return false;
  }
  ChooseVideoDriver();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    // The error text has to be read before SDL_Quit, and the message copies it.
    problem = "cannot open " + DisplayName() + ": " + SDL_GetError() + "; use --headless";
    SDL_Quit();
    return false;
  }
  // Shut down again because this was only a test; RunPhoneWindow does its own SDL_Init.
  SDL_Quit();
  return true;
}

namespace {

uint32_t PhoneKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_F1:
      return ui::VK_TSOFT1;
    case SDLK_F2:
      return ui::VK_TSOFT2;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
      return ui::VK_TBACK;
    case SDLK_UP:
      return ui::VK_UP;
    case SDLK_DOWN:
      return ui::VK_DOWN;
    case SDLK_LEFT:
      return ui::VK_LEFT;
    case SDLK_RIGHT:
      return ui::VK_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return ui::VK_RETURN;
    case SDLK_ASTERISK:
    case SDLK_KP_MULTIPLY:
      return ui::VK_TSTAR;
    case SDLK_HASH:
      return ui::VK_TPOUND;
    default:
      break;
  }
  // SDL's codes for the digits are consecutive, and the phone's codes run the same way from VK_0,
  // as in the skin's key table.
  if (key >= SDLK_0 && key <= SDLK_9) return ui::VK_0 + static_cast<uint32_t>(key - SDLK_0);
  // On the numeric pad SDL orders 1 to 9 and then 0, so 0 needs its own test. The pad's 3 gives
  // VK_0 + 1 + 2, which is VK_0 + 3.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    return ui::VK_0 + 1 + static_cast<uint32_t>(key - SDLK_KP_1);
  }
  if (key == SDLK_KP_0) return ui::VK_0;
  return 0;
}

// Copies the face into the texture (0x00BBGGRR into ARGB).
void Upload(SDL_Texture* texture, const gfx::Bitmap& face) {
  void* pixels = nullptr;
  int pitch = 0;
  // On failure the texture keeps its former picture.
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < face.height(); ++y) {
    const gfx::Color* in = face.Row(y);
    // The pitch is in bytes and may be larger than a row's pixels, so rows are stepped in bytes
    // before the cast.
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < face.width(); ++x) {
      const gfx::Color c = in[x];
      // Swaps red and blue, keeps green and sets full alpha: 0x0000CCFF becomes 0xFFFFCC00.
      out[x] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  }
  SDL_UnlockTexture(texture);
}

// The largest scale whose face fits the height the display leaves for
// windows (with room for a title bar).
int FittingScale() {
  constexpr int kTitleBarRoom = 40;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return 1;
  int scale = PhoneSkin::kMaxScale;
  // Builds a skin for each size tried, from the largest down. It stops at the smallest scale even
  // if that does not fit.
  while (scale > PhoneSkin::kMinScale && PhoneSkin(scale).height() + kTitleBarRoom > usable.h) {
    --scale;
  }
  return scale;
}

}  // namespace

bool RunPhoneWindow(ScreenServer& server, int scale, const std::atomic<bool>& serverDone,
                    std::string& error) {
  ChooseVideoDriver();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = "cannot open " + DisplayName() + ": " + SDL_GetError();
    return false;
  }
  // A scale of 0 or less means the largest that fits. This has to follow SDL_Init, since
  // FittingScale asks SDL about the display.
  PhoneSkin skin(scale > 0 ? scale : FittingScale());
  SDL_Window* window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, skin.width(), skin.height(), 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   skin.width(), skin.height())
               : nullptr;
  // Each step above yields null if the one before failed, so testing the last covers all three.
  // The cleanup frees only what was made.
  if (!texture) {
    error = std::string("cannot open the phone's window: ") + SDL_GetError();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return false;
  }
  const Uint32 changedEvent = SDL_RegisterEvents(1);
  // SDL_PushEvent may be called from any thread and copies the event, so the listener can use a
  // local one and leave the drawing to this loop.
  server.SetChangeListener([changedEvent] {
    SDL_Event event{};
    event.type = changedEvent;
    SDL_PushEvent(&event);
  });
  // The last face drawn, for `phone shot --window`.
  std::mutex faceMutex;
  gfx::Bitmap lastFace;
  // The callback captures locals by reference, so it has to be removed before this function
  // returns. It hands out a copy, so the lock is held only for the cloning.
  server.SetWindowPicture([&] {
    std::lock_guard<std::mutex> lock(faceMutex);
    return lastFace.Clone();
  });

  uint32_t pressed = 0;
  uint32_t pressedUntil = 0;
  bool dirty = true;
  while (!serverDone) {
    SDL_Event event;
    // Waits at most 100 ms, so that serverDone and the end of a key's highlight are noticed
    // without any input. The inner loop empties the queue first, so a burst of events costs one
    // drawing.
    if (SDL_WaitEventTimeout(&event, 100)) {
      do {
        if (event.type == SDL_QUIT) {
          // Only asks the server to stop; the window stays until serverDone is set.
          server.Stop();
        } else if (event.type == SDL_KEYDOWN && !event.key.repeat) {
          // Auto-repeat is filtered out above, so a held key counts as one press.
          if (const uint32_t key = PhoneKey(event.key.keysym.sym)) {
            server.PressKey(key);
            pressed = key;
            pressedUntil = SDL_GetTicks() + 150;
            dirty = true;
          }
        } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
          // The window has the face's size, so mouse positions are already face coordinates.
          if (const uint32_t key = skin.KeyAt(event.button.x, event.button.y)) {
            server.PressKey(key);
            pressed = key;
            pressedUntil = SDL_GetTicks() + 150;
            dirty = true;
          }
        } else if (event.type == changedEvent || event.type == SDL_WINDOWEVENT) {
          dirty = true;
        }
      } while (SDL_PollEvent(&event));
    }
    // SDL_TICKS_PASSED compares by difference and so survives the counter's wraparound. A key
    // pressed at 1000 is highlighted until 1150, or until the wait next returns after that.
    if (pressed && SDL_TICKS_PASSED(SDL_GetTicks(), pressedUntil)) {
      pressed = 0;
      dirty = true;
    }
    if (!dirty) continue;
    // Cleared before the screen is read: a change that arrives during the drawing queues another
    // event and so gets its own pass.
    dirty = false;
    const ScreenServer::Indicators state = server.indicators();
    gfx::Bitmap face = skin.Render(server.CurrentScreen(), {state.sound, state.vibration}, pressed);
    Upload(texture, face);
    {
      std::lock_guard<std::mutex> lock(faceMutex);
      // The upload has to come first, because this move empties `face`.
      lastFace = std::move(face);
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  // Both callbacks go before the objects they use: the mutex and the last face are locals, and SDL
  // is shut down below.
  server.SetChangeListener(nullptr);
  server.SetWindowPicture(nullptr);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return true;
}

#else

// These keep the signatures of the SDL build, so callers need no condition of their own; both
// always return false with a message.
bool OpenWindowDisplay(std::string& problem) {
  problem =
      "this phone was built without SDL2 (libsdl2-dev), so it has no window; use "
      "--headless";
  return false;
}

bool RunPhoneWindow(ScreenServer&, int, const std::atomic<bool>&, std::string& error) {
  error = "this phone was built without SDL2 (libsdl2-dev), so it has no window";
  return false;
}

#endif

}  // namespace phone
