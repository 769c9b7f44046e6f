#include "flow.h"

#include <string.h>

#include "access_rights.h"
#include "file_replace.h"
#include "log_kinds.h"
#include "platform.h"  // RandomHexDigits, IsWindows9x
#include "removal.h"
#include "shared_ui.h"
#include "sweepout_resources.h"
#include "sweepout_state.h"
#include "sweepout_ui.h"
#include "text.h"
#include "text_list.h"

const char TrayToolClass[] = "_KimbrixTrayIconWindow";

namespace {

const char kDefaultLogName[] = "morlin.log";
// The pre-scan's list of file names; it grows with the log.
TextList preScanList;
// Set when a name could not be kept (no memory): the pre-scan then cannot
// say that nothing is in use, and the user is asked.
bool preScanIncomplete;

// The services the pre-scan stopped: started again when the user keeps the
// installation.
TextList stoppedServices;

void PreScanLine(const char* line) {
    int kind = LogLineKind(line[0]);
    int bits = (signed char)line[0] - 'A';
    const char* name = line + 1;
    if (kind == LogFileKept || kind == LogFileInstalled || kind == LogShortcut) {
        if (!IsFullPath(name)) return;  // the removal leaves it alone too
        if ((bits & LogFlagShared) && !ReleaseSharedDll(name, 0)) return;
        if (!TextListAdd(&preScanList, name)) preScanIncomplete = true;
    } else if (kind == LogService) {
        // Stopped now, so that the service's files are free for the test below.
        bool wasRunning = IsServiceRunning(name) != 0;
        RemoveLoggedService(name, 0);
        if (wasRunning && !TextListAdd(&stoppedServices, name)) preScanIncomplete = true;
    }
}

// The folder part of a path (up to its last '\'); 0 when it has none or it
// does not fit.
int FolderOf(const char* path, char* folder, size_t size) {
    const char* slash = strrchr(path, '\\');
    if (!slash) return 0;
    return CopyTextN(folder, size, path, (size_t)(slash - path)) && strlen(folder) == (size_t)(slash - path);
}

}  // namespace

int LogPathFromArgument(const char* argument, char* path, size_t size) {
    if (argument[0] == '"') {
        const char* start = argument + 1;
        const char* end = strchr(start, '"');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        if (length >= size) return 0;
        return CopyTextN(path, size, start, length);
    }
    if (!argument[0]) return CopyText(path, size, kDefaultLogName);
    return CopyText(path, size, argument);
}

void AppNameFromLog(const char* logText, char* name, size_t size) {
    name[0] = '\0';
    if (logText[0] != 'J') return;
    const char* end = strpbrk(logText, "\r\n");
    if (!end) {
        CopyText(name, size, "Anwendung");
        return;
    }
    // A longer name is only shown: cutting it loses nothing.
    CopyTextN(name, size, logText + 1, (size_t)(end - logText - 1));
}

int AnyLoggedFileInUse(const char* logText) {
    TextListFree(&stoppedServices);
    TextListFree(&preScanList);
    preScanIncomplete = false;
    ForEachLogLine(logText, PreScanLine);
    // A file that could not be listed is not known to be free.
    int inUse = preScanIncomplete ? 1 : 0;
    for (const char* name = TextListFirst(&preScanList); name && !inUse; name = TextListNext(&preScanList, name)) {
        HANDLE file = CreateFileA(name, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        else if (GetLastError() == ERROR_SHARING_VIOLATION)
            inUse = 1;
    }
    TextListFree(&preScanList);
    return inUse;
}

void StartStoppedServices() {
    for (const char* name = TextListFirst(&stoppedServices); name; name = TextListNext(&stoppedServices, name))
        StartLoggedService(name);
    TextListFree(&stoppedServices);
}

int ConfirmRemoval(const char* logText) {
    if (!AnyLoggedFileInUse(logText)) return 1;
    if (SweepoutMessageBox("Mindestens eine der zu löschenden Dateien wird noch verwendet.\r\n\r\n"
                           "Wenn Sie jetzt abbrechen, bleibt die bisherige Installation unverhändert "
                           "erhalten\r\n\r\nMöchten Sie dennoch fortsetzen?",
                           "K-View uninstaller", MB_YESNO | MB_ICONWARNING) == IDYES)
        return 1;
    // The question promised that the installation stays as it was.
    StartStoppedServices();
    return 0;
}

DWORD WINAPI UninstallSoundThreadProc(LPVOID parameter) {
    char* path = static_cast<char*>(parameter);
    if (!SoundLibrary && strchr(path, '\\')) {
        // Only beside the sound file, by full path: the running copy's own
        // folder is the TEMP folder, where anyone can leave a library.  And
        // only a library that ordinary users can neither change nor put
        // there: its code runs in the uninstaller, often as administrator.
        char folder[240];
        if (FolderOf(path, folder, sizeof folder) && !OrdinaryUsersMayWrite(folder)) {
            for (const char* name : SoundLibraryNames) {
                if (!name) break;
                char library[MAX_PATH];
                if (!JoinPath(library, sizeof library, folder, name)) continue;
                if (GetFileAttributesA(library) == INVALID_FILE_ATTRIBUTES || OrdinaryUsersMayWrite(library)) continue;
                SoundLibrary = LoadLibraryExA(library, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
                if (SoundLibrary) break;
            }
        }
        if (!SoundLibrary) {
            LocalFree(path);
            return 0;
        }
    }
    PlaySoundThroughLibrary(path);
    LocalFree(path);
    return 0;
}

int MakePrivateTempFolder(char* folder, size_t size) {
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp) return 0;
    PSID user = NewCurrentUserSid();
    AccessEntry entry = {user, FILE_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE};
    PACL list = user ? NewAccessList(NULL, &entry, 1) : NULL;
    SECURITY_DESCRIPTOR descriptor;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    int made = 0;
    if (list && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) &&
        SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        // A name that exists already, made by whoever, is never used: the
        // folder must be new, so that its list is the one set here.
        for (int attempt = 0; attempt < 8 && !made; ++attempt) {
            char unique[17];
            made = RandomHexDigits(unique, sizeof unique) &&
                   FormatText(folder, size, "%sUKV%s", temp, unique) && CreateDirectoryA(folder, &attributes);
        }
    }
    if (list) LocalFree(list);
    if (user) LocalFree(user);
    return made;
}

int RelaunchFromTempCopy(const char* argument) {
    char folder[MAX_PATH];
    char copy[MAX_PATH];
    char self[MAX_PATH];
    // The copy runs from a new folder of its own, with a name nobody can
    // guess and a list only this user may write to: nobody else can put a
    // library beside it that it would load, or replace it before it starts.
    if (!MakePrivateTempFolder(folder, sizeof folder)) return 1;
    if (!GetTempFileNameA(folder, "UKV", 0, copy)) {
        RemoveDirectoryA(folder);
        return 1;
    }
    DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
    char commandLine[2 * MAX_PATH + 8];
    // A copy that failed would leave the empty reserved file to be started.
    if (n == 0 || n >= sizeof self || !CopyFileA(self, copy, FALSE) ||
        !FormatText(commandLine, sizeof commandLine, "\"%s\" %s", copy, argument)) {
        DeleteFileA(copy);
        RemoveDirectoryA(folder);
        return 1;
    }
    DWORD attributes = GetFileAttributesA(copy);
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(copy, attributes & ~FILE_ATTRIBUTE_READONLY);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(copy, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        DeleteFileA(copy);
        RemoveDirectoryA(folder);
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    Sleep(250);
    // Still running: the deletion of the copy, then of its folder, falls to
    // the next restart (Windows carries them out in this order).
    DeleteFileOrDefer(copy);
    if (!IsWindows9x()) MoveFileExA(folder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    return 0;
}

int RunUninstall(const char* argument) {
    SelectLanguage();
    char logPath[TEXT_BUFFER_SIZE];
    int pathFits = LogPathFromArgument(argument, logPath, sizeof logPath);
    char folder[TEXT_BUFFER_SIZE];
    if (pathFits && FolderOf(logPath, folder, sizeof folder)) {
        char file[TEXT_BUFFER_SIZE];
        if (FormatText(file, sizeof file, "%s\\wizard.bmp", folder))
            SidePicture = static_cast<HBITMAP>(LoadImageA(NULL, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        if (FormatText(file, sizeof file, "%s\\uninstall.ogg", folder))
            StartSoundThreadWithBody(file, UninstallSoundThreadProc);
    }

    HGLOBAL log = pathFits ? ReadFileToGlobal(logPath, 0) : NULL;
    const char* text = log ? static_cast<const char*>(GlobalLock(log)) : NULL;
    if (!text) {
        ShowStringMessage(IDS_LOG_MISSING, IDS_LOG_MISSING_CAPTION, MB_ICONHAND);
        if (log) GlobalFree(log);
        return 0;
    }
    AppNameFromLog(text, RemovedAppName, sizeof RemovedAppName);

    RegisterUninstallClass(ProgramInstance);
    if (ShowConfirmDialog() == IDYES) {
        CreateProgressDialog(ProgramInstance);
        // Nothing is removed while the sound plays.
        WaitForSoundEnd();
        if (!CloseTrayToolWindow(TrayToolClass)) {
            SweepoutMessageBox("Das Beenden von Pelvan kimbrix ist fehlgeschlagen", "Morlin uninstaller",
                               MB_ICONWARNING);
        } else {
            if (ConfirmRemoval(text)) {
                DeleteFileOrDefer(logPath);
                ProcessRemovalLog(text);
            }
            if (ProgressDialog) {
                HWND ok = GetDlgItem(ProgressDialog, IDOK);
                EnableWindow(ok, TRUE);
                SetFocus(ok);
                RunMessageLoop();
            }
        }
    }
    GlobalUnlock(log);
    GlobalFree(log);
    return 0;
}

void RunCommandLine(const char* tail) {
    if (!tail[0]) {
        // The log beside the program itself.
        char self[MAX_PATH];
        char logPath[MAX_PATH];
        DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
        if (n == 0 || n >= sizeof self) return;
        char* slash = strrchr(self, '\\');
        if (!slash) return;
        *slash = '\0';
        if (!JoinPath(logPath, sizeof logPath, self, kDefaultLogName)) return;
        RelaunchFromTempCopy(logPath);
        return;
    }
    if (tail[0] == '-') {
        if (RelaunchFromTempCopy(tail + 1) == 1) RunUninstall(tail + 1);
        return;
    }
    RunUninstall(tail);
}
