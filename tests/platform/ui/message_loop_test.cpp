/*
 * Checks timers, painting, message delivery and window destruction on a manual clock, so no test
 * has to wait for real time. Each test builds a TestDriver first, then recorders, then windows
 * that have a recorder as their procedure. Time moves through Advance and queued work through
 * PumpUntilIdle; after that the recorders tell which messages came and on which thread. Where two
 * threads are needed, driver.Start runs a message loop on a second one, and the window's id is
 * handed back through an atomic.
 */
#include "platform/ui/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/ui/paint_scope.h"
#include "platform/ui/screen.h"
#include "platform/ui/test_driver.h"
#include "tests/platform/ui/recorder.h"

namespace {

using ui::Window;
using ui_test::Recorder;

// A top-level window of the test's own thread, destroyed with the fixture.
class OwnWindow {
 public:
  // The window keeps sending to the recorder until it is destroyed, so the recorder must be
  // declared before the window. Locals go in reverse order, which lets the final WM_DESTROY still
  // reach a live object.
  explicit OwnWindow(Recorder& recorder, gfx::Rect rect = ui::kWorkArea) {
    ui::CreateParams params;
    params.className = u"TestWindow";
    params.text = u"Test";
    params.style = ui::WS_VISIBLE;
    params.rect = rect;
    params.procedure = &recorder;
    window_ = ui::CreateWindow(params);
  }
  // A test may destroy the window itself beforehand: a second Destroy only returns false.
  ~OwnWindow() { window_.Destroy(); }
  Window operator*() const { return window_; }
  const Window* operator->() const { return &window_; }

 private:
  Window window_;
};

TEST(TimerTest, FiresOnTheManualClockExactlyWhenDueAndStopsWhenKilled) {
  ui::TestDriver driver;
  Recorder recorder;
  OwnWindow window(recorder);
  ASSERT_TRUE(window->SetTimer(7, 800));
  ASSERT_TRUE(driver.PumpUntilIdle());
  // One unit short of the period of 800, then the single unit that makes the timer due.
  driver.Advance(799);
  EXPECT_EQ(recorder.Count(ui::WM_TIMER), 0u);
  driver.Advance(1);
  ASSERT_EQ(recorder.Count(ui::WM_TIMER), 1u);
  EXPECT_EQ(recorder.Messages(ui::WM_TIMER)[0].wParam, 7u);
  // A long stretch of time gives one tick, not a burst of missed ones.
  driver.Advance(5000);
  // 5000 holds six whole periods of 800, yet the count goes only from 1 to 2.
  EXPECT_EQ(recorder.Count(ui::WM_TIMER), 2u);
  // The clock goes from 5800 to 6600. One tick is due in that stretch whether the period runs on
  // from the late tick (6600) or from the old multiples of 800 (6400).
  driver.Advance(800);
  EXPECT_EQ(recorder.Count(ui::WM_TIMER), 3u);
  EXPECT_TRUE(window->KillTimer(7));
  // The first kill removed the timer, so there is none left with this id and the answer is false.
  EXPECT_FALSE(window->KillTimer(7));
  driver.Advance(10'000);
  EXPECT_EQ(recorder.Count(ui::WM_TIMER), 3u);
}

TEST(TimerTest, SettingAgainRestartsThePeriod) {
  ui::TestDriver driver;
  Recorder recorder;
  OwnWindow window(recorder);
  window->SetTimer(1, 800);
  driver.Advance(500);
  // Setting id 1 again at time 500 moves the due time from 800 to 1300. At 1000 there must still
  // be nothing, which would fail if the old timer went on or a second one stood beside it; the
  // last 300 reach 1300.
  window->SetTimer(1, 800);
  driver.Advance(500);
  EXPECT_EQ(recorder.Count(ui::WM_TIMER), 0u);
  driver.Advance(300);
  EXPECT_EQ(recorder.Count(ui::WM_TIMER), 1u);
}

TEST(PaintTest, TwoInvalidationsGiveOnePaintOfTheirUnion) {
  ui::TestDriver driver;
  Recorder recorder;
  std::vector<gfx::Rect> painted;
  // The handler is in place before the window exists, so the window's very first paint goes
  // through it too.
  recorder.On(ui::WM_PAINT, [&](const ui::Message& m) {
    ui::PaintScope paint(m.window);
    painted.push_back(paint.rect());
    paint.canvas().FillRect(paint.rect(), gfx::Rgb(255, 0, 0));
    return 0;
  });
  OwnWindow window(recorder);
  ASSERT_TRUE(driver.PumpUntilIdle());
  // Drops what creating the window painted, so that the size checked below counts only the paint
  // caused by the two invalidations.
  painted.clear();
  window->Invalidate(gfx::Rect{10, 10, 20, 20}, false);
  window->Invalidate(gfx::Rect{30, 40, 50, 60}, false);
  // The union is the bounding box: the smaller left and top (10, 10) and the larger right and
  // bottom (50, 60). It also covers ground that neither rectangle asked for.
  EXPECT_EQ(window->InvalidRect(), (gfx::Rect{10, 10, 50, 60}));
  ASSERT_TRUE(driver.PumpUntilIdle());
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0], (gfx::Rect{10, 10, 50, 60}));
  EXPECT_TRUE(window->InvalidRect().IsEmpty());
  // Client (10, 10) is screen (10, 30): the work area starts below the title.
  EXPECT_EQ(driver.Pixel(10, 30), gfx::Rgb(255, 0, 0));
  // Right and bottom are exclusive, so the last painted client pixel is (49, 59), which lies 20
  // rows lower on the screen, at 79.
  EXPECT_EQ(driver.PresentedScreen().GetPixel(49, 79), gfx::Rgb(255, 0, 0));
}

TEST(PaintTest, PaintWaitsForAnEmptyQueueAndUpdatePaintsAtOnce) {
  ui::TestDriver driver;
  Recorder recorder;
  OwnWindow window(recorder);
  ASSERT_TRUE(driver.PumpUntilIdle());
  // Forgets the messages of creation, so that the one WM_PAINT counted at the end can only come
  // from Update.
  recorder.Clear();
  window->Invalidate();
  window->Post(ui::WM_USER + 1);
  ui::Message message;
  // The posted message comes out first although the window was invalidated before it: a paint is
  // handed out only when nothing else is queued. This form of the call also removes the message,
  // or the next peek would see it again.
  ASSERT_TRUE(ui::PeekMessage(message));
  EXPECT_EQ(message.id, ui::WM_USER + 1);
  // With false the message is only looked at. The window stays invalid, so Update still has
  // something to paint.
  ASSERT_TRUE(ui::PeekMessage(message, false));
  EXPECT_EQ(message.id, ui::WM_PAINT);
  window->Update();
  EXPECT_EQ(recorder.Count(ui::WM_PAINT), 1u);
  // The recorder has no handler for WM_PAINT and returns false, so the default handling has to
  // clear the invalid area. If it did not, WM_PAINT would be offered here again.
  EXPECT_FALSE(ui::PeekMessage(message));
}

TEST(PaintTest, AParentsPaintRepaintsItsChildrenAfterIt) {
  ui::TestDriver driver;
  Recorder parentRecorder, childRecorder;
  std::vector<int> order;
  parentRecorder.On(ui::WM_PAINT, [&](const ui::Message& m) {
    ui::PaintScope paint(m.window);
    // Fills the whole client area, including the child's place. The child's green can only survive
    // if the child paints after this.
    paint.canvas().FillRect(m.window.ClientRect(), gfx::Rgb(0, 0, 255));
    order.push_back(1);
    return 0;
  });
  childRecorder.On(ui::WM_PAINT, [&](const ui::Message& m) {
    ui::PaintScope paint(m.window);
    paint.canvas().FillRect(m.window.ClientRect(), gfx::Rgb(0, 255, 0));
    order.push_back(2);
    return 0;
  });
  OwnWindow parent(parentRecorder);
  ui::CreateParams params;
  params.className = u"Child";
  params.style = ui::WS_CHILD | ui::WS_VISIBLE;
  params.rect = {20, 20, 40, 40};
  params.parent = *parent;
  params.procedure = &childRecorder;
  const Window child = ui::CreateWindow(params);
  ASSERT_TRUE(driver.PumpUntilIdle());
  order.clear();
  // Only the parent is invalidated here; the child's entry in the order has to follow from that.
  parent->Invalidate();
  ASSERT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // The child covers client (20, 20) to (40, 40) of the parent, which is screen rows 40 to 59
  // because the client area starts at row 20. So (25, 45) is inside the child and (5, 25) belongs
  // to the parent alone.
  EXPECT_EQ(driver.Pixel(25, 45), gfx::Rgb(0, 255, 0));
  EXPECT_EQ(driver.Pixel(5, 25), gfx::Rgb(0, 0, 255));
  // Hiding the child gives its place back to the parent.
  child.Show(ui::SW_HIDE);
  ASSERT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(driver.Pixel(25, 45), gfx::Rgb(0, 0, 255));
}

TEST(MessageTest, MessagesToADestroyedWindowAreDropped) {
  ui::TestDriver driver;
  Recorder recorder;
  ui::CreateParams params;
  params.className = u"Gone";
  params.rect = {0, 20, 10, 30};
  params.procedure = &recorder;
  const Window window = ui::CreateWindow(params);
  ASSERT_TRUE(window.IsValid());
  // The message is queued and the timer is running while the window still exists. Destroying it
  // has to discard both.
  window.Post(ui::WM_USER + 5);
  window.SetTimer(1, 100);
  EXPECT_TRUE(window.Destroy());
  EXPECT_EQ(recorder.Count(ui::WM_DESTROY), 1u);
  recorder.Clear();
  // Long enough for the timer of 100 to come due ten times, had it outlived its window.
  driver.Advance(1000);
  EXPECT_FALSE(window.IsValid());
  EXPECT_FALSE(window.Post(ui::WM_USER + 5));
  // From here on each call on the dead handle must answer with a plain zero, false or empty value,
  // and nothing may reach the recorder.
  EXPECT_EQ(window.Send(ui::WM_USER + 5), 0);
  EXPECT_FALSE(window.SetText(u"x"));
  EXPECT_FALSE(window.Destroy());
  EXPECT_EQ(window.Text(), u"");
  EXPECT_TRUE(window.Rect().IsEmpty());
  EXPECT_EQ(recorder.Count(ui::WM_USER + 5), 0u);
  EXPECT_EQ(recorder.Count(ui::WM_TIMER), 0u);
  // Stands for a message taken out of the queue before its window died: dispatching it must be
  // harmless as well.
  EXPECT_EQ(ui::DispatchMessage({window, ui::WM_USER + 5, 0, 0}), 0);
  EXPECT_EQ(recorder.Count(ui::WM_USER + 5), 0u);
}

TEST(MessageTest, DestroyTakesChildrenAndOwnedWindowsFirst) {
  ui::TestDriver driver;
  std::vector<std::string> destroyed;
  Recorder top, child, owned;
  top.On(ui::WM_DESTROY, [&](const ui::Message&) {
    destroyed.push_back("top");
    return 0;
  });
  child.On(ui::WM_DESTROY, [&](const ui::Message&) {
    destroyed.push_back("child");
    return 0;
  });
  owned.On(ui::WM_DESTROY, [&](const ui::Message&) {
    destroyed.push_back("owned");
    return 0;
  });
  ui::CreateParams params;
  params.className = u"T";
  params.rect = ui::kWorkArea;
  params.procedure = &top;
  const Window topWindow = ui::CreateWindow(params);
  params.procedure = &owned;
  // The same field means two things. Without WS_CHILD the window given here becomes the owner;
  // with it, as for the last window, it becomes the parent.
  params.parent = topWindow;
  const Window ownedWindow = ui::CreateWindow(params);
  params.procedure = &child;
  params.style = ui::WS_CHILD;
  const Window childWindow = ui::CreateWindow(params);
  EXPECT_EQ(ownedWindow.Owner(), topWindow);
  EXPECT_EQ(childWindow.Parent(), topWindow);
  topWindow.Destroy();
  // The window itself hears of its end last, after the windows that depend on it.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"owned", "child", "top"}));
  EXPECT_FALSE(childWindow.IsValid());
  EXPECT_FALSE(ownedWindow.IsValid());
}

TEST(MessageTest, SendFromAWorkerIsHandledOnTheWindowsThread) {
  ui::TestDriver driver;
  Recorder recorder;
  // Doubling lParam turns 21 into 42, which shows that the argument reached the handler and its
  // result came back to the sending thread.
  recorder.On(ui::WM_USER + 1, [](const ui::Message& m) { return m.lParam * 2; });
  // PostQuitMessage acts on the calling thread's own queue. Called while the window is being
  // destroyed on its thread, it ends the loop started below.
  recorder.On(ui::WM_DESTROY, [](const ui::Message&) {
    ui::PostQuitMessage(0);
    return 0;
  });
  std::atomic<uint32_t> windowId{0};
  std::thread::id uiThread;
  // The lines after Start read windowId and later uiThread without any wait of their own, so they
  // rely on Start returning only once the new thread has made its window.
  driver.Start([&] {
    uiThread = std::this_thread::get_id();
    ui::CreateParams params;
    params.className = u"Worker target";
    params.rect = ui::kWorkArea;
    params.style = ui::WS_VISIBLE;
    params.procedure = &recorder;
    windowId = ui::CreateWindow(params).id();
    return ui::RunMessageLoop();
  });
  const Window window(windowId);
  ui::LResult answer = 0;
  std::thread::id worker;
  // Joining the thread orders its writes before the reads below, so answer and worker can be plain
  // variables.
  std::thread([&] {
    worker = std::this_thread::get_id();
    answer = window.Send(ui::WM_USER + 1, 0, 21);
  }).join();
  EXPECT_EQ(answer, 42);
  const auto seen = recorder.Messages(ui::WM_USER + 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].thread, uiThread);
  EXPECT_NE(seen[0].thread, worker);
  // The text can be set from the worker too; it lands on the UI thread.
  std::thread([&] { window.SetText(u"Новый"); }).join();
  EXPECT_EQ(window.Text(), u"Новый");
  EXPECT_EQ(recorder.Messages(ui::WM_SETTEXT).at(0).thread, uiThread);
  // Destroyed from another thread: done on its own thread.
  std::thread([&] { window.Destroy(); }).join();
  EXPECT_FALSE(window.IsValid());
  EXPECT_EQ(recorder.Messages(ui::WM_DESTROY).at(0).thread, uiThread);
  std::thread([&] { ui::Window(windowId).Post(ui::WM_USER); }).join();
  driver.PumpUntilIdle();
  EXPECT_EQ(recorder.Count(ui::WM_USER), 0u);
}

TEST(MessageTest, TwoThreadsSendingToEachOtherDoNotLockUp) {
  ui::TestDriver driver;
  Recorder own;
  OwnWindow ownWindow(own);
  own.On(ui::WM_USER + 2, [](const ui::Message&) { return 5; });
  Recorder remote;
  remote.On(ui::WM_DESTROY, [](const ui::Message&) {
    ui::PostQuitMessage(0);
    return 0;
  });
  std::atomic<uint32_t> remoteId{0};
  // The remote window, while handling our send, sends back to us.
  remote.On(ui::WM_USER + 1,
            [&](const ui::Message&) { return (*ownWindow).Send(ui::WM_USER + 2) + 1; });
  driver.Start([&] {
    ui::CreateParams params;
    params.className = u"Remote";
    params.rect = ui::kWorkArea;
    params.procedure = &remote;
    remoteId = ui::CreateWindow(params).id();
    return ui::RunMessageLoop();
  });
  // The test's thread waits in this Send while the remote handler sends WM_USER + 2 back to it. It
  // must serve that call while waiting, or both threads would wait forever. The inner answer is 5
  // and the handler adds 1.
  EXPECT_EQ(Window(remoteId).Send(ui::WM_USER + 1), 6);
  Window(remoteId).Destroy();
  // The remote window's WM_DESTROY handler posts quit code 0, and Finish hands back what the
  // thread's function returned.
  EXPECT_EQ(driver.Finish(), 0);
}

TEST(MessageTest, AnIdleLoopSleepsInItsQueueUntilAMessageComes) {
  ui::TestDriver driver;
  Recorder recorder;
  std::atomic<int> returned{0};
  std::atomic<uint32_t> windowId{0};
  driver.Start([&] {
    ui::CreateParams params;
    params.className = u"Idle";
    params.rect = ui::kWorkArea;
    params.procedure = &recorder;
    const Window window = ui::CreateWindow(params);
    window.SetTimer(1, 800);
    windowId = window.id();
    ui::Message message;
    // The loop is written out instead of calling RunMessageLoop so that each return of GetMessage
    // can be counted. It ends when GetMessage returns false for WM_QUIT, whose wParam becomes the
    // thread's result.
    while (ui::GetMessage(message)) {
      ++returned;
      ui::DispatchMessage(message);
    }
    window.Destroy();
    return static_cast<int>(message.wParam);
  });
  // Idle: the thread is blocked in one timed wait on the clock, and its
  // loop has not come round once.
  ASSERT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(driver.clock().waiters(), 1u);
  ASSERT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(returned, 0);
  // A post wakes it for exactly that message; the due timer for one tick.
  Window(windowId).Post(ui::WM_USER + 3);
  ASSERT_TRUE(driver.PumpUntilIdle());
  EXPECT_EQ(returned, 1);
  driver.Advance(800);
  // The second return is the timer message; the recorder below confirms that it was a single tick.
  EXPECT_EQ(returned, 2);
  EXPECT_EQ(recorder.Count(ui::WM_TIMER), 1u);
  Window(windowId).Post(ui::WM_USER + 4);
  std::thread([&] { Window(windowId).Send(ui::WM_USER + 9); }).join();
  driver.PumpUntilIdle();
  EXPECT_EQ(returned, 3);  // the send was handled inside the wait, not returned
  EXPECT_EQ(recorder.Count(ui::WM_USER + 9), 1u);
  // Posted to the window rather than through PostQuitMessage, since the caller is not on the
  // loop's thread.
  Window(windowId).Post(ui::WM_QUIT, 3);
  EXPECT_EQ(driver.Finish(), 3);
}

}  // namespace
