// The removal pass over a removal log.
#include "removal.h"

#include <string.h>

#include "file_replace.h"
#include "line_field.h"
#include "log_kinds.h"
#include "platform.h"
#include "sweepout_resources.h"
#include "sweepout_state.h"
#include "sweepout_ui.h"
#include "text.h"
#include "text_list.h"

namespace {

const char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

HKEY sharedDllsRoot = HKEY_LOCAL_MACHINE;
const char* sharedDllsKey = kSharedDllsKey;

// The lists of one pass: whole lines (type character included), in log
// order.  They grow with the log; folders are removed from the end of theirs,
// newest first.  Only within a pass is inPass set.
TextList fileList;
TextList folderList;
bool inPass;

// The lines the pass could not act on (too long to be a logged name, or no
// memory left to collect them): reported at the end of the pass, never
// dropped in silence.
DWORD linesLeft;
char firstLineLeft[REMOVAL_LINE_MAX + 1];

void NoteLineLeft(const char* line) {
    if (!linesLeft++) CopyText(firstLineLeft, sizeof firstLineLeft, line);
}

// The counters of the progress dialog are redrawn at most every 50 ms while
// the pass runs, and with their final values at its end.
const DWORD kCounterInterval = 50;
DWORD countersShownAt;
bool countersShown;

void ShowCounters() {
    if (!ProgressDialog) return;
    SetDlgItemInt(ProgressDialog, IDC_FILES_COUNT, DeletedFiles, FALSE);
    SetDlgItemInt(ProgressDialog, IDC_FOLDERS_COUNT, DeletedFolders, FALSE);
    SetDlgItemInt(ProgressDialog, IDC_REGISTRY_COUNT, DeletedRegistryEntries, FALSE);
    SetDlgItemInt(ProgressDialog, IDC_SHORTCUTS_COUNT, DeletedShortcuts, FALSE);
    countersShownAt = GetTickCount();
    countersShown = true;
}

// Raises a counter; the dialog shows it when its counters are due.
void Count(DWORD* counter) {
    ++*counter;
    if (!countersShown || GetTickCount() - countersShownAt >= kCounterInterval) ShowCounters();
}

HKEY RootByName(const char* name) {
    if (EqualNoCase(name, "HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
    if (EqualNoCase(name, "HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
    return HKEY_CLASSES_ROOT;
}

bool OnlyBlanks(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    return *text == '\0';
}

// The registry name of a 'F' (isValue: before its "=") or 'C' line.  A name
// in double quotes is read whole, quotes undone.  An unquoted name is read by
// the field rules as logs have always been written; a key line that has a
// second field, or whose "=" stands inside a key path, names another key than
// the one that was logged and acts on nothing (false).
bool LoggedRegistryName(const char* text, bool isValue, char* name, size_t size) {
    if (text[0] == '"') {
        const char* rest = NULL;
        if (!GetQuotedField(text, name, size, &rest)) return false;
        while (*rest == ' ' || *rest == '\t') ++rest;
        return isValue ? *rest == '=' : OnlyBlanks(rest);
    }
    if (isValue) return GetLineField(text, 0, name, size) != 0;
    char key[REMOVAL_LINE_MAX + 1];
    if (GetLineField(text, 2, key, sizeof key)) return false;
    if (GetLineField(text, 0, key, sizeof key) && strchr(key, '\\')) return false;
    return GetLineField(text, 1, name, size) != 0;
}

}  // namespace

void OverrideSharedDllsKeyForTest(HKEY root, const char* key) {
    sharedDllsRoot = key ? root : HKEY_LOCAL_MACHINE;
    sharedDllsKey = key ? key : kSharedDllsKey;
}

int LogLineKind(char typeChar) {
    int value = (signed char)typeChar - 'A';
    if (value < 0) return value;
    return value & ~(LogFlagShared | LogFlagSelfRegister);
}

int ReleaseSharedDll(const char* path, int apply) {
    HKEY key;
    if (RegOpenKeyExA(sharedDllsRoot, sharedDllsKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    DWORD size = sizeof count;
    DWORD type = 0;
    int mayDelete = 0;
    // A value that is not a 4-byte number counts as missing: the file stays.
    if (RegQueryValueExA(key, path, NULL, &type, reinterpret_cast<BYTE*>(&count), &size) == ERROR_SUCCESS &&
        size == sizeof count) {
        if (count <= 1) {
            mayDelete = 1;
            if (apply) RegDeleteValueA(key, path);
        } else if (apply) {
            --count;
            RegSetValueExA(key, path, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
        }
    }
    RegCloseKey(key);
    return mayDelete;
}

void UnregisterServerDll(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (module) {
        typedef HRESULT(STDAPICALLTYPE * UnregisterProc)();
        UnregisterProc unregister =
            reinterpret_cast<UnregisterProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllUnregisterServer")));
        if (unregister) {
            CoInitialize(NULL);
            unregister();
            CoUninitialize();
        } else {
            ShowStringMessage(IDS_NO_UNREGISTER, IDS_UNREGISTER_CAPTION, MB_ICONHAND);
        }
        FreeLibrary(module);
        return;
    }
    if (GetLastError() != ERROR_BAD_EXE_FORMAT) {
        ShowStringMessage(IDS_MODULE_NOT_LOADED, IDS_UNREGISTER_CAPTION, MB_ICONHAND);
        return;
    }
    // A module of the other bitness: the system's regsvr32 of that bitness
    // unregisters it, if there is one.
    char windows[MAX_PATH];
    char regsvr32[MAX_PATH];
    if (!GetWindowsFolder(windows, sizeof windows)) return;
    if (!FormatText(regsvr32, sizeof regsvr32, "%s\\SysWOW64\\regsvr32.exe", windows)) return;
    if (GetFileAttributesA(regsvr32) == INVALID_FILE_ATTRIBUTES) return;
    char commandLine[540];
    if (!FormatText(commandLine, sizeof commandLine, "\"%s\" /s /u \"%s\"", regsvr32, path)) return;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(regsvr32, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return;
    WaitPumping(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void DeleteLoggedRegValue(const char* text) {
    char field[REMOVAL_LINE_MAX + 1];
    if (LoggedRegistryName(text, true, field, sizeof field)) {
        char* first = strchr(field, '\\');
        char* last = strrchr(field, '\\');
        if (first && last != first) {
            *first = '\0';
            *last = '\0';
            HKEY key;
            if (RegOpenKeyA(RootByName(field), first + 1, &key) == ERROR_SUCCESS) {
                RegDeleteValueA(key, last + 1);
                RegCloseKey(key);
            }
        }
    }
    Count(&DeletedRegistryEntries);
}

void DeleteLoggedRegKey(const char* text) {
    char field[REMOVAL_LINE_MAX + 1];
    char* slash = LoggedRegistryName(text, false, field, sizeof field) ? strchr(field, '\\') : NULL;
    // An empty key path would name the root itself: nothing is deleted.
    if (slash && slash[1] != '\0') {
        *slash = '\0';
        RegDeleteKeyA(RootByName(field), slash + 1);
    }
    Count(&DeletedRegistryEntries);
}

int DeleteLoggedIniEntry(const char* text) {
    // Fields longer than their buffers, or missing, leave the entry alone: cut
    // or absent, they would name another file, section or key (an absent key
    // would even delete the whole section).
    char file[REMOVAL_LINE_MAX + 1], section[REMOVAL_LINE_MAX + 1], key[REMOVAL_LINE_MAX + 1];
    if (!GetLineField(text, 1, file, sizeof file) || !GetLineField(text, 2, section, sizeof section) ||
        !GetLineField(text, 3, key, sizeof key))
        return 1;
    if (!file[0] || !section[0] || !key[0]) return 1;
    if (strlen(file) > 107 || strlen(section) > 99 || strlen(key) > 149) return 0;
    char fileName[112];
    if (!FormatText(fileName, sizeof fileName, "%s.INI", file)) return 0;
    WritePrivateProfileStringA(section, key, NULL, fileName);
    return 1;
}

int IsServiceRunning(const char* name) {
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
    if (!manager) return 0;
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status = {};
    int running = service && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED;
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return running;
}

int StartLoggedService(const char* name) {
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
    if (!manager) return 0;
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_START);
    int started = service && StartServiceA(service, 0, NULL);
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return started;
}

int RemoveLoggedService(const char* name, int del) {
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager) return 0;
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
    if (!service) {
        CloseServiceHandle(manager);
        return 0;
    }
    SERVICE_STATUS status = {};
    if (ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        WaitPumping(NULL, 200);
        // A service that stays stop-pending is waited for a bounded time.
        for (int waited = 0; waited < SERVICE_STOP_WAIT_LIMIT; ++waited) {
            if (!QueryServiceStatus(service, &status) || status.dwCurrentState != SERVICE_STOP_PENDING) break;
            WaitPumping(NULL, 1000);
        }
    } else {
        QueryServiceStatus(service, &status);
    }
    int result = 0;
    if (del && DeleteService(service)) {
        char source[MAX_PATH];
        if (FormatText(source, sizeof source, "System\\CurrentControlSet\\Services\\EventLog\\Application\\%s", name))
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, source);
        result = 1;
    } else if (!del) {
        result = status.dwCurrentState == SERVICE_STOPPED;
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}

void DispatchLogLine(const char* line) {
    if (!line || !line[0]) return;
    const char* name = line + 1;
    int kind = LogLineKind(line[0]);
    int bits = (signed char)line[0] - 'A';
    switch (kind) {
    case LogFileKept:
    case LogFileInstalled:
    case LogShortcut:
        // Only full paths: a bare or relative name would be looked for in
        // whatever folder is current, or along the search path for a module.
        if (!IsFullPath(name)) return;
        if (!inPass) return;
        // Room first: a shared count is released only for a file that will
        // be deleted.
        if (!TextListAdd(&fileList, line)) {
            NoteLineLeft(line);
            return;
        }
        if ((bits & LogFlagShared) && !ReleaseSharedDll(name, 1)) {
            TextListDropLast(&fileList);
            return;
        }
        if (bits & LogFlagSelfRegister) UnregisterServerDll(name);
        break;
    case LogRegistryKey:
        DeleteLoggedRegKey(name);
        break;
    case LogIniEntry:
        if (!DeleteLoggedIniEntry(name)) NoteLineLeft(line);
        break;
    case LogRegistryValue:
        DeleteLoggedRegValue(name);
        break;
    case LogDirectory:
    case LogGroupFolder:
        if (inPass && !TextListAdd(&folderList, line)) NoteLineLeft(line);
        break;
    case LogService:
        RemoveLoggedService(name, 1);
        break;
    default:
        break;  // kinds 3 and 9 and characters that name no kind
    }
}

void RemoveCollectedItems() {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    // No folder to be removed may be the current one.
    SetCurrentDirectoryA("\\");
    for (const char* entry = TextListFirst(&fileList); entry; entry = TextListNext(&fileList, entry)) {
        DeleteFileOrDefer(entry + 1);
        if (entry[0] == 'A' + LogShortcut)
            Count(&DeletedShortcuts);
        else
            Count(&DeletedFiles);
    }
    // Newest first, so that a folder logged after its parent goes before it.
    for (const char* entry = TextListLast(&folderList); entry; entry = TextListPrevious(&folderList, entry)) {
        // Never a drive root, the Windows folder or a system folder.
        if (IsProtectedFolder(entry + 1)) continue;
        RemoveDirectoryA(entry + 1);
        Count(&DeletedFolders);
    }
}

// One message for the lines the pass could not act on.
static void ReportLinesLeft() {
    if (!linesLeft) return;
    char text[REMOVAL_LINE_MAX + 400];
    if (linesLeft == 1)
        FormatText(text, sizeof text,
                   "Ein Eintrag der Deinstallationsdatei konnte nicht bearbeitet werden; was er nennt, "
                   "ist nicht entfernt worden:\r\n\r\n\"%s\"",
                   firstLineLeft);
    else
        FormatText(text, sizeof text,
                   "%lu Einträge der Deinstallationsdatei konnten nicht bearbeitet werden; was sie nennen, "
                   "ist nicht entfernt worden.\r\n\r\nDer erste davon:\r\n\"%s\"",
                   (unsigned long)linesLeft, firstLineLeft);
    SweepoutMessageBox(text, "Unsetup Problem", MB_ICONWARNING);
}

void ProcessRemovalLog(const char* logText) {
    PumpPendingMessages();
    inPass = true;
    linesLeft = 0;
    firstLineLeft[0] = '\0';

    ForEachLogLine(logText, DispatchLogLine, NoteLineLeft);
    RemoveCollectedItems();
    ShowCounters();
    ReportLinesLeft();

    TextListFree(&fileList);
    TextListFree(&folderList);
    inPass = false;
}

void ForEachLogLine(const char* text, void (*action)(const char* line), void (*overlong)(const char* start)) {
    if (!text) return;
    const size_t maxLength = REMOVAL_LINE_MAX;
    char line[REMOVAL_LINE_MAX + 1];
    const char* p = text;
    while (*p) {
        size_t used = 0;
        bool tooLong = false;
        for (; *p && *p != '\n'; ++p) {
            if (*p == '\r') continue;
            if (used < maxLength)
                line[used++] = *p;
            else
                tooLong = true;
        }
        if (*p == '\n') ++p;
        line[used] = '\0';
        // A line longer than the limit is skipped whole rather than cut, and
        // passed on (its start) to be reported.
        if (used > 0 && !tooLong) action(line);
        if (tooLong && overlong) overlong(line);
    }
}
