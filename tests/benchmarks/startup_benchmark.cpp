// Start-up time of Windows programs: each is started in turn, in rounds, and
// timed from process creation until its first top-level window is visible;
// the process is then ended.  Prints the median of each program and the
// ratios of the first program to the others.
//
// Usage: startup_benchmark.exe ROUNDS "PROGRAM [ARGS]" "PROGRAM [ARGS]" ...
#include "bench_support.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Search
{
    DWORD pid;
    bool found;
};

BOOL CALLBACK visibleWindowOf(HWND window, LPARAM data)
{
    Search* search = reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && IsWindowVisible(window) && (GetWindowLongW(window, GWL_STYLE) & WS_CAPTION)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// Seconds from creation to the first visible captioned window, or -1.
double startOnce(const std::string& commandLine)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine;
    const double start = seconds();
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "startup_benchmark: cannot start %s\n", commandLine.c_str());
        return -1;
    }
    Search search = {pi.dwProcessId, false};
    double took = -1;
    while (seconds() - start < 30) {
        EnumWindows(visibleWindowOf, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            took = seconds() - start;
            break;
        }
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0)
            break;
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (took < 0)
        std::fprintf(stderr, "startup_benchmark: %s showed no window\n", commandLine.c_str());
    return took;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_benchmark ROUNDS PROGRAM...\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    const int programs = argc - 2;
    std::vector<std::vector<double>> times(programs);
    // One unmeasured start of each first: the files come into the cache.
    for (int p = 0; p < programs; ++p)
        if (startOnce(argv[2 + p]) < 0)
            return 1;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < programs; ++i) {
            // Each round starts with another program, so none is always first.
            const int p = (i + r) % programs;
            const double t = startOnce(argv[2 + p]);
            if (t < 0)
                return 1;
            times[p].push_back(t);
        }
    }
    std::vector<double> medians;
    for (int p = 0; p < programs; ++p) {
        medians.push_back(median(times[p]));
        std::printf("%-60s %7.3f s (median of %d)\n", argv[2 + p], medians[p], rounds);
    }
    for (int p = 1; p < programs; ++p)
        std::printf("ratio to %-51s %7.2f\n", argv[2 + p], medians[0] / medians[p]);
    return 0;
}
