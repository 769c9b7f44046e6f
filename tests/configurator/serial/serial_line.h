// Shared by the serial port's tests and benchmark: the amplifier's line
// settings and a read that collects what arrives within a time limit.
#pragma once

#include "serport.h"
#include "timer.h"

#include <windows.h>

#include <string>

inline wxSerialPortSettings amplifierLine(wxBaud baud = 57600)
{
    return wxSerialPortSettings{baud, wxPARITY_NONE, 8, 1, false, true};
}

// Polls the non-blocking Read until `count` bytes have come, a read fails, or
// `ms` milliseconds have passed.
inline std::string collect(wxSerialPort& port, size_t count, unsigned ms)
{
    std::string got;
    const ULONGLONG end = GetTickCount64() + ms;
    while (got.size() < count && GetTickCount64() < end) {
        char buffer[512];
        const int n = port.Read(buffer, sizeof buffer);
        if (n < 0)
            break;
        if (n == 0)
            sleepms(10);
        else
            got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}
