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
    // Blocks the calling (GUI) thread for `ms` milliseconds.
    virtual void sleep(unsigned ms);
};
