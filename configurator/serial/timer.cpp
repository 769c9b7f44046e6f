#include "timer.h"

#include <windows.h>
#include <mmsystem.h>

static_assert(sizeof(UINT) == sizeof(unsigned) && sizeof(DWORD_PTR) == sizeof(unsigned long long),
              "timer.h spells the multimedia timer callback's types by hand");

timer::timer(unsigned ms, int* flag_, void* (*expired_)(void*))
    : interval(ms == 0 ? 1 : ms), flag(flag_), expired(expired_), id(0), done(true)
{
}

timer::~timer()
{
    stop();
}

void CALLBACK timer::onExpiry(unsigned, unsigned, unsigned long long user,
                              unsigned long long, unsigned long long)
{
    timer* self = reinterpret_cast<timer*>(user);
    if (self->expired)
        self->expired(nullptr);
    if (self->flag)
        *static_cast<volatile int*>(self->flag) = 1;
    // The timer is forgotten: stop() no longer kills it, and may now let the
    // object (and the caller's flag) go.
    self->done = true;
}

int timer::start()
{
    stop();
    done = false;
    const UINT resolution = interval < 11 ? 1 : 5;
    const MMRESULT started = timeSetEvent(interval, resolution,
                                          reinterpret_cast<LPTIMECALLBACK>(&timer::onExpiry),
                                          reinterpret_cast<DWORD_PTR>(this),
                                          TIME_ONESHOT | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    id = started;
    return started ? 0 : -1;
}

int timer::stop()
{
    const unsigned running = id.exchange(0);
    if (!running || done)
        return 0;
    // A one-shot timer leaves the system's list as it fires, so killing it
    // fails while its expiry runs; TIME_KILL_SYNCHRONOUS waits only for
    // timers still listed. Then the expiry is waited for here.
    if (timeKillEvent(running) != TIMERR_NOERROR)
        while (!done)
            SwitchToThread();
    return 0;
}

void sleepms(unsigned ms)
{
    timeBeginPeriod(1);
    Sleep(ms);
    timeEndPeriod(1);
}

void kill_all_timer()
{
}
