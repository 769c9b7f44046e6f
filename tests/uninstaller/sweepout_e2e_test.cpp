// sweepout.exe driven from end to end under Wine: its dialogs are found by
// the window class "uninstall" and their control identifiers, read with
// WM_GETTEXT and answered with a posted BM_CLICK, as a user would.  No test
// answers Yes to anything that could restart Windows (sweepout asks nothing
// of the kind).
#include "uninstaller_fixture.h"

#include <psapi.h>
#include <string.h>

#include "sweepout_resources.h"

namespace {

std::string WindowText(HWND w) {
    char text[1024] = "";
    // At most 1023 characters plus the terminator are kept; if nothing is copied, the empty
    // initial buffer gives an empty string.
    SendMessageA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// A missing control gives a NULL window, so the result is then empty text rather than an error.
std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// The texts of all static children (a message box's message, a dialog's lines).
std::string StaticTexts(HWND dialog) {
    // Each static's text is followed by a newline; callers search the whole string with find, so
    // the order only matters within one line.
    std::string all;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[32];
        GetClassNameA(c, name, sizeof name);
        // Class names are compared case-insensitively; a name longer than 31 characters is cut
        // short and will not match.
        if (_stricmp(name, "Static") == 0) all += WindowText(c) + "\n";
    }
    return all;
}

// Posted, not sent, so this thread does not block while the other process handles the click or
// opens the next modal window.
void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

struct Search {
    // With 0, the test's own windows, such as the tray tool's window below, are never matched.
    DWORD pid;  // 0: any process but this one
    const char* className;
    int id;     // a control the window must have (0: none needed)
    // Stays NULL until FindTopWindow sees a match.
    HWND found;
};

BOOL CALLBACK FindTopWindow(HWND w, LPARAM lp) {
    Search* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // Windows of other processes, or of this one when pid is 0, and hidden windows are skipped.
    if ((s->pid ? pid != s->pid : pid == GetCurrentProcessId()) || !IsWindowVisible(w)) return TRUE;
    char name[64];
    GetClassNameA(w, name, sizeof name);
    if (_stricmp(name, s->className) != 0) return TRUE;
    // Confirm and progress dialogs share the class "uninstall", so a control that only one of them
    // has tells them apart.
    if (s->id && !GetDlgItem(w, s->id)) return TRUE;
    s->found = w;
    // FALSE ends EnumWindows at the first match.
    return FALSE;
}

// Polls for another process's window (nothing to wait on across processes).
HWND WaitForWindow(DWORD pid, const char* className, int id, DWORD timeoutMs = 20000) {
    DWORD start = GetTickCount();
    for (;;) {
        Search s = {pid, className, id, NULL};
        EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        // Unsigned subtraction stays correct when the tick count wraps; at 50 ms a step, the
        // default 20000 ms is about 400 tries.
        if (GetTickCount() - start > timeoutMs) return NULL;
        Sleep(50);
    }
}

bool WaitUntilEnabled(HWND w, DWORD timeoutMs = 20000) {
    DWORD start = GetTickCount();
    // The tests treat an enabled OK button on the progress dialog as the end of the removal, so
    // counters and files are checked only after this.
    while (!IsWindowEnabled(w)) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    return true;
}

// Polls until the file holds exactly the text (written by another process).
bool WaitForFileText(const std::string& path, const std::string& text, DWORD timeoutMs = 20000) {
    DWORD start = GetTickCount();
    // The whole file must match, so a half-written file keeps the loop polling.
    while (WinTempDir::read(path) != text) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    return true;
}

// One run of sweepout.exe; ended by its own process handle if still running.
class SweepoutRun {
public:
    explicit SweepoutRun(const std::string& tail, std::string exe = WinPath(QV_SWEEPOUT_EXE)) {
        // The program path is quoted because it may hold spaces; the tail is appended unchanged,
        // so each test chooses its own quoting.
        std::string commandLine = "\"" + exe + "\" " + tail;
        // CreateProcessA may write to its command-line buffer, so it gets a writable,
        // NUL-terminated copy.
        std::vector<char> cmd(commandLine.begin(), commandLine.end());
        cmd.push_back('\0');
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        // If the start fails, pi_ stays zeroed and the destructor does nothing.
        started_ = CreateProcessA(exe.c_str(), cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi_) != 0;
    }
    ~SweepoutRun() {
        if (!started_) return;
        // Only a process still running is terminated, so a failed assertion leaves no sweepout
        // dialog behind for the next test.
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    bool started() const { return started_; }
    DWORD pid() const { return pi_.dwProcessId; }
    int waitExit(DWORD timeoutMs = 30000) {
        // -1 marks a timeout, distinct from any exit code read below; the process is then left for
        // the destructor.
        if (WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return (int)code;
    }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

// The heading identifies the confirm dialog and the files counter identifies the progress dialog,
// both of class "uninstall".
const int kConfirmMark = IDC_HEADING;
const int kProgressMark = IDC_FILES_COUNT;

class SweepoutEndToEnd : public UninstallerTest {
protected:
    void SetUp() override {
        UninstallerTest::SetUp();
        // The user's setting is saved before every test so TearDown can put it back.
        GetProfileStringA("Intl", "sLanguage", "", savedLanguage_, sizeof savedLanguage_);
        WriteProfileStringA("Intl", "sLanguage", "ENG");
        folder_ = makeFolder("Quorvantis Vanto");
        program_ = makeFile("Quorvantis Vanto\\QuorvantisVanto_1.exe");
        help_ = makeFile("Quorvantis Vanto\\QuorvantisVanto_1.chm");
        shortcut_ = makeFile("Vanto.lnk");
        valueKey_ = std::string(kTestRegistryPath) + "\\App";
        SetRegistryString(HKEY_CURRENT_USER, valueKey_, "Folder", folder_);
        // The test below expects these entries to count as two files, one folder, one registry
        // value and one shortcut; the log sits inside the folder it lists.
        log_ = writeLog({"JQuorvantis Vanto", "G" + folder_, "B" + program_, "B" + help_, "I" + shortcut_,
                         "FHKEY_CURRENT_USER\\" + valueKey_ + "\\Folder=" + folder_},
                        "Quorvantis Vanto\\morlin.log");
    }
    void TearDown() override {
        // An empty saved value means none was set, so NULL deletes the entry instead of leaving an
        // empty one.
        WriteProfileStringA("Intl", "sLanguage", savedLanguage_[0] ? savedLanguage_ : NULL);
        UninstallerTest::TearDown();
    }

    // Runs sweepout, which must start its copy in the TEMP folder and end; the
    // copy's confirm dialog is then cancelled.
    // Returns the folder the copy ran from.
    std::string expectCopyStartedAndCancel(const std::string& tail, const std::string& exe);

    char savedLanguage_[32];
    std::string folder_, program_, help_, shortcut_, valueKey_, log_;
};

TEST_F(SweepoutEndToEnd, ConfirmedRunRemovesWhatTheLogListsAndWaitsForOk) {
    // The log path is quoted because the folder name has a space.
    SweepoutRun run("\"" + log_ + "\"");
    ASSERT_TRUE(run.started());
    HWND confirm = WaitForWindow(run.pid(), "uninstall", kConfirmMark);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(WindowText(confirm), "Quorvantis Vanto entfernen");
    EXPECT_NE(StaticTexts(confirm).find("Dies wird das Programm \"Quorvantis Vanto\" entfernen."), std::string::npos);
    Click(confirm, IDOK);

    HWND progress = WaitForWindow(run.pid(), "uninstall", kProgressMark);
    ASSERT_TRUE(progress);
    EXPECT_NE(StaticTexts(progress).find("Bitte warten Sie, während Quorvantis Vanto entfernt wird."),
              std::string::npos);
    // Counters and files are read only after OK is enabled, when the removal is over.
    ASSERT_TRUE(WaitUntilEnabled(GetDlgItem(progress, IDOK)));
    EXPECT_EQ(ItemText(progress, IDC_FILES_COUNT), "2");
    EXPECT_EQ(ItemText(progress, IDC_FOLDERS_COUNT), "1");
    EXPECT_EQ(ItemText(progress, IDC_REGISTRY_COUNT), "1");
    EXPECT_EQ(ItemText(progress, IDC_SHORTCUTS_COUNT), "1");
    EXPECT_FALSE(WinTempDir::exists(program_));
    EXPECT_FALSE(WinTempDir::exists(help_));
    EXPECT_FALSE(WinTempDir::exists(shortcut_));
    // The log is removed too, and so, once empty, is its folder.
    EXPECT_FALSE(WinTempDir::exists(log_));
    EXPECT_FALSE(WinTempDir::exists(folder_));
    EXPECT_FALSE(RegistryValueExists(HKEY_CURRENT_USER, valueKey_, "Folder"));

    Click(progress, IDOK);
    EXPECT_EQ(run.waitExit(), 0);
}

TEST_F(SweepoutEndToEnd, CancelInTheConfirmDialogRemovesNothing) {
    SweepoutRun run("\"" + log_ + "\"");
    HWND confirm = WaitForWindow(run.pid(), "uninstall", kConfirmMark);
    ASSERT_TRUE(confirm);
    Click(confirm, IDCANCEL);
    // Cancelling still ends with exit code 0.
    EXPECT_EQ(run.waitExit(), 0);
    EXPECT_TRUE(WinTempDir::exists(program_));
    EXPECT_TRUE(WinTempDir::exists(log_));
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, valueKey_, "Folder"));
}

TEST_F(SweepoutEndToEnd, MissingLogIsReportedInTheChosenLanguage) {
    struct Case {
        const char* language;
        const char* text;
        const char* caption;
    };
    const Case kCases[] = {
        {"ENG", "Can't find the morlin.log-file required for unsetup", "Unsetup problem"},
        {"deu", "UNSETUP kann die notwendige MORLIN.LOG-Datei nicht finden", "Unsetup Problem"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.language);
        WriteProfileStringA("Intl", "sLanguage", c.language);
        // The log lies in a folder that does not exist, so only the error box can appear.
        SweepoutRun run("\"" + dir_.file("no such folder\\morlin.log") + "\"");
        // "#32770" is the standard dialog class of a message box; id 0 because no control id is
        // needed to find it.
        HWND box = WaitForWindow(run.pid(), "#32770", 0);
        ASSERT_TRUE(box);
        EXPECT_EQ(WindowText(box), c.caption);
        EXPECT_NE(StaticTexts(box).find(c.text), std::string::npos);
        Click(box, IDOK);
        EXPECT_EQ(run.waitExit(), 0);
    }
}

TEST_F(SweepoutEndToEnd, FileInUseAndNoLeaveEverythingAndCountersAtZero) {
    // Share mode 0 keeps sweepout from opening or deleting the file while this handle is open.
    HANDLE held = CreateFileA(help_.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Unquoted, so sweepout must take the whole tail, spaces included, as one path.
    SweepoutRun run(log_);  // unquoted, spaces and all
    HWND confirm = WaitForWindow(run.pid(), "uninstall", kConfirmMark);
    ASSERT_TRUE(confirm);
    Click(confirm, IDOK);
    HWND question = WaitForWindow(run.pid(), "#32770", 0);
    // The progress dialog is a "uninstall" window, so the first #32770 is the question.
    ASSERT_TRUE(question);
    EXPECT_EQ(WindowText(question), "K-View uninstaller");
    EXPECT_NE(StaticTexts(question).find("Mindestens eine der zu löschenden Dateien wird noch verwendet."),
              std::string::npos);
    // Answering No leads to all four counters at 0 and nothing removed.
    Click(question, IDNO);
    HWND progress = WaitForWindow(run.pid(), "uninstall", kProgressMark);
    ASSERT_TRUE(progress);
    ASSERT_TRUE(WaitUntilEnabled(GetDlgItem(progress, IDOK)));
    for (int id : {IDC_FILES_COUNT, IDC_FOLDERS_COUNT, IDC_REGISTRY_COUNT, IDC_SHORTCUTS_COUNT})
        EXPECT_EQ(ItemText(progress, id), "0") << id;
    EXPECT_TRUE(WinTempDir::exists(program_));
    EXPECT_TRUE(WinTempDir::exists(log_));
    Click(progress, IDOK);
    EXPECT_EQ(run.waitExit(), 0);
    CloseHandle(held);
}

TEST_F(SweepoutEndToEnd, DashOrNothingStartsACopyFromTheTempFolderAndEnds) {
    // "-" and a log path, or no command line with the log beside the program.
    std::string besideLog = folder_ + "\\sweepout.exe";
    // A copy beside the log lets the empty command line find the log next to the program.
    ASSERT_TRUE(CopyFileA(WinPath(QV_SWEEPOUT_EXE).c_str(), besideLog.c_str(), FALSE));
    // The dash is joined directly to the quoted log path.
    const std::pair<std::string, std::string> kRuns[] = {{"-\"" + log_ + "\"", WinPath(QV_SWEEPOUT_EXE)},
                                                         {"", besideLog}};
    std::vector<std::string> folders;
    for (const auto& r : kRuns) {
        SCOPED_TRACE(r.first.empty() ? "(empty)" : r.first);
        folders.push_back(expectCopyStartedAndCancel(r.first, r.second));
    }
    // Each copy has a new folder whose name nobody could know beforehand.
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_NE(folders[0], folders[1]);
    EXPECT_TRUE(WinTempDir::exists(program_));
}

std::string SweepoutEndToEnd::expectCopyStartedAndCancel(const std::string& tail, const std::string& exe) {
    SweepoutRun run(tail, exe);
    // The first process must end with 0 before its copy is looked for.
    EXPECT_EQ(run.waitExit(), 0);
    // The copy's process id is not known, so any process other than this test is searched.
    HWND confirm = WaitForWindow(0, "uninstall", kConfirmMark);
    EXPECT_TRUE(confirm);
    if (!confirm) return "";
    DWORD copyPid = 0;
    GetWindowThreadProcessId(confirm, &copyPid);
    EXPECT_NE(copyPid, run.pid());
    // Querying gives the image name, SYNCHRONIZE allows the wait, and terminate is the fallback if
    // the copy does not end.
    HANDLE copy = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, copyPid);
    EXPECT_TRUE(copy);
    if (!copy) return "";
    char image[MAX_PATH] = "";
    DWORD size = sizeof image;
    QueryFullProcessImageNameA(copy, 0, image, &size);
    char temp[MAX_PATH], longTemp[MAX_PATH], longImage[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // Long names on both sides keep a short 8.3 form of one path from failing the prefix
    // comparison.
    GetLongPathNameA(temp, longTemp, sizeof longTemp);
    GetLongPathNameA(image, longImage, sizeof longImage);
    std::string path = longImage;
    std::string name = path.substr(path.find_last_of('\\') + 1);
    // GetTempPathA ends its path with a backslash, so the prefix covers the full TEMP folder.
    EXPECT_EQ(_strnicmp(path.c_str(), longTemp, strlen(longTemp)), 0) << path;
    // Not in the TEMP folder itself, where anyone could put a library beside
    // it, but in a folder of its own there.
    std::string folder = path.substr(0, path.find_last_of('\\'));
    // No backslash after the TEMP prefix means the folder lies directly in TEMP; with TEMP "C:\T\"
    // and image "C:\T\UKV1\UKV2.tmp", the folder "C:\T\UKV1" has none from index 5 on and is
    // longer than 5 characters.
    EXPECT_EQ(folder.find('\\', strlen(longTemp)), std::string::npos) << path;
    EXPECT_GT(folder.size(), strlen(longTemp)) << path;
    EXPECT_EQ(_strnicmp(folder.c_str() + strlen(longTemp), "UKV", 3), 0) << folder;
    EXPECT_EQ(_strnicmp(name.c_str(), "UKV", 3), 0) << name;
    EXPECT_EQ(_stricmp(path.substr(path.size() - 4).c_str(), ".tmp"), 0) << name;
    EXPECT_EQ(WindowText(confirm), "Quorvantis Vanto entfernen");  // the copy read the same log

    Click(confirm, IDCANCEL);
    // A copy that has not ended after 30 s is terminated, so the next run starts without it.
    if (WaitForSingleObject(copy, 30000) != WAIT_OBJECT_0) TerminateProcess(copy, 1);
    CloseHandle(copy);
    // Its deletion was left to the next restart; the test cleans up now.
    DeleteFileA(longImage);
    RemoveDirectoryA(folder.c_str());
    return folder;
}

LRESULT CALLBACK RefusesToClose(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    // The close request is swallowed, so the window stays open like a tool that will not quit.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(w, message, wParam, lParam);
}

TEST_F(SweepoutEndToEnd, TrayToolThatStaysOpenStopsTheRemoval) {
    // The tray tool's window lives in this test process; this thread does not
    // pump messages while it waits, so the close request stays unanswered.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RefusesToClose;
    wc.hInstance = GetModuleHandleA(NULL);
    // This class name lets sweepout take the window for the tray tool's.
    wc.lpszClassName = "_KimbrixTrayIconWindow";
    ASSERT_TRUE(RegisterClassA(&wc));
    // Without WS_VISIBLE the 1x1 popup is never shown.
    HWND tool = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, wc.hInstance, NULL);
    ASSERT_TRUE(tool);

    SweepoutRun run("\"" + log_ + "\"");
    HWND confirm = WaitForWindow(run.pid(), "uninstall", kConfirmMark);
    ASSERT_TRUE(confirm);
    Click(confirm, IDOK);
    // The box appears only after sweepout has waited, so the default 20 s would be too short.
    HWND box = WaitForWindow(run.pid(), "#32770", 0, 30000);  // after 10 s of waiting
    ASSERT_TRUE(box);
    EXPECT_EQ(WindowText(box), "Morlin uninstaller");
    EXPECT_NE(StaticTexts(box).find("Das Beenden von Pelvan kimbrix ist fehlgeschlagen"), std::string::npos);
    HWND progress = WaitForWindow(run.pid(), "uninstall", kProgressMark);
    ASSERT_TRUE(progress);
    // OK stays disabled while the failure box is open, so no removal has finished.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(progress, IDOK)));
    // After the box is acknowledged, the run ends with 0 and nothing is removed.
    Click(box, IDOK);
    EXPECT_EQ(run.waitExit(), 0);
    EXPECT_TRUE(WinTempDir::exists(program_));
    EXPECT_TRUE(WinTempDir::exists(log_));
    EXPECT_TRUE(RegistryValueExists(HKEY_CURRENT_USER, valueKey_, "Folder"));
    // Destroyed before its class is unregistered, since a class in use cannot be unregistered.
    DestroyWindow(tool);
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
}

TEST_F(SweepoutEndToEnd, NothingIsRemovedWhileTheSoundBesideTheLogPlays) {
    // The sound library stand-in plays "uninstall.ogg" until the event is set.
    ASSERT_TRUE(CopyFileA(WinPath(QV_SONAFIX_DLL).c_str(), (folder_ + "\\sonafix.dll").c_str(), FALSE));
    // The process id keeps the named event apart from that of another test process running at the
    // same time.
    std::string eventName = "QuorvantisSweepoutSound" + std::to_string(GetCurrentProcessId());
    HANDLE soundEnd = CreateEventA(NULL, TRUE, FALSE, eventName.c_str());
    ASSERT_TRUE(soundEnd);
    std::string sound = dir_.write("Quorvantis Vanto\\uninstall.ogg", "event:" + eventName);

    SweepoutRun run("\"" + log_ + "\"");
    HWND confirm = WaitForWindow(run.pid(), "uninstall", kConfirmMark);
    ASSERT_TRUE(confirm);
    Click(confirm, IDOK);
    HWND progress = WaitForWindow(run.pid(), "uninstall", kProgressMark);
    ASSERT_TRUE(progress);
    // Only once the play line is written is the check meaningful that nothing has been removed
    // yet.
    ASSERT_TRUE(WaitForFileText(sound + ".log", "play 0x20000\n"));
    EXPECT_TRUE(WinTempDir::exists(program_));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(progress, IDOK)));

    SetEvent(soundEnd);
    ASSERT_TRUE(WaitUntilEnabled(GetDlgItem(progress, IDOK)));
    // The "end" line is added only after the event is set, so it follows "play" in order.
    EXPECT_EQ(WinTempDir::read(sound + ".log"), "play 0x20000\nend\n");
    EXPECT_FALSE(WinTempDir::exists(program_));
    EXPECT_EQ(ItemText(progress, IDC_FILES_COUNT), "2");
    Click(progress, IDOK);
    EXPECT_EQ(run.waitExit(), 0);
    CloseHandle(soundEnd);
}

}  // namespace
