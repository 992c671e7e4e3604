// The emulator's window on SDL's dummy video driver: host keys and clicks on
// the drawn keypad reach the program in front, the window shows its screen,
// and closing the window stops the phone.
#include "phone/phone_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "phone/control_client.h"
#include "phone/phone_skin.h"
#include "phone/screen_server.h"
#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/ui/keys.h"
#include "tests/support/temp_phone.h"

#if __has_include(<SDL.h>)
#include <SDL.h>

namespace {

constexpr uint32_t kLong = 30000;

std::string Program(const std::string& name) {
  return std::string(STYLEKIT_TEST_PROGRAMS) + "/prog_" + name;
}

void PushKey(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
}

void PushClick(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

TEST(PhoneWindow, KeysAndClicksReachTheFrontProgramAndClosingStopsThePhone) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing_support::TempPhone phone;
  phone::ScreenServer server;
  std::string error;
  ASSERT_TRUE(server.Listen(error)) << error;
  std::atomic<bool> done{false};
  std::thread serving([&] {
    server.Run();
    done = true;
  });

  constexpr int kScale = 2;
  std::thread user([&] {
    phone::ControlClient control;
    ASSERT_TRUE(control.Connect(phone.root()));
    // The window is up once it can be pictured.
    gfx::Bitmap face;
    for (int i = 0; i < 500 && !control.Shot(face, true); ++i) os::Sleep(10);
    ASSERT_FALSE(face.IsEmpty()) << control.error();
    EXPECT_EQ(face.width(), phone::PhoneSkin(kScale).width());

    // Esc is the phone's Back: the dialog ends with 2.
    os::Process first = os::StartHostProgram(Program("instance_app"), u"First");
    ASSERT_TRUE(control.Wait(kLong));
    ASSERT_TRUE(control.Shot(face, true));
    EXPECT_EQ(face.GetPixel((8 + 88) * kScale, (18 + 110) * kScale), gfx::kWhite);
    PushKey(SDLK_ESCAPE);
    EXPECT_TRUE(first.Wait(kLong));
    uint32_t code = 0;
    EXPECT_TRUE(first.ExitCode(code));
    EXPECT_EQ(code, 2u);

    // A click on the drawn Back key does the same.
    os::Process second = os::StartHostProgram(Program("instance_app"), u"Second");
    ASSERT_TRUE(control.Wait(kLong));
    const phone::PhoneSkin skin(kScale);
    for (const auto& key : skin.keys()) {
      if (key.code != ui::VK_TBACK) continue;
      PushClick((key.rect.left + 4) * kScale, (key.rect.top + 4) * kScale);
    }
    EXPECT_TRUE(second.Wait(kLong));
    EXPECT_TRUE(second.ExitCode(code));
    EXPECT_EQ(code, 2u);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });

  EXPECT_TRUE(phone::RunPhoneWindow(server, kScale, done, error)) << error;
  user.join();
  server.Stop();
  serving.join();
  EXPECT_TRUE(done);
}

}  // namespace

#endif
