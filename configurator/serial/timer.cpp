#include "timer.h"

#include <windows.h>
#include <mmsystem.h>

static_assert(sizeof(UINT) == sizeof(unsigned) && sizeof(DWORD_PTR) == sizeof(unsigned long long),
              "timer.h spells the multimedia timer callback's types by hand");

timer::timer(unsigned ms, int* flag_, void* (*expired_)(void*))
    : interval(ms == 0 ? 1 : ms), flag(flag_), expired(expired_), id(0)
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
    self->id = 0;
}

int timer::start()
{
    stop();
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
    if (running)
        timeKillEvent(running);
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
