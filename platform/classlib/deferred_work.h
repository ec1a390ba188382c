// Work that must not run where it is asked for. The collector's finalisers
// only detach; taking down what they held (windows, menus, controls) sends
// window messages, and those may run scripts. Such work waits in a queue of
// the thread and runs when any message loop of the thread (modal ones too)
// dispatches the message posted to the thread's hidden window for it, or at
// once through RunDeferredWork. Windows only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

namespace classlib {

// Queues work for the calling thread. Safe inside a finaliser: it sends no
// message to any window but the queue's own hidden one. Work must not throw.
void DoLater(std::function<void()> work);

// Destroys a window later (when it still exists then).
void DestroyWindowLater(HWND window);

// Runs the queued work now, in order; work queued meanwhile runs too.
void RunDeferredWork();

// The number of pieces of work waiting (for tests).
size_t DeferredWorkCount();

}  // namespace classlib
