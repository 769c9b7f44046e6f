// What the benchmark programs share: a clock, the median, and the lines of
// the amplifier simulator's log with their time stamps.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Seconds on the performance counter.
inline double seconds()
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One line of the simulator's log: "hh:mm:ss.mmm pc> bytes", "... amp> bytes"
// or "... --- note".
struct LogLine
{
    double time;       // seconds since midnight
    bool fromPc;       // bytes the configurator sent
    bool fromAmp;      // bytes the amplifier sent
    std::string text;  // what follows the direction, <XX> for other bytes
};

inline std::vector<LogLine> logLines(const std::string& log)
{
    std::vector<LogLine> lines;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(pos, end - pos);
        pos = end + 1;
        int h, m, s, ms;
        if (std::sscanf(line.c_str(), "%2d:%2d:%2d.%3d ", &h, &m, &s, &ms) != 4 || line.size() < 18)
            continue;
        LogLine l;
        l.time = h * 3600.0 + m * 60.0 + s + ms / 1000.0;
        const std::string rest = line.substr(13);
        l.fromPc = rest.compare(0, 4, "pc> ") == 0;
        l.fromAmp = rest.compare(0, 5, "amp> ") == 0;
        l.text = l.fromPc || l.fromAmp ? rest.substr(5) : rest;
        lines.push_back(l);
    }
    return lines;
}
