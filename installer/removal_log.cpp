#include "removal_log.h"

#include <string.h>

#include "access_rights.h"
#include "copy_engine.h"
#include "line_field.h"
#include "setup_box.h"
#include "setup_state.h"
#include "macros.h"
#include "text.h"

const char SharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";

// Writer state: the open log file, or LogBuffer (setup_state.h), which
// collects entries while no file is open (LOG_BUFFER_SIZE bytes, always
// NUL-terminated).
static HANDLE LogFileHandle = INVALID_HANDLE_VALUE;
static char LogFilePath[MAX_PATH + 1];
// One failure message per log: the user learns once that the uninstaller
// will not find everything, not once per entry.
static int LogFailureReported = 0;

// Shared files counted in this log.  A file handled twice in one
// installation (two copy lists, a retry) raises its count and is logged only
// once, so sweepout releases exactly what this installation took.
enum { MaxCountedShared = 4096 };
static char* CountedShared[MaxCountedShared];
static int CountedSharedCount = 0;

static void ShowLogFailure(const char* message)
{
    SetupBox(NULL, message, "Setup...", MB_OK | MB_ICONWARNING);
}

static LogFailureReporter ReportLogFailure = ShowLogFailure;

LogFailureReporter SetLogFailureReporter(LogFailureReporter reporter)
{
    LogFailureReporter previous = ReportLogFailure;
    ReportLogFailure = reporter ? reporter : ShowLogFailure;
    return previous;
}

static void ReportOnce(const char* format, DWORD error)
{
    if (LogFailureReported)
        return;
    LogFailureReported = 1;
    char message[2 * MAX_PATH + 300];
    FormatText(message, sizeof message, format, LogFilePath, (unsigned)error);
    ReportLogFailure(message);
}

static void ForgetCountedShared()
{
    for (int i = 0; i < CountedSharedCount; ++i)
        LocalFree(CountedShared[i]);
    CountedSharedCount = 0;
}

void AllocLogBuffer()
{
    if (LogBuffer)
        LocalFree(LogBuffer);
    LogBuffer = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, LOG_BUFFER_SIZE);
    ForgetCountedShared();
    LogFailureReported = 0;
    LogFilePath[0] = 0;
}

// Writes all of `data` to the open log file; a failed or short write is
// reported once.
static void WriteToLogFile(const char* data, DWORD length)
{
    DWORD written = 0;
    if (!WriteFile(LogFileHandle, data, length, &written, NULL) || written != length)
        ReportOnce("Die Datei \"%s\" für die Deinstallation kann nicht geschrieben werden "
                   "(Windows-Fehler %u).\r\nDie Deinstallation wird nicht alles entfernen "
                   "können, was jetzt installiert wird.",
                   GetLastError());
}

PACL BuildLogFileAccessList()
{
    PSID administrators = NewWellKnownSid(WinBuiltinAdministratorsSid);
    PSID system = NewWellKnownSid(WinLocalSystemSid);
    PSID users = NewWellKnownSid(WinBuiltinUsersSid);
    const AccessEntry entries[] = {
        {administrators, FILE_ALL_ACCESS, 0},
        {system, FILE_ALL_ACCESS, 0},
        {users, FILE_GENERIC_READ, 0},
    };
    PACL list = NewAccessList(NULL, entries, 3);
    LocalFree(administrators);
    LocalFree(system);
    LocalFree(users);
    return list;
}

// The log tells sweepout what to delete: in a folder that users may write to,
// a log they could change would turn sweepout into a tool that deletes what
// they chose.  Its own list, inherited from nowhere, keeps it to the
// administrators.
static void ProtectLogFile(const char* path)
{
    PACL list = BuildLogFileAccessList();
    if (list) {
        ApplyAccessList(path, list, 1);
        LocalFree(list);
    }
}

int OpenLogFile(const char* path)
{
    if (LogFileHandle != INVALID_HANDLE_VALUE)
        CloseHandle(LogFileHandle);
    LogFileHandle = INVALID_HANDLE_VALUE;
    CopyText(LogFilePath, sizeof LogFilePath, path);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        ReportOnce("Die Datei \"%s\" für die Deinstallation kann nicht angelegt werden "
                   "(Windows-Fehler %u).\r\nDie Installation wird fortgesetzt, aber die "
                   "Deinstallation wird sie nicht entfernen können.",
                   GetLastError());
        return 0;
    }
    LogFileHandle = file;
    ProtectLogFile(path);
    if (LogBuffer) {
        DWORD length = (DWORD)strnlen(LogBuffer, LOG_BUFFER_SIZE);
        if (length)
            WriteToLogFile(LogBuffer, length);
        LocalFree(LogBuffer);
        LogBuffer = NULL;
    }
    return 1;
}

void CloseLog()
{
    if (LogBuffer) {
        LocalFree(LogBuffer);
        LogBuffer = NULL;
    }
    if (LogFileHandle != INVALID_HANDLE_VALUE) {
        CloseHandle(LogFileHandle);
        LogFileHandle = INVALID_HANDLE_VALUE;
    }
    ForgetCountedShared();
}

static int AlreadyCounted(const char* path)
{
    for (int i = 0; i < CountedSharedCount; ++i)
        if (lstrcmpiA(CountedShared[i], path) == 0)
            return 1;
    return 0;
}

static void RememberCounted(const char* path)
{
    if (CountedSharedCount >= MaxCountedShared)
        return;
    size_t size = strlen(path) + 1;
    char* copy = (char*)LocalAlloc(LMEM_FIXED, size);
    if (!copy)
        return;
    memcpy(copy, path, size);
    CountedShared[CountedSharedCount++] = copy;
}

// Raises the SharedDlls count of `path` (the whole text, not the cut entry):
// the value + 1, or 1 when there is none.  Returns 1 when the count was
// written.
static int RaiseSharedCount(const char* path)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SharedDllsKey, 0, NULL, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        NULL, &key, NULL) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0, type = 0, size = sizeof count;
    if (RegQueryValueExA(key, path, NULL, &type, (BYTE*)&count, &size) != ERROR_SUCCESS ||
        size != sizeof count || (type != REG_DWORD && type != REG_BINARY))
        count = 0;
    ++count;
    LONG result = RegSetValueExA(key, path, 0, REG_DWORD, (const BYTE*)&count, sizeof count);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

static void WriteLine(char type, const char* text)
{
    char line[LOG_ENTRY_TEXT_MAX + 4];
    line[0] = type;
    CopyText(line + 1, LOG_ENTRY_TEXT_MAX + 1, text);  // cut to 260 characters
    AppendText(line, sizeof line, "\r\n");
    DWORD length = (DWORD)strlen(line);
    if (LogFileHandle != INVALID_HANDLE_VALUE) {
        WriteToLogFile(line, length);
        return;
    }
    if (!LogBuffer)  // an entry before the copy phase starts a log of its own
        LogBuffer = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, LOG_BUFFER_SIZE);
    // Only a log whose file could not be created outgrows the buffer, and the
    // user has been told about that file already; no half line is stored.
    if (LogBuffer && strnlen(LogBuffer, LOG_BUFFER_SIZE) + length < LOG_BUFFER_SIZE)
        AppendText(LogBuffer, LOG_BUFFER_SIZE, line);
}

void WriteLogEntry(int kind, const char* text)
{
    if (!text)
        text = "";
    if (kind == LogFileKept || kind == LogFileInstalled) {
        if (CurrentFileFlags & FileShared) {
            if (AlreadyCounted(text))
                return;
            if (RaiseSharedCount(text)) {
                RememberCounted(text);
                kind |= LogFlagShared;
            }
        }
        if (CurrentFileFlags & FileDllSelfRegister)
            kind |= LogFlagSelfRegister;
    }
    WriteLine((char)('A' + kind), text);
}

// Writes each line of a removal section as `kind`: the line itself, its first
// field, with or without its macros expanded.
static void LogSection(const char* section, int kind, int firstFieldOnly, int expand)
{
    for (InfLine line = InfFindSection(NULL, section); line; line = InfNextLine(line)) {
        char text[MAX_PATH + 1];
        if (firstFieldOnly)
            GetLineField(line, 1, text, sizeof text);
        else
            CopyText(text, sizeof text, line);
        if (expand) {
            char expanded[MAX_PATH + 1];
            ExpandMacros(text, expanded, sizeof expanded);
            WriteLogEntry(kind, expanded);
        } else {
            WriteLogEntry(kind, text);
        }
    }
}

void LogUninstallEntries()
{
    CurrentFileFlags = 0;
    LogSection("app.unsetup.files", LogFileKept, 0, 1);
    LogSection("app.unsetup.directories", LogDirectory, 1, 1);
    LogSection("app.unsetup.regkey", LogRegistryKey, 0, 0);
    LogSection("app.unsetup.selfregister", LogSelfRegisterFile, 0, 1);
    LogSection("app.unsetup.services", LogService, 0, 0);
}

// Copies a NUL-terminated text from an address handed in by other code of
// this process, reading page by page through ReadProcessMemory so that an
// unreadable address is refused instead of faulting.  1 when a whole text of
// at most size - 1 characters was copied.
static int ReadForeignText(const void* address, char* out, size_t size)
{
    if (!address)
        return 0;
    const char* from = (const char*)address;
    size_t copied = 0;
    while (copied < size) {
        SIZE_T pageLeft = 4096 - ((ULONG_PTR)(from + copied) & 4095);
        SIZE_T chunk = pageLeft < size - copied ? pageLeft : size - copied;
        SIZE_T got = 0;
        if (!ReadProcessMemory(GetCurrentProcess(), from + copied, out + copied, chunk, &got) || got != chunk)
            return 0;
        const char* end = (const char*)memchr(out + copied, 0, chunk);
        if (end)
            return 1;
        copied += chunk;
    }
    return 0;  // no terminator within the limit
}

LRESULT HandleLogAction(WPARAM kind, LPARAM text)
{
    switch (kind) {
    case LogFileKept:
    case LogFileInstalled:
    case LogRegistryKey:
    case LogIniEntry:
    case LogRegistryValue:
    case LogDirectory:
    case LogGroupFolder:
    case LogShortcut:
    case LogAppName:
    case LogService:
    case LogSelfRegisterFile:
        break;
    default:  // kind 3 is never written, others are unknown
        return 0;
    }
    char copy[1024];
    if (!ReadForeignText((const void*)text, copy, sizeof copy))
        return 0;
    if (strpbrk(copy, "\r\n"))  // one entry is one line
        return 0;
    WriteLogEntry((int)kind, copy);
    return 1;
}
