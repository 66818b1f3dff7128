#pragma once

#include <functional>
#include <memory>
#include <utility>

// Handing a large file's contents back when the window or job that held them goes.

// Once the program has been quiet a moment, hands the memory it has freed back to the
// system, where the allocator would keep it for later otherwise: on a thread of its own (it
// walks the whole heap), and only when much is held. Calls meanwhile put it off; from any
// thread.
void releaseFreedMemorySoon();

// On a thread that lets go of many small pieces of memory other threads allocated (a file's
// rows, one by one): sorts what it has freed into the allocator's free lists now, on this
// thread. The allocator would otherwise do it at the GUI thread's next large allocation, all
// at once, and hold the window meanwhile. Called every few thousand rows, each call is short.
void sortFreedMemory();

// Runs work, which lets go of a value only it holds, on a thread of its own (a running job,
// which ends by itself within moments), then hands the memory freed back; on any other than
// the GUI thread, or without a program's object, it runs work at once.
void runReleaseThread(const std::function<void()> &work);

// Lets go of value (a list of a file's rows, say) on a thread of its own, where the many
// frees of its parts do not hold the window, then hands the memory back. Without an event
// loop to come back to (the program ending), it goes at once.
template <class Value>
void releaseOffThread(Value &&value)
{
    auto held = std::make_shared<std::decay_t<Value>>(std::forward<Value>(value));
    runReleaseThread([held] { *held = std::decay_t<Value>(); });
}
