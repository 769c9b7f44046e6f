// A one-shot timer on the system's multimedia timer thread, and a sleep with
// a fine timer resolution.
#pragma once

#include <atomic>

class timer
{
public:
    // At expiry `expired` is called with a null argument (when given) and
    // *flag is set to 1 (when given). An interval of 0 counts as 1 ms.
    timer(unsigned ms, int* flag, void* (*expired)(void*));
    ~timer();
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;

    // Stops a running timer, then starts one: 0, or -1 when the system
    // refuses the timer.
    int start();
    // Kills a running timer: 0. When the timer has already expired and its
    // expiry is still running on the timer thread, waits until that is done,
    // so neither this object nor the caller's flag is touched after stop()
    // (hence never to be called from the expiry function itself).
    int stop();

private:
    static void __stdcall onExpiry(unsigned id, unsigned message, unsigned long long user,
                                   unsigned long long, unsigned long long);

    unsigned interval;
    int* flag;
    void* (*expired)(void*);
    std::atomic<unsigned> id;
    // Set by the expiry as its very last touch of this object.
    std::atomic<bool> done;
};

// Sleeps ms milliseconds with the system timer resolution raised to 1 ms.
void sleepms(unsigned ms);

// Kept for callers of the timer interface; there is nothing to clean up.
void kill_all_timer();
