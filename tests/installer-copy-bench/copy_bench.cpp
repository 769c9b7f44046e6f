// Installs 2,000 files in 50 folders (500 MB) through the copy engine, checks
// every file and the bar, and times the installation against Wine's own
// "xcopy /e" of the same tree in the same run.  Prints the ratio (the aim is
// below 1.5); only a wrong installation fails.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <stdio.h>
#include <string>
#include <vector>

#include "big_tree.h"
#include "copy_engine.h"
#include "read_ahead.h"
#include "copy_test_support.h"
#include "removal_log.h"
#include "setup_state.h"
#include "text.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Runs a command line and waits for it; its exit code, or -1.
int RunProgram(const std::string& command)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return (int)code;
}

} // namespace

TEST(CopyBenchmark, TwoThousandFilesAgainstXcopy)
{
    const TreeShape shape = {50, 2000, 262144};
    WinTempDir temp;
    const std::string target = temp.file("Ziel"), copied = temp.file("xcopy");
    CopyText(TargetFolder, sizeof TargetFolder, target.c_str());
    CopyText(SourceFolder, sizeof SourceFolder, temp.path().c_str());
    MakeTree(temp.path(), shape);
    UseScript(temp.path(), WinTempDir::read(temp.file("appsetup.inf")));
    Ui.clear();
    AllocLogBuffer();

    LARGE_INTEGER start, middle, end;
    QueryPerformanceCounter(&start);
    ASSERT_EQ(InstallTree(), 1);
    QueryPerformanceCounter(&middle);
    ASSERT_EQ(RunProgram("xcopy.exe /e /i /q /y \"" + temp.file("disk1") + "\" \"" + copied + "\""), 0);
    QueryPerformanceCounter(&end);
    CloseLog();

    EXPECT_EQ(CountDifferences(temp.path(), target, shape), 0);
    EXPECT_EQ(CountDifferences(temp.path(), copied, shape), 0);
    ASSERT_FALSE(Ui.positions.empty());
    EXPECT_EQ(Ui.positions.back(), Ui.range);

    const double ours = Seconds(start, middle), theirs = Seconds(middle, end);
    printf("copy engine: %.2f s, xcopy /e: %.2f s, ratio %.2f (aim: below 1.5)\n", ours, theirs, ours / theirs);
    RecordProperty("ratio", std::to_string(ours / theirs));
}

// The same tree installed by the copy engine with its read-ahead off and on,
// taking turns, five times each: the median of each and their ratio.  Only a
// wrong installation fails.
TEST(CopyBenchmark, ReadAheadOffAndOn)
{
    const TreeShape shape = {50, 2000, 262144};
    WinTempDir temp;
    CopyText(SourceFolder, sizeof SourceFolder, temp.path().c_str());
    MakeTree(temp.path(), shape);
    const std::string script = WinTempDir::read(temp.file("appsetup.inf"));
    std::vector<double> times[2];
    for (int round = 0; round < 10; ++round) {
        const int on = (round + round / 2) % 2;  // off, on, on, off, off, on, ...
        WinTempDir into;
        const std::string target = into.file("Ziel");
        CopyText(TargetFolder, sizeof TargetFolder, target.c_str());
        UseScript(temp.path(), script);
        ResetCopyEngine();
        SetReadAhead(on);
        Ui.clear();
        AllocLogBuffer();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        ASSERT_EQ(InstallTree(), 1);
        QueryPerformanceCounter(&end);
        CloseLog();
        EXPECT_EQ(CountDifferences(temp.path(), target, shape), 0);
        times[on].push_back(Seconds(start, end));
        printf("round %d, read-ahead %s: %.3f s\n", round + 1, on ? "on" : "off", times[on].back());
    }
    SetReadAhead(1);
    for (auto& t : times)
        std::sort(t.begin(), t.end());
    const double off = times[0][times[0].size() / 2], on = times[1][times[1].size() / 2];
    printf("read-ahead off: median %.3f s (%.3f-%.3f), on: median %.3f s (%.3f-%.3f), on/off %.3f\n", off,
           times[0].front(), times[0].back(), on, times[1].front(), times[1].back(), on / off);
}
