#include "driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>


namespace {

struct Search {
    DWORD pid;
    int id;
    const std::vector<int>* without;
    std::string textPart;
    bool messageBox;
    bool mainWindow;
    HWND found;
};

bool IsDialogClass(HWND w) {
    char name[64];
    GetClassNameA(w, name, sizeof name);
    return strcmp(name, "#32770") == 0;
}

// Controls that mark a wizard page or the progress dialog.
const int kPageMarks[] = {page::TargetEdit, page::TermsAccept, page::TypeList, page::ModuleAnchor, page::ProgressBar};

BOOL CALLBACK FindWindowOfSetup(HWND w, LPARAM lp) {
    Search* s = reinterpret_cast<Search*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || !IsWindowVisible(w)) return TRUE;
    if (s->mainWindow) {
        char name[64];
        GetClassNameA(w, name, sizeof name);
        if (strcmp(name, "#1") == 0) {
            s->found = w;
            return FALSE;
        }
        return TRUE;
    }
    if (!IsDialogClass(w)) return TRUE;
    if (s->messageBox) {
        for (int mark : kPageMarks)
            if (GetDlgItem(w, mark)) return TRUE;
        if (SetupRun::messageText(w).find(s->textPart) == std::string::npos) return TRUE;
        s->found = w;
        return FALSE;
    }
    if (!GetDlgItem(w, s->id)) return TRUE;
    for (int other : *s->without)
        if (GetDlgItem(w, other)) return TRUE;
    s->found = w;
    return FALSE;
}

// Waits a little while serving this thread's windows (a window of the test
// may be the receiver of a message that setup sends).
void WaitServingMessages(DWORD ms, HANDLE handle = NULL) {
    MsgWaitForMultipleObjects(handle ? 1 : 0, handle ? &handle : NULL, FALSE, ms, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

HWND Poll(Search& s, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        s.found = NULL;
        EnumWindows(FindWindowOfSetup, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        if (GetTickCount() - start > timeoutMs) return NULL;
        WaitServingMessages(50);  // setup runs in another process: poll for its window
    }
}

}  // namespace

SetupRun::SetupRun(const std::string& exe, const std::string& tail) {
    std::string folder = exe.substr(0, exe.find_last_of("\\/"));
    std::string commandLine = "\"" + exe + "\"";
    if (!tail.empty()) commandLine += " " + tail;
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (!CreateProcessA(exe.c_str(), cmd.data(), NULL, NULL, FALSE, 0, NULL, folder.c_str(), &si, &pi_))
        pi_ = PROCESS_INFORMATION{};
}

SetupRun::~SetupRun() {
    if (!pi_.hProcess) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(pi_.hProcess, 99);
        WaitForSingleObject(pi_.hProcess, 10000);
    }
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
}

HWND SetupRun::waitForDialog(int id, const std::vector<int>& without, DWORD timeoutMs) {
    Search s{pi_.dwProcessId, id, &without, "", false, false, NULL};
    return Poll(s, timeoutMs);
}

HWND SetupRun::waitForMessageBox(const std::string& textPart, DWORD timeoutMs) {
    std::vector<int> none;
    Search s{pi_.dwProcessId, 0, &none, textPart, true, false, NULL};
    return Poll(s, timeoutMs);
}

HWND SetupRun::waitForMainWindow(DWORD timeoutMs) {
    std::vector<int> none;
    Search s{pi_.dwProcessId, 0, &none, "", false, true, NULL};
    return Poll(s, timeoutMs);
}

bool SetupRun::waitGone(HWND window, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start > timeoutMs) return false;
        WaitServingMessages(50);
    }
    return true;
}

int SetupRun::waitExit(DWORD timeoutMs) {
    if (!pi_.hProcess) return -1;
    DWORD start = GetTickCount();
    while (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) {
        if (GetTickCount() - start > timeoutMs) return -1;
        WaitServingMessages(50, pi_.hProcess);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<int>(code);
}

void SetupRun::serveMessages(DWORD ms) { WaitServingMessages(ms); }

std::string SetupRun::text(HWND window) {
    // WM_GETTEXT crosses processes; GetWindowText does not for controls.  With
    // a time-out, so a setup busy on its main thread cannot hang the test.
    char buffer[4096] = "";
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, 5000,
                        &result);
    return buffer;
}

std::string SetupRun::itemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? text(item) : std::string();
}

std::string SetupRun::messageText(HWND box) {
    std::string all;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[32];
        GetClassNameA(c, name, sizeof name);
        if (_stricmp(name, "Static") == 0) all += text(c);
    }
    return all;
}

void SetupRun::setItemText(HWND dialog, int id, const std::string& value) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void SetupRun::click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

bool SetupRun::isChecked(HWND dialog, int id) {
    return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetupRun::setChecked(HWND dialog, int id, bool checked) {
    if (isChecked(dialog, id) == checked) return;
    // A click toggles the box and tells its page, as the user's click would.
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void SetupRun::selectListItem(HWND dialog, int id, int index) {
    HWND list = GetDlgItem(dialog, id);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

RECT SetupRun::itemRect(HWND dialog, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HWND SetupRun::childByText(HWND dialog, const std::string& wanted) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (text(c) == wanted) return c;
    return NULL;
}

SetupRun::EditView SetupRun::editView(HWND dialog, int id) {
    HWND edit = GetDlgItem(dialog, id);
    EditView view{-1, std::string(), false};
    if (!edit) return view;
    view.firstVisibleLine = static_cast<int>(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
    // The line through its offsets and the whole text: a buffer passed with
    // EM_GETLINE would have to cross into setup's process.
    LRESULT start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(view.firstVisibleLine), 0);
    LRESULT length = SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    std::string all = text(edit);
    if (start >= 0 && static_cast<size_t>(start) <= all.size()) view.firstVisibleText = all.substr(start, length);
    // Without buffers EM_GETSEL answers start and end in one value.
    LRESULT selection = SendMessageA(edit, EM_GETSEL, 0, 0);
    view.selected = LOWORD(selection) != HIWORD(selection);
    return view;
}

namespace {

BOOL CALLBACK AddChildText(HWND w, LPARAM lp) {
    *reinterpret_cast<std::string*>(lp) += SetupRun::text(w) + "\n";
    return TRUE;
}

struct ProcessTexts {
    DWORD pid;
    std::string texts;
};

BOOL CALLBACK AddWindowTexts(HWND w, LPARAM lp) {
    ProcessTexts* found = reinterpret_cast<ProcessTexts*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != found->pid || !IsWindowVisible(w)) return TRUE;
    found->texts += "[" + SetupRun::text(w) + "]\n";
    EnumChildWindows(w, AddChildText, reinterpret_cast<LPARAM>(&found->texts));
    return TRUE;
}

}  // namespace

std::string SetupRun::windowTexts(DWORD pid) {
    ProcessTexts found{pid, std::string()};
    EnumWindows(AddWindowTexts, reinterpret_cast<LPARAM>(&found));
    return found.texts;
}

namespace {

// Wine draws each window into its own X window, so the screen's device
// context shows none of setup's windows; the X server's root window does.
// Wine starts a Linux program given by its path, here ImageMagick's import.
bool SaveScreenArea(const RECT& r, const std::string& pngPathUnix) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    char geometry[64];
    snprintf(geometry, sizeof geometry, "%dx%d%+d%+d", w, h, static_cast<int>(r.left), static_cast<int>(r.top));
    std::string command = "/usr/bin/import -window root -crop " + std::string(geometry) + " +repage " + pngPathUnix;
    std::vector<char> cmd(command.begin(), command.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    DeleteFileA(("Z:" + pngPathUnix).c_str());
    if (!CreateProcessA("Z:\\usr\\bin\\import", cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The process handle of a Linux program ends when it has been started, not
    // when it ends: wait for the finished file, whose last chunk is IEND.
    static const unsigned char kEnd[8] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 30000) {
        if (FILE* f = fopen(("Z:" + pngPathUnix).c_str(), "rb")) {
            unsigned char tail[8] = {};
            bool done = fseek(f, -8, SEEK_END) == 0 && fread(tail, 1, 8, f) == 8 && memcmp(tail, kEnd, 8) == 0;
            fclose(f);
            if (done) return true;
        }
        Sleep(50);
    }
    return false;
}

}  // namespace

bool SaveScreenshot(HWND window, const std::string& pngPathUnix) {
    RECT r, screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!GetWindowRect(window, &r)) return false;
    IntersectRect(&r, &r, &screen);  // a maximised window reaches past the screen's edges
    return SaveScreenArea(r, pngPathUnix);
}
