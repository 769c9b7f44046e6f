// The clock of the amplifier link: the time in milliseconds and the waits
// between polls of the port.  The link runs in real time; the unit tests derive
// a virtual clock whose sleeps move time forward at once.
#pragma once

class CLinkClock
{
public:
    virtual ~CLinkClock() = default;

    // A monotonic time in milliseconds (only differences count).
    virtual long long millis();
    // Blocks the calling (GUI) thread for `ms` milliseconds.  While
    // keepPainted is set, the windows that need painting are painted during
    // the wait; no other message is taken, so nothing re-enters the caller.
    virtual void sleep(unsigned ms);

    // Set while a long run (the upload) waits with its progress on screen.
    bool keepPainted = false;
};
