/*
 * Holds file helpers for the setup end-to-end tests, plus RunSweepout, which starts sweepout on a
 * removal log and drives its dialogs as a user would. RunSweepout starts the process and waits for
 * the confirmation dialog, which it finds by its IDC_HEADING control, then clicks OK. It then
 * waits for the progress dialog (IDC_FILES_COUNT), polls until that dialog's OK button is enabled,
 * clicks it, and waits for the process to exit. Each wait is capped at 30 seconds, and problems
 * are reported as gtest failures.
 */
#include "setup_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "driver.h"
#include "sweepout_resources.h"

#include "win_temp_dir.h"

std::string WindowsPath(const char* path) {
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

bool CopyInto(const std::string& source, const std::string& folder, const std::string& name) {
    // With no name given, the part after the last slash or backslash is used, so "C:\a\b.dll"
    // gives "b.dll". With no separator, npos + 1 wraps to 0 and the whole source is taken.
    std::string target = name.empty() ? source.substr(source.find_last_of("\\/") + 1) : name;
    // FALSE lets CopyFileA overwrite an existing file of that name.
    return CopyFileA(source.c_str(), (folder + "\\" + target).c_str(), FALSE) != 0;
}

bool FolderExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WaitForFileText(const std::string& path, const std::string& part, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (WinTempDir::read(path).find(part) == std::string::npos) {
        // Unsigned subtraction keeps the elapsed time right even when GetTickCount wraps around.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    return true;
}

namespace {

// sweepout's dialogs are windows of class "uninstall", found by their controls.
HWND WaitForSweepoutWindow(DWORD pid, int id) {
    struct Search {
        DWORD pid;
        int id;
        HWND found;
    } s{pid, id, NULL};
    DWORD start = GetTickCount();
    while (!s.found && GetTickCount() - start < 30000) {
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                Search* s = reinterpret_cast<Search*>(lp);
                DWORD owner = 0;
                char name[32];
                GetWindowThreadProcessId(w, &owner);
                GetClassNameA(w, name, sizeof name);
                // Returning TRUE skips windows of other processes, hidden windows, classes other
                // than "uninstall", and windows without the wanted control.
                if (owner != s->pid || !IsWindowVisible(w) || _stricmp(name, "uninstall") || !GetDlgItem(w, s->id))
                    return TRUE;
                s->found = w;
                // Returning FALSE stops EnumWindows at the first match.
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&s));
        if (!s.found) Sleep(50);  // another process: polled
    }
    return s.found;
}

}  // namespace

void RunSweepout(const std::string& sweepoutExe, const std::string& log) {
    std::string commandLine = "\"" + sweepoutExe + "\" \"" + log + "\"";
    // CreateProcessA may write into the command line, so it gets a writable, null-terminated copy.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // On failure, ASSERT returns from this void function before any handle exists.
    ASSERT_TRUE(CreateProcessA(sweepoutExe.c_str(), cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    HWND confirm = WaitForSweepoutWindow(pi.dwProcessId, IDC_HEADING);
    EXPECT_TRUE(confirm);
    if (confirm) SetupRun::click(confirm, IDOK);
    HWND progress = confirm ? WaitForSweepoutWindow(pi.dwProcessId, IDC_FILES_COUNT) : NULL;
    EXPECT_TRUE(progress);
    DWORD start = GetTickCount();
    while (progress && !IsWindowEnabled(GetDlgItem(progress, IDOK)) && GetTickCount() - start < 30000) Sleep(50);
    if (progress) SetupRun::click(progress, IDOK);
    DWORD code = 0;
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "sweepout did not end";
        // The process is ended so that it does not outlive the test; both handles are still closed
        // below.
        TerminateProcess(pi.hProcess, 1);
    } else {
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

