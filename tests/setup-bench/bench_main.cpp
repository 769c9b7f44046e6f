// One round of the installation benchmark under Wine: each program installs
// (or removes) the full payload and then an empty one, and the difference of
// the two wall times is its net time, free of its process start and of the
// driving of its windows.  Prints one line per measurement:
//   <name> <net seconds>
// Usage: setup_bench <setup.exe> <sweepout.exe> <bench folder> <work folder>
// The bench folder holds payload\ (setup's script and disk), empty\ (the same
// without files), nsis-full.exe and nsis-empty.exe; the work folder receives
// the installations and is left empty again, apart from xcopy's copy.
#include <windows.h>

#include <stdio.h>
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

void Print(const char* name, double full, double empty) {
    if (full < 0 || empty < 0)
        printf("%s failed\n", name);
    else
        printf("%s %.3f\n", name, full - empty);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: setup_bench <setup.exe> <sweepout.exe> <bench folder> <work folder>\n");
        return 2;
    }
    const std::string setupExe = argv[1], sweepoutExe = argv[2], bench = argv[3], work = argv[4];
    UnmanagedWindows("setup.exe");
    UnmanagedWindows("sweepout.exe");
    // setup's own German texts: no language driver beside it, a language without one.
    char savedLanguage[16] = "";
    GetProfileStringA("Intl", "sLanguage", "", savedLanguage, sizeof savedLanguage);
    WriteProfileStringA("Intl", "sLanguage", "DEU");
    CreateDirectoryA(work.c_str(), NULL);

    // NSIS: its installer silently into a folder, then its uninstaller in
    // place ("_?=" makes it run from there and be waited for).
    double nsis[2], nsisRemove[2];
    const char* kinds[2] = {"full", "empty"};
    for (int i = 0; i < 2; ++i) {
        std::string target = work + "\\nsis-" + kinds[i];
        nsis[i] = Timed("\"" + bench + "\\nsis-" + kinds[i] + ".exe\" /S /D=" + target);
        nsisRemove[i] = Timed("\"" + target + "\\uninst.exe\" /S _?=" + target);
        DeleteFileA((target + "\\uninst.exe").c_str());
        RemoveDirectoryA(target.c_str());
    }
    Print("nsis-install", nsis[0], nsis[1]);
    Print("nsis-uninstall", nsisRemove[0], nsisRemove[1]);

    double setup[2], sweepout[2];
    for (int i = 0; i < 2; ++i) {
        std::string target = work + "\\setup-" + kinds[i];
        setup[i] = InstallWithSetup(setupExe, bench + "\\" + (i ? "empty" : "payload"), target);
        sweepout[i] = setup[i] < 0 ? -1 : RemoveWithSweepout(sweepoutExe, target + "\\morlin.log");
    }
    Print("setup", setup[0], setup[1]);
    Print("sweepout", sweepout[0], sweepout[1]);

    double xcopy[2];
    for (int i = 0; i < 2; ++i)
        xcopy[i] = Timed("xcopy.exe /e /i /q /y \"" + bench + "\\" + (i ? "empty" : "payload") + "\\disk1\" \"" +
                         work + "\\xcopy-" + kinds[i] + "\"");
    Print("xcopy", xcopy[0], xcopy[1]);

    WriteProfileStringA("Intl", "sLanguage", savedLanguage[0] ? savedLanguage : NULL);
    return 0;
}
