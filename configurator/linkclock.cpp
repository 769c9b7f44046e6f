#include "linkclock.h"

#include "timer.h"

#include <wx/stopwatch.h>

long long CLinkClock::millis()
{
    // The performance counter, not the time of day: a system clock that is set
    // back (by the user or a time service) during a wait must not stretch the
    // wait, nor one set forward cut it short.
    static const wxStopWatch watch;
    return watch.TimeInMicro().GetValue() / 1000;
}

void CLinkClock::sleep(unsigned ms)
{
    sleepms(ms);
}
