#include "removal_log.h"

#include <string.h>

#include "access_rights.h"
#include "copy_engine.h"
#include "line_field.h"
#include "setup_box.h"
#include "setup_state.h"
#include "macros.h"
#include "paths.h"
#include "text.h"
#include "text_list.h"

const char SharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";

// Writer state: the open log file, or LogBuffer (setup_state.h), which
// collects entries while no file is open (at first LOG_BUFFER_SIZE bytes,
// always NUL-terminated; it grows with the entries).
static HANDLE LogFileHandle = INVALID_HANDLE_VALUE;
static size_t LogBufferSize = 0;
static size_t LogBufferUsed = 0;
static char LogFilePath[MAX_PATH + 1];
// One failure message per log: the user learns once that the uninstaller
// will not find everything, not once per entry.
static int LogFailureReported = 0;

// Entries written before the copy phase started its log (AllocLogBuffer):
// kept until the log file is open, and written right after the
// application-name line of each log the copy phase starts (a target folder
// that can't be created starts it again).
static int BufferBeforeCopyPhase = 0;
static char* EarlyEntries = NULL;
static int EarlyEntriesPlaced = 0;

// The log that an earlier installation left in the target folder: its lines
// (NUL-terminated, line ends dropped) and a hash table of their offsets + 1,
// so that a line it holds already is not written again.
static char* KeptText = NULL;
static DWORD* KeptIndex = NULL;
static DWORD KeptIndexSize = 0;  // a power of two, or 0 without a kept log

// Shared files counted in this log.  A file handled twice in one
// installation (two copy lists, a retry) raises its count and is logged only
// once, so sweepout releases exactly what this installation took.  The list
// grows with the product's shared files.
static TextList CountedShared;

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

static void ForgetCountedIndex();

static void ForgetCountedShared()
{
    TextListFree(&CountedShared);
    ForgetCountedIndex();
}

// A new, empty LogBuffer of LOG_BUFFER_SIZE bytes (NULL when there is no
// memory for it).
static char* NewLogBuffer()
{
    char* buffer = (char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, LOG_BUFFER_SIZE);
    LogBufferSize = buffer ? LOG_BUFFER_SIZE : 0;
    LogBufferUsed = 0;
    return buffer;
}

// Appends a line to LogBuffer, growing it as needed; 0 when the memory for
// it could not be had.
static int AppendToLogBuffer(const char* line, size_t length)
{
    // The text is what counts: a buffer emptied or cut by writing a NUL into
    // it is measured again.
    if (LogBufferUsed >= LogBufferSize || LogBuffer[LogBufferUsed] || (LogBufferUsed && !LogBuffer[LogBufferUsed - 1]))
        LogBufferUsed = strnlen(LogBuffer, LogBufferSize);
    if (LogBufferUsed + length + 1 > LogBufferSize) {
        size_t size = LogBufferSize ? LogBufferSize : (size_t)LOG_BUFFER_SIZE;
        while (LogBufferUsed + length + 1 > size)
            size *= 2;
        char* grown = (char*)LocalReAlloc(LogBuffer, size, LMEM_MOVEABLE | LMEM_ZEROINIT);
        if (!grown)
            return 0;
        LogBuffer = grown;
        LogBufferSize = size;
    }
    memcpy(LogBuffer + LogBufferUsed, line, length + 1);
    LogBufferUsed += length;
    return 1;
}

static DWORD HashLine(const char* line)
{
    DWORD hash = 2166136261u;
    for (; *line; ++line)
        hash = (hash ^ (BYTE)*line) * 16777619u;
    return hash;
}

// 1 when the kept log holds exactly this line (without its line end).
static int KeptLogHolds(const char* line)
{
    if (!KeptIndexSize)
        return 0;
    for (DWORD slot = HashLine(line) & (KeptIndexSize - 1); KeptIndex[slot];
         slot = (slot + 1) & (KeptIndexSize - 1))
        if (strcmp(KeptText + KeptIndex[slot] - 1, line) == 0)
            return 1;
    return 0;
}

static void ForgetKeptLog()
{
    if (KeptText)
        LocalFree(KeptText);
    if (KeptIndex)
        LocalFree(KeptIndex);
    KeptText = NULL;
    KeptIndex = NULL;
    KeptIndexSize = 0;
}

// Takes in the text of the log found in the target folder (length bytes).
// 0 when there is no memory for it.
static int KeepLog(const char* text, DWORD length)
{
    ForgetKeptLog();
    DWORD lines = 1;  // at most one more than the line ends
    for (DWORD i = 0; i < length; ++i)
        lines += text[i] == '\r' || text[i] == '\n';
    DWORD size = 16;
    while (size < 2 * (lines + 1))
        size *= 2;
    KeptText = (char*)LocalAlloc(LMEM_FIXED, length + 1);
    KeptIndex = (DWORD*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size * sizeof(DWORD));
    if (!KeptText || !KeptIndex) {
        ForgetKeptLog();
        return 0;
    }
    KeptIndexSize = size;
    memcpy(KeptText, text, length);
    KeptText[length] = 0;
    for (DWORD i = 0; i < length; ++i)
        if (KeptText[i] == '\r' || KeptText[i] == '\n')
            KeptText[i] = 0;
    for (DWORD start = 0; start < length; start += (DWORD)strlen(KeptText + start) + 1) {
        const char* line = KeptText + start;
        if (!*line || KeptLogHolds(line))
            continue;
        DWORD slot = HashLine(line) & (size - 1);
        while (KeptIndex[slot])
            slot = (slot + 1) & (size - 1);
        KeptIndex[slot] = start + 1;
    }
    return 1;
}

// 1 when the kept log counted this file in SharedDlls already ('a', 'b',
// 'q' or 'r'): a repair takes no second reference for the same installation.
static int CountedByKeptLog(const char* text)
{
    if (!KeptIndexSize)
        return 0;
    char line[LOG_ENTRY_TEXT_MAX + 2];
    CopyText(line + 1, LOG_ENTRY_TEXT_MAX + 1, text);
    for (const char* type = "abqr"; *type; ++type) {
        line[0] = *type;
        if (KeptLogHolds(line))
            return 1;
    }
    return 0;
}

void AllocLogBuffer()
{
    if (LogBuffer && BufferBeforeCopyPhase && LogBuffer[0] && !EarlyEntries)
        EarlyEntries = LogBuffer;  // entries that came before: kept
    else if (LogBuffer)
        LocalFree(LogBuffer);
    LogBuffer = NewLogBuffer();
    BufferBeforeCopyPhase = 0;
    EarlyEntriesPlaced = 0;
    ForgetKeptLog();
    ForgetCountedShared();
    LogFailureReported = 0;
    LogFilePath[0] = 0;
}

static LogWriteProc WriteLogBytes = WriteFile;

LogWriteProc SetLogWriteProc(LogWriteProc write)
{
    LogWriteProc previous = WriteLogBytes;
    WriteLogBytes = write ? write : WriteFile;
    return previous;
}

// 1 when all of `data` was written; a short write is a full disk.
static int WriteAll(HANDLE file, const char* data, DWORD length)
{
    return WriteWhole(file, data, length, WriteLogBytes);
}

static const char WriteFailure[] = "Die Datei \"%s\" für die Deinstallation kann nicht geschrieben werden "
                                   "(Windows-Fehler %u).\r\nDie Deinstallation wird nicht alles entfernen "
                                   "können, was jetzt installiert wird.";

// Writes all of `data` to the open log file; a failed or short write is
// reported once.
static void WriteToLogFile(const char* data, DWORD length)
{
    if (!WriteAll(LogFileHandle, data, length))
        ReportOnce(WriteFailure, GetLastError());
}

// Writes each line of a text of entries (CR LF ended) through WriteLine.
static void WriteLine(char type, const char* text);
// With withoutNames, application-name lines are left out (the log has its
// own, first and once).
static void WriteEntries(const char* entries, int withoutNames = 0)
{
    char line[LOG_ENTRY_TEXT_MAX + 4];
    for (const char* p = entries; *p;) {
        size_t length = strcspn(p, "\r\n");
        if (length && CopyTextN(line, sizeof line, p, length) && !(withoutNames && line[0] == 'A' + LogAppName))
            WriteLine(line[0], line + 1);
        p += length;
        p += strspn(p, "\r\n");
    }
}

static void PlaceEarlyEntries()
{
    if (!EarlyEntries || EarlyEntriesPlaced)
        return;
    EarlyEntriesPlaced = 1;
    WriteEntries(EarlyEntries, 1);
}

// Reads the whole open file into new local memory (NUL-terminated); NULL when
// it can't be read.
static char* ReadWholeLog(HANDLE file, DWORD* length)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart >= 0x7fffffff)
        return NULL;
    char* text = (char*)LocalAlloc(LMEM_FIXED, (SIZE_T)size.QuadPart + 1);
    if (!text)
        return NULL;
    DWORD got = 0;
    if (!ReadFile(file, text, (DWORD)size.QuadPart, &got, NULL) || got != (DWORD)size.QuadPart) {
        LocalFree(text);
        return NULL;
    }
    text[got] = 0;
    *length = got;
    return text;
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

// Puts the application-name line in front of a kept log that lacks one.  The
// new text goes to a temporary file beside the log, which takes the log's
// place only when it is complete: a failure or a crash part-way leaves the
// kept log whole, for it is all that sweepout has to go by.  1: the new log
// is in place and open; 0: the kept log is as it was and still open (the
// failure is reported); -1: the log could not be opened again.
static int PutNameLineFirst(const char* path, const char* nameLine, size_t nameLength, const char* kept,
                            DWORD keptLength)
{
    char folder[MAX_PATH + 1];
    char temp[MAX_PATH + 1];
    CopyText(folder, sizeof folder, path);
    StripFileName(folder);
    if (!GetTempFileNameA(folder, "log", 0, temp)) {
        ReportOnce(WriteFailure, GetLastError());
        return 0;
    }
    HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, NULL, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    int ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        ProtectLogFile(temp);
        ok = WriteAll(file, nameLine, (DWORD)nameLength) && WriteAll(file, "\r\n", 2) && WriteAll(file, kept, keptLength)
             && (kept[keptLength - 1] == '\n' || WriteAll(file, "\r\n", 2))  // a last line without its end
             && FlushFileBuffers(file);
    }
    DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (ok) {
        CloseHandle(LogFileHandle);  // opened without delete sharing: it can't be replaced while open
        ok = MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        error = GetLastError();
        LogFileHandle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, NULL);
        if (LogFileHandle == INVALID_HANDLE_VALUE) {
            DeleteFileA(temp);
            return -1;
        }
    }
    if (!ok) {
        DeleteFileA(temp);
        ReportOnce(WriteFailure, error);
    }
    SetFilePointer(LogFileHandle, 0, NULL, FILE_END);
    return ok;
}

static void ReportNotOpened(DWORD error)
{
    ReportOnce("Die Datei \"%s\" für die Deinstallation kann nicht angelegt werden "
               "(Windows-Fehler %u).\r\nDie Installation wird fortgesetzt, aber die "
               "Deinstallation wird sie nicht entfernen können.",
               error);
}

int OpenLogFile(const char* path)
{
    if (LogFileHandle != INVALID_HANDLE_VALUE)
        CloseHandle(LogFileHandle);
    LogFileHandle = INVALID_HANDLE_VALUE;
    ForgetKeptLog();
    CopyText(LogFilePath, sizeof LogFilePath, path);
    // A log that an earlier installation left here is kept: a repair or an
    // update adds its entries to it, so that sweepout undoes both.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        ReportNotOpened(GetLastError());
        return 0;
    }
    LogFileHandle = file;
    ProtectLogFile(path);
    DWORD keptLength = 0;
    char* kept = ReadWholeLog(file, &keptLength);
    const char* buffered = LogBuffer ? LogBuffer : "";
    if (kept && keptLength) {
        KeepLog(kept, keptLength);
        // The application-name line stays first and once.
        const char* nameLine = NULL;
        size_t nameLength = 0;
        if (buffered[0] == 'A' + LogAppName) {
            nameLine = buffered;
            nameLength = strcspn(buffered, "\r\n");
            buffered += nameLength;
            buffered += strspn(buffered, "\r\n");
        }
        int rewritten = 0;
        if (kept[0] != 'A' + LogAppName && nameLine) {
            // The kept log lacks one.  Should that fail, the new entries
            // still follow the kept ones.
            rewritten = PutNameLineFirst(path, nameLine, nameLength, kept, keptLength);
            if (rewritten < 0) {
                ReportNotOpened(GetLastError());
                LocalFree(kept);
                return 0;  // the entries stay in the buffer
            }
        } else {
            SetFilePointer(file, 0, NULL, FILE_END);
        }
        if (!rewritten && kept[keptLength - 1] != '\n')
            WriteToLogFile("\r\n", 2);  // a last line without its end
        WriteEntries(buffered);
    } else if (kept) {
        // A new log (or an empty file): the buffered entries as they are.
        DWORD length = (DWORD)strlen(buffered);
        if (length)
            WriteToLogFile(buffered, length);
    } else {
        // An existing log that can't be read: nothing of it is lost; the new
        // entries follow it.
        SetFilePointer(file, 0, NULL, FILE_END);
        WriteEntries(buffered);
    }
    if (kept)
        LocalFree(kept);
    if (LogBuffer) {
        LocalFree(LogBuffer);
        LogBuffer = NULL;
    }
    PlaceEarlyEntries();  // when no application-name line came before
    if (EarlyEntries)
        LocalFree(EarlyEntries);
    EarlyEntries = NULL;
    return 1;
}

void CloseLog()
{
    if (LogBuffer) {
        LocalFree(LogBuffer);
        LogBuffer = NULL;
    }
    if (EarlyEntries) {
        LocalFree(EarlyEntries);
        EarlyEntries = NULL;
    }
    BufferBeforeCopyPhase = 0;
    ForgetKeptLog();
    if (LogFileHandle != INVALID_HANDLE_VALUE) {
        CloseHandle(LogFileHandle);
        LogFileHandle = INVALID_HANDLE_VALUE;
    }
    ForgetCountedShared();
}

// The counted files are found through a hash table of their offsets + 1 in
// CountedShared, hashed as lstrcmpiA compares them (letters of the ANSI code
// page in one case), so a product of thousands of shared files is looked up
// in constant time.
static DWORD* CountedIndex = NULL;
static size_t CountedIndexSize = 0;  // a power of two, or 0

static DWORD HashNoCase(const char* path)
{
    char lower[LOG_ENTRY_TEXT_MAX * 4];
    CopyText(lower, sizeof lower, path);
    CharLowerBuffA(lower, (DWORD)strlen(lower));
    return HashLine(lower);
}

static void ForgetCountedIndex()
{
    if (CountedIndex)
        LocalFree(CountedIndex);
    CountedIndex = NULL;
    CountedIndexSize = 0;
}

static int AlreadyCounted(const char* path)
{
    if (!CountedIndexSize)
        return 0;
    for (size_t slot = HashNoCase(path) & (CountedIndexSize - 1); CountedIndex[slot];
         slot = (slot + 1) & (CountedIndexSize - 1))
        if (lstrcmpiA(CountedShared.text + CountedIndex[slot] - 1, path) == 0)
            return 1;
    return 0;
}

static void IndexCounted(DWORD offset)
{
    size_t slot = HashNoCase(CountedShared.text + offset) & (CountedIndexSize - 1);
    while (CountedIndex[slot])
        slot = (slot + 1) & (CountedIndexSize - 1);
    CountedIndex[slot] = offset + 1;
}

// 0 when the memory to remember it could not be had: the file is then not
// counted, so that a second handling cannot count it twice.
static int RememberCounted(const char* path)
{
    if (2 * (CountedShared.count + 1) > CountedIndexSize) {
        // The table stays at most half full; it is built anew at twice the size.
        size_t size = CountedIndexSize ? 2 * CountedIndexSize : 1024;
        DWORD* index = (DWORD*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size * sizeof(DWORD));
        if (!index)
            return 0;
        ForgetCountedIndex();
        CountedIndex = index;
        CountedIndexSize = size;
        for (const char* p = TextListFirst(&CountedShared); p; p = TextListNext(&CountedShared, p))
            IndexCounted((DWORD)(p - CountedShared.text));
    }
    DWORD offset = (DWORD)CountedShared.used;
    if (!TextListAdd(&CountedShared, path))
        return 0;
    IndexCounted(offset);
    return 1;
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
        line[length - 2] = 0;
        if (KeptLogHolds(line))
            return;  // the kept log holds it already
        line[length - 2] = '\r';
        WriteToLogFile(line, length);
        return;
    }
    if (!LogBuffer) {
        // An entry before the copy phase: collected until the log starts.
        LogBuffer = NewLogBuffer();
        BufferBeforeCopyPhase = 1;
    }
    // The buffer grows with the entries (the folders on the way to a deep
    // target, a log whose file could not be created); when memory runs out
    // the user learns that the log will not be whole.
    if (!LogBuffer || !AppendToLogBuffer(line, length))
        ReportOnce("Die Einträge für die Deinstallationsdatei \"%s\" finden keinen Speicher mehr "
                   "(Windows-Fehler %u).\r\nDie Deinstallation wird nicht alles entfernen können, "
                   "was jetzt installiert wird.",
                   ERROR_NOT_ENOUGH_MEMORY);
}

void WriteLogEntry(int kind, const char* text)
{
    if (!text)
        text = "";
    if (kind == LogFileKept || kind == LogFileInstalled) {
        if (CurrentFileFlags & FileShared) {
            if (AlreadyCounted(text))
                return;
            if (RememberCounted(text) && (CountedByKeptLog(text) || RaiseSharedCount(text)))
                kind |= LogFlagShared;
        }
        if (CurrentFileFlags & FileDllSelfRegister)
            kind |= LogFlagSelfRegister;
    }
    WriteLine((char)('A' + kind), text);
    if (kind == LogAppName)
        PlaceEarlyEntries();  // right after the application-name line
}

void LogQueuedReplacement(const char* path)
{
    WriteLine((char)('A' + LogFileInstalled), path);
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
