// The calling thread's message queue. Every thread that makes windows (or
// pumps messages) has one. Messages come out in the phone's order: sent
// messages first (handled inside these calls), then posted ones, then — only
// when nothing is queued — a paint for an invalid window, then a due timer.
#pragma once

#include "platform/ui/window.h"

namespace ui {

// Blocks until a message is there (without spinning: the thread sleeps on
// its queue until a post or the next due timer on the clock). False for
// WM_QUIT, whose wParam is the code given to PostQuitMessage.
bool GetMessage(Message& message);
// The next message if there is one (removed unless `remove` is false).
bool PeekMessage(Message& message, bool remove = true);
// Calls the procedure of the message's window; a message for a destroyed
// window is dropped (result 0).
LResult DispatchMessage(const Message& message);
// WM_QUIT comes out of the calling thread's queue once it holds nothing else.
void PostQuitMessage(int code);
// Dispatches until WM_QUIT and returns its code.
int RunMessageLoop();

// A modal run of `window`: its owner is disabled, the window shown and
// active, and messages are pumped (keys through IsDialogMessage when the
// window is a dialog) until EndModal is called for it. The window is then
// destroyed, the owner enabled and activated again, and the code returned.
// Runs nest; each returns on its own EndModal. A WM_QUIT ends the run (with
// IDCANCEL) and is put back for the enclosing loop. A window that is not
// valid gives IDCANCEL at once.
int RunModal(Window window);
// Ends the window's modal run with `code`, from any thread. Before the run
// has started it makes the run end at once.
bool EndModal(Window window, int code);
bool IsModalEnded(Window window);

// A key aimed at a dialog or one of its controls, handled the dialog's way
// (see dialog.h). True when the message was used up.
bool IsDialogMessage(Window dialog, const Message& message);

}  // namespace ui
