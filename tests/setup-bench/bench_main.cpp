// One round of the installation benchmark under Wine for one payload: each
// program installs (or removes) the payload and then an empty one, and the
// difference of the two wall times is its net time, free of its process start
// and of the driving of its windows.  setup's installation is checked file by
// file against the payload before sweepout removes it.  Prints one line per
// measurement:
//   <name> <net seconds>
// and one line for the check:
//   check <files> files as in the payload      (or: check failed: <why>)
// Usage: setup_bench <setup.exe> <sweepout.exe> <bench folder> <work folder> <payload>
// The bench folder holds the folders <payload> (setup's script and its disk1)
// and empty (the same without files), and NSIS installers of both: nsis-<payload>.exe
// and nsis-empty.exe as NSIS makes them by default (they read and check their
// whole data before they copy), nsis-<payload>-copy.exe and
// nsis-empty-copy.exe without that check (NSIS's copy work alone).  The work
// folder receives the installations and is left empty again, apart from
// xcopy's copy.
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "driver.h"
#include "sweepout_resources.h"

namespace {

double Now() {
    static LARGE_INTEGER frequency;
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

// Runs a command line and waits for its end; false when it did not start.
bool RunAndWait(const std::string& commandLine) {
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(NULL, cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// A visible top-level window of the process with control `id` (of class
// `className` when given); polled every 5 ms, at most 120 s.
HWND WaitForWindow(DWORD pid, int id, const char* className) {
    struct Search {
        DWORD pid;
        int id;
        const char* className;
        HWND found;
    } s{pid, id, className, NULL};
    double start = Now();
    while (!s.found && Now() - start < 120) {
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                Search* s = reinterpret_cast<Search*>(lp);
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                if (owner != s->pid || !IsWindowVisible(w) || !GetDlgItem(w, s->id)) return TRUE;
                char name[64];
                GetClassNameA(w, name, sizeof name);
                if (s->className && _stricmp(name, s->className) != 0) return TRUE;
                s->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&s));
        if (!s.found) Sleep(5);
    }
    return s.found;
}

// A message box of setup (a dialog without the marks of a page or of the
// progress dialog) whose text holds `part`.
HWND WaitForBox(SetupRun& run, const char* part) { return run.waitForMessageBox(part, 600000); }

// setup.exe with the script in `source`, through the target and terms pages
// to the closing message.  The seconds from start to end, or -1.
double InstallWithSetup(const std::string& setupExe, const std::string& source, const std::string& target) {
    double start = Now();
    SetupRun run(setupExe, source);
    HWND page = WaitForWindow(run.processId(), page::TargetEdit, "#32770");
    if (!page) return -1;
    SetupRun::setItemText(page, page::TargetEdit, target);
    SetupRun::click(page, 1);
    page = WaitForWindow(run.processId(), page::TermsAccept, "#32770");
    if (!page) return -1;
    SetupRun::setChecked(page, page::TermsAccept, true);
    SetupRun::click(page, 1);
    HWND done = WaitForBox(run, "Installation der Anwendung beendet.");
    if (!done) return -1;
    SetupRun::click(done, IDOK);
    if (run.waitExit(120000) != 1) return -1;
    return Now() - start;
}

// sweepout.exe over the log, confirmed and run to its end.
double RemoveWithSweepout(const std::string& sweepoutExe, const std::string& log) {
    double start = Now();
    std::string commandLine = "\"" + sweepoutExe + "\" \"" + log + "\"";
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(sweepoutExe.c_str(), cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return -1;
    double result = -1;
    HWND confirm = WaitForWindow(pi.dwProcessId, IDC_HEADING, "uninstall");
    if (confirm) {
        SetupRun::click(confirm, IDOK);
        HWND progress = WaitForWindow(pi.dwProcessId, IDC_FILES_COUNT, "uninstall");
        if (progress) {
            while (!IsWindowEnabled(GetDlgItem(progress, IDOK))) Sleep(5);
            SetupRun::click(progress, IDOK);
            if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) result = Now() - start;
        }
    }
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

double Timed(const std::string& commandLine) {
    double start = Now();
    if (!RunAndWait(commandLine)) return -1;
    return Now() - start;
}

// Windows of setup and sweepout unmanaged: without a window manager Wine
// otherwise waits up to 2 s for each top-level window that closes.
void UnmanagedWindows(const char* program) {
    std::string path = std::string("Software\\Wine\\AppDefaults\\") + program + "\\X11 Driver";
    HKEY key;
    if (RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key) == ERROR_SUCCESS) {
        RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
        RegCloseKey(key);
    }
}

// Compares the files below `expected` with those of the same relative names
// below `actual`, byte by byte; counts them into *files.  An empty text when
// all match, else what differs.
std::string CompareTrees(const std::string& expected, const std::string& actual, int* files) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((expected + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return "cannot list " + expected;
    std::string problem;
    static char a[1 << 20], b[1 << 20];
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string from = expected + "\\" + name, to = actual + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            problem = CompareTrees(from, to, files);
            continue;
        }
        ++*files;
        HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        HANDLE out = CreateFileA(to.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (out == INVALID_HANDLE_VALUE) problem = "missing " + to;
        for (DWORD got = 1, put = 0; problem.empty() && got;) {
            if (!ReadFile(in, a, sizeof a, &got, NULL) || !ReadFile(out, b, sizeof b, &put, NULL) || got != put ||
                memcmp(a, b, got) != 0)
                problem = "differs: " + to;
        }
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    } while (problem.empty() && FindNextFileA(search, &found));
    FindClose(search);
    return problem;
}

void Print(const char* name, double full, double empty) {
    if (full < 0 || empty < 0)
        printf("%s failed\n", name);
    else
        printf("%s %.3f\n", name, full - empty);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: setup_bench <setup.exe> <sweepout.exe> <bench folder> <work folder> <payload>\n");
        return 2;
    }
    const std::string setupExe = argv[1], sweepoutExe = argv[2], bench = argv[3], work = argv[4], payload = argv[5];
    UnmanagedWindows("setup.exe");
    UnmanagedWindows("sweepout.exe");
    // setup's own German texts: no language driver beside it, a language without one.
    char savedLanguage[16] = "";
    GetProfileStringA("Intl", "sLanguage", "", savedLanguage, sizeof savedLanguage);
    WriteProfileStringA("Intl", "sLanguage", "DEU");
    CreateDirectoryA(work.c_str(), NULL);
    const char* kinds[2] = {payload.c_str(), "empty"};

    // NSIS: each installer silently into a folder, then its uninstaller in
    // place ("_?=" makes it run from there and be waited for).
    for (const char* variant : {"", "-copy"}) {
        double install[2], remove[2];
        for (int i = 0; i < 2; ++i) {
            std::string target = work + "\\nsis-" + kinds[i] + variant;
            install[i] = Timed("\"" + bench + "\\nsis-" + kinds[i] + variant + ".exe\" /S /D=" + target);
            remove[i] = Timed("\"" + target + "\\uninst.exe\" /S _?=" + target);
            DeleteFileA((target + "\\uninst.exe").c_str());
            RemoveDirectoryA(target.c_str());
        }
        Print(*variant ? "nsis-copy" : "nsis-install", install[0], install[1]);
        Print(*variant ? "nsis-copy-uninstall" : "nsis-uninstall", remove[0], remove[1]);
    }

    double setup[2], sweepout[2];
    for (int i = 0; i < 2; ++i) {
        std::string target = work + "\\setup-" + kinds[i];
        setup[i] = InstallWithSetup(setupExe, bench + "\\" + kinds[i], target);
        if (i == 0 && setup[i] >= 0) {
            // Not timed: what setup installed, file by file.
            int files = 0;
            std::string problem = CompareTrees(bench + "\\" + payload + "\\disk1", target, &files);
            if (problem.empty())
                printf("check %d files as in the payload\n", files);
            else
                printf("check failed: %s\n", problem.c_str());
        }
        sweepout[i] = setup[i] < 0 ? -1 : RemoveWithSweepout(sweepoutExe, target + "\\morlin.log");
    }
    Print("setup", setup[0], setup[1]);
    Print("sweepout", sweepout[0], sweepout[1]);

    double xcopy[2];
    for (int i = 0; i < 2; ++i)
        xcopy[i] = Timed("xcopy.exe /e /i /q /y \"" + bench + "\\" + kinds[i] + "\\disk1\" \"" + work + "\\xcopy-" +
                         kinds[i] + "\"");
    Print("xcopy", xcopy[0], xcopy[1]);

    WriteProfileStringA("Intl", "sLanguage", savedLanguage[0] ? savedLanguage : NULL);
    return 0;
}
