#include "copy_engine.h"

#include <lzexpand.h>
#include <string.h>
#include <winver.h>

#include "macros.h"
#include "file_replace.h"
#include "inf_script.h"
#include "line_field.h"
#include "paths.h"
#include "self_register.h"
#include "zip_sources.h"
#include "platform.h"
#include "read_ahead.h"
#include "removal_log.h"
#include "setup_box.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "text.h"
#include "ui.h"
#include "windows_folders.h"

const char DiskIds[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

enum
{
    DialogInsertDisk = 16,
    DialogCopyError = 19,
    StatusLine1 = 4001,
    StatusLine2 = 4002,
    StatusLine3 = 4003,
};

// Result bits of VerInstallFileA that mean the target is in use or protected,
// that block the installation as a version conflict, and that make the result
// 32.
const DWORD VifInUseBits = VIF_WRITEPROT | VIF_FILEINUSE | VIF_ACCESSVIOLATION | VIF_SHARINGVIOLATION |
                           VIF_CANNOTDELETE | VIF_CANNOTRENAME;   // 0x36c0
const DWORD VifConflictBits = VIF_MISMATCH | VIF_SRCOLD | VIF_DIFFLANG | VIF_DIFFCODEPG | VIF_DIFFTYPE |
                              VIF_CANNOTREADDST;                  // 0x2003e
const DWORD VifBusyBits = VIF_WRITEPROT | VIF_FILEINUSE | VIF_ACCESSVIOLATION | VIF_SHARINGVIOLATION |
                          VIF_CANNOTDELETE;                       // 0x16c0

// Engine state: the current disk id (none at start), the total progress weight
// of all copy lists, and the bar position and weight of the line being
// installed.
static char CurrentDiskId = 0;
static int TotalCopyWeight = 0;
static int EntryBase = 0;
static int EntryWeight = 10;
// The Windows error of the failure being reported, taken right after the call
// that failed, so the copy-error dialog shows the cause and not the error of a
// later clean-up call.
static DWORD FailureError = 0;

static CopyDialogHook DialogHook = NULL;

// The optional parts ("?" entries) the user declined, by section name, each
// ended by a NUL, the list ended by an empty name: asked once, they are left
// out of the later disk passes without asking again.  A list of their own, so
// the script's own entries keep their text (a file name may begin with "!").
static char* DeclinedParts = NULL;
static size_t DeclinedPartsUsed = 0, DeclinedPartsSize = 0;

static int IsDeclinedPart(const char* name)
{
    for (const char* p = DeclinedParts; p && *p; p += strlen(p) + 1)
        if (EqualNoCase(p, name))
            return 1;
    return 0;
}

// Remembers a declined part.  When memory runs out the part is simply asked
// for again at the next disk pass.
static void RememberDeclinedPart(const char* name)
{
    size_t need = DeclinedPartsUsed + strlen(name) + 2;  // the name, its NUL, the final empty name
    if (need > DeclinedPartsSize) {
        size_t size = need > 2 * DeclinedPartsSize ? need + 256 : 2 * DeclinedPartsSize;
        char* grown = (char*)(DeclinedParts ? LocalReAlloc(DeclinedParts, size, LMEM_MOVEABLE | LMEM_ZEROINIT)
                                            : LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, size));
        if (!grown)
            return;
        DeclinedParts = grown;
        DeclinedPartsSize = size;
    }
    memcpy(DeclinedParts + DeclinedPartsUsed, name, strlen(name) + 1);
    DeclinedPartsUsed += strlen(name) + 1;
    DeclinedParts[DeclinedPartsUsed] = 0;
}

CopyDialogHook SetCopyDialogHook(CopyDialogHook hook)
{
    CopyDialogHook previous = DialogHook;
    DialogHook = hook;
    return previous;
}

void ResetCopyEngine()
{
    CurrentDiskId = 0;
    TotalCopyWeight = 0;
    EntryBase = 0;
    EntryWeight = 10;
    ForgetWindowsFolders();
    ReadAheadDropAll();
    if (DeclinedParts)
        LocalFree(DeclinedParts);
    DeclinedParts = NULL;
    DeclinedPartsUsed = DeclinedPartsSize = 0;
}

static void NoteFailure(DWORD error)
{
    FailureError = error;
}

// ---- Small helpers --------------------------------------------------------------

// The folder part of a source path or pattern into out: empty for a bare
// name, which names a file of the working folder (the name is no folder).
static void SourceFolderOf(const char* path, char* out, size_t size)
{
    CopyText(out, size, path);
    if (GetFileNamePart(path) == path)
        out[0] = 0;
    else
        StripFileName(out);
}

static int HasWildcard(const char* text)
{
    return strpbrk(text, "*?") != NULL;
}

static int ContainsNoCase(const char* text, const char* part)
{
    for (; *text; ++text)
        if (StartsWithNoCase(text, part))
            return 1;
    return 0;
}

DWORD ParseFileFlags(const char* text)
{
    static const struct { const char* name; DWORD flag; } names[] = {
        {"$(SHARED)", FileShared},
        {"$(DLLSELFREGISTER)", FileDllSelfRegister},
        {"$(OVERWRITENEVER)", FileOverwriteNever},
        {"$(OVERWRITEALWAYS)", FileOverwriteAlways},
        {"$(OVERWRITEASK)", FileOverwriteAsk},
        {"$(SYSDLL)", FileSysDll},
        {"$(ANYVERSION)", FileAnyVersion},
        {"$(VER)", FileVer},
    };
    DWORD flags = 0;
    for (const auto& n : names)
        if (strstr(text, n.name))
            flags |= n.flag;
    return flags;
}

// The last-write time of a file that exists, also one held open without
// sharing by another process (its folder entry is read, not the file).
static int GetWriteTime(const char* path, FILETIME* time)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    *time = data.ftLastWriteTime;
    return 1;
}

static void ToSystemTime(const FILETIME* time, SYSTEMTIME* out)
{
    ZeroMemory(out, sizeof *out);
    FileTimeToSystemTime(time, out);  // the times are shown as stored (UTC)
}

// ---- File versions ----------------------------------------------------------------

int GetFixedFileInfo(const char* path, VS_FIXEDFILEINFO* out)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (!size)
        return 0;
    void* block = LocalAlloc(LMEM_FIXED, size);
    if (!block)
        return 0;
    int found = 0;
    VS_FIXEDFILEINFO* info = NULL;
    UINT length = 0;
    if (GetFileVersionInfoA(path, 0, size, block) &&
        VerQueryValueA(block, "\\", (void**)&info, &length) && info && length >= sizeof(VS_FIXEDFILEINFO)) {
        *out = *info;
        found = 1;
    }
    LocalFree(block);
    return found;
}

int CompareFileVersions(const char* first, const char* second)
{
    VS_FIXEDFILEINFO a, b;
    if (!GetFixedFileInfo(first, &a) || !GetFixedFileInfo(second, &b))
        return 0;
    if (a.dwFileVersionMS != b.dwFileVersionMS)
        return a.dwFileVersionMS > b.dwFileVersionMS ? 1 : -1;
    if (a.dwFileVersionLS != b.dwFileVersionLS)
        return a.dwFileVersionLS > b.dwFileVersionLS ? 1 : -1;
    return 0;
}

// ---- Texts and dialogs ----------------------------------------------------------------

// The text of a Windows error as the copy-error dialog shows it: "%s (0x%x)".
// A full disk is named in setup's own words, since Windows' texts for it vary
// and Wine's say only "disk full" (or, in German, "Datenträger voll"); any
// other error is worded by the system (FormatLastError).
static void WindowsErrorText(DWORD error, char* out, size_t size)
{
    char own[256] = "";
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        LoadText(IDS_WINDOWS_ERROR_DISK_FULL, own);
    if (own[0]) {
        FormatText(out, size, "%s (0x%lx)", own, (unsigned long)error);
        return;
    }
    SetLastError(error);
    FormatLastError(out, size);
}

void FormatCopyErrorText(int code, const char* file, DWORD lastError, char* out, size_t size)
{
    char text[3000];
    char format[256];
    LoadText((UINT)(IDS_COPY_ERROR_BASE + code), format);
    if (format[0])
        CopyText(text, sizeof text, format);
    else if (code <= 32)
        FormatText(text, sizeof text, LoadText(IDS_COPY_ERROR_BASE, format), code);
    else
        CopyText(text, sizeof text, LoadText(IDS_COPY_ERROR_BASE + 32, format));
    AppendText(text, sizeof text, "\r\n");

    // A folder that cannot be created (code 1) shows its Windows error too.
    int withWindowsError = code == 1 || code == 2 || code == 3 || code == 5 || code == 29 || code == 30 || code == 32;
    if (withWindowsError && lastError) {
        char windowsText[2000];
        WindowsErrorText(lastError, windowsText, sizeof windowsText);
        char part[2100];
        FormatText(part, sizeof part, "\r\nDer letzte Fehlercode von Windows lautet:\r\n\"%s\"\r\n\r\n", windowsText);
        AppendText(text, sizeof text, part);
    }
    char part[MAX_PATH + 100];
    FormatText(part, sizeof part, "Dateiname der zuletzt verarbeiteten Datei:\r\n\"%s\"", file ? file : "");
    AppendText(text, sizeof text, part);

    // Wrap: CR LF after every 51st character of a line; a CR starts the count
    // anew, so the LF after it is the first character of the next line.
    size_t used = 0;
    int column = 0;
    for (const char* p = text; *p && used + 1 < size; ++p) {
        out[used++] = *p;
        if (*p == '\r') {
            column = 0;
            continue;
        }
        if (++column == 51 && used + 3 < size) {
            out[used++] = '\r';
            out[used++] = '\n';
            column = 0;
        }
    }
    if (size)
        out[used < size ? used : size - 1] = 0;
}

static INT_PTR RunDialog(int templateId, DLGPROC procedure, LPARAM param)
{
    ShowWaitingProgressStatus();  // the progress dialog behind it names the file of the moment
    if (DialogHook)
        return DialogHook(templateId, param);
    return DialogBoxParamA((HINSTANCE)LanguageDriver, MAKEINTRESOURCEA(templateId), GetActiveWindow(), procedure,
                           param);
}

static int ShowCopyErrorFor(int code, const char* file, DWORD lastError)
{
    char text[4000];
    FormatCopyErrorText(code, file, lastError, text, sizeof text);
    INT_PTR answer = RunDialog(DialogCopyError, CopyErrorDlgProc, (LPARAM)text);
    return (answer == 1 || answer == 2) ? (int)answer : 0;
}

int ShowCopyError(int code, const char* file)
{
    return ShowCopyErrorFor(code, file, GetLastError());
}

int AskForDisk(char diskId, char* path)
{
    InsertDiskRequest request;
    request.diskId = diskId;
    request.path = path;
    INT_PTR answer = RunDialog(DialogInsertDisk, InsertDiskDlgProc, (LPARAM)&request);
    return answer == 2 ? 2 : 1;
}

void SwitchDisk(char diskId)
{
    if (diskId == CurrentDiskId)
        return;
    CurrentDiskId = diskId;
    char key[2] = {diskId, 0};
    char screen[MAX_PATH + 1];
    char section[256];
    InfLine line = InfFindSection(NULL, LoadText(IDS_DISKS_SECTION, section));
    for (; line; line = InfNextLine(line)) {
        char id[MAX_PATH + 1];
        if (GetLineField(line, 0, id, sizeof id) && EqualNoCase(id, key)) {
            if (GetLineField(line, 3, screen, sizeof screen) && screen[0])
                ShowScreen(screen);
            return;
        }
    }
}

// ---- Progress ----------------------------------------------------------------------

int CountCopyWeight(const char* section)
{
    if (!section) {
        TotalCopyWeight = 0;
        return 0;
    }
    char status[256];
    SetProgressStatus(StatusLine1, "%s", LoadText(IDS_COPYING_FILES, status));
    for (InfLine line = InfFindSection(NULL, section); line; line = InfNextLine(line)) {
        char entry[MAX_PATH + 1];
        GetLineField(line, 1, entry, sizeof entry);
        if (entry[0] == '?' || entry[0] == '#') {
            for (InfLine file = InfFindSection(NULL, entry + 1); file; file = InfNextLine(file))
                TotalCopyWeight += InfGetIntField(file, 3, 10);
        } else {
            TotalCopyWeight += 1;
        }
    }
    return TotalCopyWeight;
}

int CopyCallback(int type, int number, char* text)
{
    switch (type) {
    case CopyCbError:
        ProgressSetPos(EntryBase);
        return ShowCopyErrorFor(number, text, FailureError);
    case CopyCbProgress:
        if (text && number == 0) {
            EntryBase = ProgressGetPos();
            char status[MAX_PATH + 1];
            if (GetLineField(text, 2, status, sizeof status)) {
                char format[256];
                UpdateProgressStatus(StatusLine2, LoadText(IDS_COPYING_FILE, format), status);
            }
            EntryWeight = InfGetIntField(text, 3, 10);
        } else if (number == 100) {
            ProgressSetPos(EntryBase + EntryWeight);
        } else {
            ProgressSetPos(EntryBase + MulDiv(number, EntryWeight, 100));
        }
        return PumpMessagesWhenDue() ? 1 : 0;
    case CopyCbInsertDisk:
        return AskForDisk((char)number, text);
    case CopyCbErrorBoxesOff:
        SetErrorMode(SEM_FAILCRITICALERRORS);
        return 1;
    case CopyCbErrorBoxesOn:
        SetErrorMode(0);
        return 1;
    default:
        return 1;
    }
}

// ---- Copy lists and entries ---------------------------------------------------------

int InstallCopyList(const char* section, char diskId)
{
    ProgressSetRange(TotalCopyWeight);
    for (InfLine line = InfFindSection(NULL, section); line && !AbortFlag; line = InfNextLine(line)) {
        char entry[MAX_PATH + 1], target[MAX_PATH + 1];
        GetLineField(line, 1, entry, sizeof entry);
        GetLineField(line, 2, target, sizeof target);
        int asked = entry[0] == '?';
        if (asked && IsDeclinedPart(entry + 1))
            continue;
        int result = InstallCopyEntry(entry, target, CopyCallback, 0, diskId);
        if (asked && entry[0] == '#') {
            // The answer stands for the later disk passes: "?name" becomes
            // "#name" in the script itself.
            char* mark = strchr(line, '?');
            if (mark)
                *mark = '#';
        } else if (asked && !result) {
            RememberDeclinedPart(entry + 1);
        }
        if (result)
            return 0;
    }
    return 1;
}

// The disk id a file line belongs to: the first character, upper-cased, when
// the second is ':'; otherwise '1'.
static char LineDiskId(const char* named)
{
    if (named[0] && named[1] == ':')
        return (char)(ULONG_PTR)CharUpperA((LPSTR)(ULONG_PTR)(BYTE)named[0]);
    return '1';
}

// The source named by a line with its disk id upper-cased, macros
// expanded.  0 when the path does not fit.
static int ExpandSource(const char* named, char diskId, char* out, size_t size)
{
    char text[MAX_PATH + 1];
    CopyText(text, sizeof text, named);
    if (text[0] && text[1] == ':')
        text[0] = diskId;
    return ExpandMacros(text, out, size);
}

// Offers the read-ahead the sources of the file lines from `next` on that
// belong to the disk, until its ring is full, formed as the installation
// forms them (the full path of the expanded source).  Left out are the lines
// the installation does not open as one file by its name: wildcards, ZIP
// sources and names beginning with '.'.  Returns the first line not offered
// yet.
static InfLine OfferLinesAhead(InfLine next, char diskId)
{
    for (; next; next = InfNextLine(next)) {
        char named[MAX_PATH + 1];
        GetLineField(next, 1, named, sizeof named);
        if (LineDiskId(named) != diskId)
            continue;
        char source[MAX_PATH + 1], full[MAX_PATH + 1];
        if (!ExpandSource(named, diskId, source, sizeof source) || !source[0] ||
            HasWildcard(GetFileNamePart(source)) || ContainsNoCase(source, ".ZIP"))
            continue;
        DWORD length = GetFullPathNameA(source, sizeof full, full, NULL);
        if (!length || length >= sizeof full || GetFileNamePart(full)[0] == '.')
            continue;
        if (!ReadAheadOffer(full))
            break;
    }
    return next;
}

// Set when the sources read ahead were let go before the user was asked: the
// copy entry then offers the lines after the current one again.
static int AheadLetGo;

// Installs one file line (retry and ignore included); returns the entry's
// result when the line ends it, or -1 to go on with the next line.
static int InstallFileLine(char* line, const char* folder, CopyCallbackProc callback, char diskId)
{
    if (!callback(CopyCbProgress, 0, line))
        return CopyQuitAtStart;
    char field[MAX_PATH + 1];
    CurrentFileFlags = GetLineField(line, 4, field, sizeof field) ? ParseFileFlags(field) : 0;

    char named[MAX_PATH + 1];
    GetLineField(line, 1, named, sizeof named);
    char source[MAX_PATH + 1];
    int fits = ExpandSource(named, diskId, source, sizeof source);
    for (;;) {
        SwitchDisk(diskId);
        int result;
        if (fits) {
            result = InstallFileSpec(source, folder, callback);
            if (result)
                NoteFailure(GetLastError());
        } else {
            result = CopyPathNotFound;  // a source path longer than a path can be
            NoteFailure(ERROR_FILENAME_EXCED_RANGE);
        }
        if (!result || AbortFlag)
            break;
        // The user is asked next and may change the medium meanwhile: the
        // sources read ahead from this one are let go, and the later lines
        // are read anew from the medium then in the drive.
        ReadAheadDropAll();
        AheadLetGo = 1;

        char name[MAX_PATH + 1];
        CopyText(name, sizeof name, GetFileNamePart(source));
        if (result == CopyFileNotFound || result == CopyPathNotFound) {
            char disk[MAX_PATH + 1];
            SourceFolderOf(source, disk, sizeof disk);
            int answer = callback(CopyCbInsertDisk, diskId, disk);
            if (answer == 0)
                return result;
            if (answer == 2) {
                fits = JoinPath(source, sizeof source, disk, name);
                continue;
            }
        }
        fits = ExpandSource(named, diskId, source, sizeof source);
        char file[MAX_PATH + 1];
        if (result == CopyWriteFault)
            JoinPath(file, sizeof file, folder, name);
        else
            CopyText(file, sizeof file, source);
        int answer = callback(CopyCbError, result, file);
        if (answer == 0)
            return result;
        if (answer != 2)
            break;  // ignore: the next line
    }
    if (!callback(CopyCbProgress, 100, NULL))
        return CopyFailed;
    return -1;
}

int InstallCopyEntry(char* entry, const char* targetFolder, CopyCallbackProc callback, int mode, char diskId)
{
    (void)mode;
    if (!entry || !entry[0] || !targetFolder || !targetFolder[0])
        return CopyNoError;
    char folder[MAX_PATH + 1];
    if (!ExpandMacros(targetFolder, folder, sizeof folder)) {
        NoteFailure(ERROR_FILENAME_EXCED_RANGE);
        callback(CopyCbError, CopyFailed, (char*)targetFolder);
        return CopyFailed;
    }

    // An optional part is asked for: Yes turns "?" into "#" in `entry`, No
    // leaves it as it is (the copy list remembers both answers for the later
    // disk passes).
    if (entry[0] == '?') {
        char format[256], question[MAX_PATH + 300];
        FormatText(question, sizeof question, LoadText(IDS_INSTALL_PART_QUESTION, format), entry + 1);
        if (SetupBox(NULL, question, "Setup...", MB_YESNO | MB_TASKMODAL) != IDYES)
            return CopyNoError;
        entry[0] = '#';
    }
    InfLine sectionLine = NULL;
    if (entry[0] == '#') {
        sectionLine = InfFindSection(NULL, entry + 1);
        if (!sectionLine)
            return CopyNoError;
    }

    if (!IsDirectory(folder) && CreateDirectoryLogged(folder) != 0) {
        NoteFailure(GetLastError());
        callback(CopyCbError, CopyFailed, folder);
        return CopyFailed;
    }

    callback(CopyCbErrorBoxesOff, 0, NULL);
    int result = CopyNoError;
    // Once the user has chosen to end setup (or the quit message came), the
    // remaining lines are left alone: nothing more is replaced.
    // While a line is installed, the sources of the next lines are opened
    // and read on the read-ahead's thread; `ahead` is the first line not
    // offered to it yet.
    InfLine ahead = NULL;
    int offering = 0;
    for (char* line = sectionLine ? sectionLine : entry; line && !AbortFlag;
         line = sectionLine ? InfNextLine(line) : NULL) {
        char named[MAX_PATH + 1];
        GetLineField(line, 1, named, sizeof named);
        if (LineDiskId(named) != diskId)
            continue;
        if (sectionLine) {
            if (!offering || ahead == line || AheadLetGo)
                ahead = InfNextLine(line);
            offering = 1;
            AheadLetGo = 0;
            ahead = OfferLinesAhead(ahead, diskId);
        }
        int lineResult = InstallFileLine(line, folder, callback, diskId);
        if (lineResult >= 0) {
            result = lineResult;
            break;
        }
    }
    ReadAheadDropAll();  // nothing of a source stays open after the entry
    callback(CopyCbErrorBoxesOn, result, NULL);
    return result;
}

int InstallFileSpec(const char* named, const char* targetFolder, CopyCallbackProc callback)
{
    char format[256];
    UpdateProgressStatus(StatusLine3, LoadText(IDS_FROM_STATUS, format), named);
    if (!HasWildcard(GetFileNamePart(named)))
        return InstallSingleFile(named, targetFolder, callback);

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(named, &found);
    if (search == INVALID_HANDLE_VALUE)
        return CopyFileNotFound;
    char folder[MAX_PATH + 1];
    SourceFolderOf(named, folder, sizeof folder);
    int result = CopyNoError;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        char source[MAX_PATH + 1];
        if (!JoinPath(source, sizeof source, folder, found.cFileName)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            result = CopyPathNotFound;
        } else {
            result = InstallSingleFile(source, targetFolder, callback);
        }
    } while (!result && FindNextFileA(search, &found));
    DWORD error = GetLastError();
    FindClose(search);
    SetLastError(error);
    return result;
}

// ---- Date decision ------------------------------------------------------------------

// The date decision with the target's last-write time known (NULL: the
// target is missing).
static int DecideOverwrite(const char* target, const FILETIME* targetTime, const FILETIME* sourceTime)
{
    if (CurrentFileFlags & (FileOverwriteAlways | FileVer))
        return IDYES;
    if (!targetTime)
        return IDYES;
    if (CurrentFileFlags & FileOverwriteNever)
        return IDNO;
    int sourceOlder = CompareFileTime(sourceTime, targetTime) < 0;
    if (!sourceOlder && !(CurrentFileFlags & FileOverwriteAsk))
        return IDYES;

    SYSTEMTIME s, t;
    ToSystemTime(sourceTime, &s);
    ToSystemTime(targetTime, &t);
    char format[256], question[MAX_PATH + 400];
    FormatText(question, sizeof question, LoadText(sourceOlder ? IDS_OVERWRITE_OLDER : IDS_OVERWRITE_NEWER, format), target,
               s.wDay, s.wMonth, s.wYear, s.wHour, s.wMinute, t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute);
    return SetupBox(MainWindow, question, "Setup...", MB_YESNOCANCEL | MB_ICONQUESTION);
}

int AskOverwriteByDate(const char* target, const FILETIME* sourceTime)
{
    // A target held open by another process is there all the same: the
    // flags and the question apply to it.
    FILETIME targetTime;
    return DecideOverwrite(target, GetWriteTime(target, &targetTime) ? &targetTime : NULL, sourceTime);
}

// ---- Block copy ---------------------------------------------------------------------

// A replacement that is still there after ReplaceFileOrDefer waits for the
// restart to be renamed onto the installed file: it goes into the log, so
// that a removal before the restart takes it too.
static void LogWaitingReplacement(const char* replacement)
{
    if (GetFileAttributesA(replacement) != INVALID_FILE_ATTRIBUTES)
        LogQueuedReplacement(replacement);
}

// The block both copies go through.
static char CopyBlock[CopyBlockSize];

int CopyPlainFile(const char* source, const char* targetFolder, CopyCallbackProc callback)
{
    char target[MAX_PATH + 1];
    if (!JoinPath(target, sizeof target, targetFolder, GetFileNamePart(source))) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return CopyWriteFault;
    }
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            NULL);
    if (in == INVALID_HANDLE_VALUE)
        return CopyFileNotFound;
    // The copy goes into a new file of its own in the target's folder and
    // takes the target's place only when it is complete: a copy that fails or
    // is cancelled (a repair cut short) leaves the installed file as it was.
    // GetTempFileNameA makes that file, empty; it is opened as it is, not
    // created once more: re-creating truncates it, and a file truncated to
    // nothing and then written is flushed to the disk at its close by Linux's
    // ext4 (which takes it for a file being replaced), so that each large copy
    // would wait for the disk.
    char temp[MAX_PATH + 1];
    HANDLE out = INVALID_HANDLE_VALUE;
    if (GetTempFileNameA(targetFolder, "ins", 0, temp)) {
        out = CreateFileA(temp, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
        if (out == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            DeleteFileA(temp);
            SetLastError(error);
        }
    }
    if (out == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseHandle(in);
        SetLastError(error);
        return CopyWriteFault;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(in, &size))
        size.QuadPart = 0;
    const LONGLONG units = size.QuadPart / 256 + 1;
    LONGLONG left = size.QuadPart;
    int result = CopyNoError;
    DWORD error = 0;
    while (left > 0 && !AbortFlag) {
        DWORD want = left < (LONGLONG)sizeof CopyBlock ? (DWORD)left : (DWORD)sizeof CopyBlock;
        DWORD got = 0;
        if (!ReadFile(in, CopyBlock, want, &got, NULL) || got != want) {
            error = GetLastError();
            result = CopyReadFault;
            break;
        }
        if (!WriteWhole(out, CopyBlock, want)) {
            error = GetLastError();
            result = CopyWriteFault;
            break;
        }
        left -= want;
        int percent = (int)(((size.QuadPart - left) / 256) * 100 / units);
        if (!callback(CopyCbProgress, percent, NULL))
            AbortFlag = 1;
    }
    FILETIME written;
    if (!result && GetFileTime(in, NULL, NULL, &written))
        SetFileTime(out, NULL, NULL, &written);
    CloseHandle(out);
    CloseHandle(in);
    if (result || AbortFlag) {
        DeleteFileA(temp);  // the target, if there is one, stays untouched
        SetLastError(error);
        return result;
    }
    if (!MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING)) {
        // A target in use or write-protected is replaced through the
        // file-replacement functions, now or at the next restart.
        error = GetLastError();
        if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) {
            DeleteFileA(temp);
            SetLastError(error);
            return CopyWriteFault;
        }
        ReplaceFileOrDefer(target, temp);
        LogWaitingReplacement(temp);
    }
    WriteLogEntry(LogFileInstalled, target);
    return CopyNoError;
}

// ---- One file -------------------------------------------------------------------------

// Expands (or copies) the source into a new temporary file "ins....tmp" in
// destFolder; 1 with its name in tempName.  A failed expansion leaves no file.
static int MakeTempCopy(const char* source, const char* destFolder, char* tempName, size_t size)
{
    char tempPath[MAX_PATH + 1];
    if (!GetTempFileNameA(destFolder, "ins", 0, tempPath))
        return 0;
    OFSTRUCT of1, of2;
    INT in = LZOpenFileA((LPSTR)source, &of1, OF_READ | OF_SHARE_DENY_WRITE);
    INT out = LZOpenFileA(tempPath, &of2, OF_CREATE | OF_SHARE_EXCLUSIVE | OF_WRITE);
    int done = 0;
    if (in >= 0 && out >= 0)
        done = LZCopy(in, out) >= 0;
    if (out >= 0)
        LZClose(out);
    if (in >= 0) {
        LZClose(in);
        CopyFileTime(source, tempPath);
    }
    if (!done) {
        DeleteFileA(tempPath);
        return 0;
    }
    return CopyText(tempName, size, GetFileNamePart(tempPath));
}

// The result bit of VerInstallFileA that stands for a failed copy with this
// Windows error.
static DWORD VifOfCopyError(DWORD error, const char* source)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return GetFileAttributesA(source) == INVALID_FILE_ATTRIBUTES ? VIF_CANNOTREADSRC : VIF_CANNOTCREATE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return VIF_OUTOFSPACE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return VIF_OUTOFMEMORY;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return VIF_SHARINGVIOLATION;
    default:
        return VIF_CANNOTCREATE;
    }
}

// Copies a source to a destination where no file of its name exists, with
// one open of the source, whose first block also shows the mark of an
// LZ-compressed file ("SZDD"): such a file is left to the version
// installation, which expands it.  The result bits as VerInstallFileA gives
// them, or NotCopiedHere when the file is compressed or a file of its name
// turned up after all.  The copy takes the source's attributes, but is never
// read-only (a CD-ROM medium gives read-only files; an installed file is
// writable, as one the version installation expands is, so that updates and
// sweepout can replace and delete it), and its times.
// `in` is the source already open for reading, or NULL; `out` the
// destination already created new for writing (see ClaimNewTarget), or NULL;
// `ahead` what the read-ahead read of `in` (its first block), or NULL.
// Both are closed here; a destination created here or given is deleted again
// unless the copy is complete.
const DWORD NotCopiedHere = 0xffffffff;
static DWORD CopyNewFile(const char* source, const WIN32_FILE_ATTRIBUTE_DATA* sourceData, const char* destFolder,
                         const char* destName, HANDLE in, HANDLE out, const AheadSource* ahead)
{
    static const unsigned char lzMark[8] = {'S', 'Z', 'D', 'D', 0x88, 0xf0, 0x27, 0x33};
    char dest[MAX_PATH + 1];
    DWORD result = 0;
    DWORD got = 0;
    if (!JoinPath(dest, sizeof dest, destFolder, destName))
        result = VIF_CANNOTCREATE;  // never with `out` given: it was created under this path
    if (!result && !in) {
        in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, NULL);
        if (in == INVALID_HANDLE_VALUE) {
            in = NULL;
            result = VifOfCopyError(GetLastError(), source);
        }
    }
    // The first block: as the read-ahead read it (its failure too), or read
    // now.
    const char* block = CopyBlock;
    if (!result && ahead && ahead->block) {
        block = ahead->block;
        got = ahead->got;
        if (!ahead->readOk) {
            SetLastError(ahead->readError);  // as the read here would have left it
            result = VifOfCopyError(ahead->readError, source);
        }
    } else if (!result && !ReadFirstBlock(source, in, CopyBlock, sizeof CopyBlock, &got)) {
        result = VifOfCopyError(GetLastError(), source);
    }
    if (!result && got >= sizeof lzMark && !memcmp(block, lzMark, sizeof lzMark))
        result = NotCopiedHere;
    if (!result && !out) {
        DWORD attributes = sourceData->dwFileAttributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
        out = CreateFileA(dest, GENERIC_WRITE, 0, NULL, CREATE_NEW, attributes ? attributes : FILE_ATTRIBUTE_NORMAL,
                          NULL);
        if (out == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            out = NULL;
            result = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NotCopiedHere
                                                                                 : VifOfCopyError(error, source);
        }
    }
    while (!result && got) {
        if (!WriteWhole(out, block, got)) {
            result = VifOfCopyError(GetLastError(), source);
            break;
        }
        block = CopyBlock;
        if (!ReadFile(in, CopyBlock, sizeof CopyBlock, &got, NULL))
            result = VIF_CANNOTREADSRC;
    }
    if (!result)
        SetFileTime(out, &sourceData->ftCreationTime, &sourceData->ftLastAccessTime, &sourceData->ftLastWriteTime);
    if (out)
        CloseHandle(out);
    if (in)
        ReadAheadClose(in);  // on the read-ahead's thread: the copy is done with it
    if (result && out)
        DeleteFileA(dest);  // no half file, and no empty one in the version installation's way
    return result;
}

// Puts the temporary copy in place of the installed file in destFolder: our
// own move, where Windows would be told to force the installation.  (Wine's
// VerInstallFileA, forced with the temporary copy as source, deletes the
// target and then fails to rename the copy.)  Returns the new result bits.
static DWORD ForceTempCopy(const char* destFolder, const char* tempName, const char* destName)
{
    char temp[MAX_PATH + 1], dest[MAX_PATH + 1];
    if (!JoinPath(temp, sizeof temp, destFolder, tempName) || !JoinPath(dest, sizeof dest, destFolder, destName))
        return VIF_TEMPFILE | VIF_CANNOTCREATE;
    DWORD attributes = GetFileAttributesA(dest);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return VIF_TEMPFILE | VIF_WRITEPROT;
    if (MoveFileExA(temp, dest, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return 0;
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        return VIF_TEMPFILE | VIF_SHARINGVIOLATION;
    if (error == ERROR_ACCESS_DENIED)
        return VIF_TEMPFILE | VIF_ACCESSVIOLATION;
    return VIF_TEMPFILE | VIF_CANNOTRENAME;
}

// The version-conflict question: string 600 with both files' dates, one
// sentence per conflict bit, string 601.  1 for Yes.
static int AskVersionConflict(DWORD vif, const char* source, const FILETIME* sourceTime, const char* target,
                              const FILETIME* targetTime)
{
    SYSTEMTIME s, t;
    ToSystemTime(sourceTime, &s);
    ToSystemTime(targetTime, &t);
    char format[256], text[2 * MAX_PATH + 2000];
    FormatText(text, sizeof text, LoadText(IDS_CONFLICT_TEXT, format), source, s.wDay, s.wMonth, s.wYear, s.wHour,
               s.wMinute, target, t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute);
    static const struct { DWORD bit; UINT text; } sentences[] = {
        {VIF_MISMATCH, IDS_CONFLICT_MISMATCH},       {VIF_SRCOLD, IDS_CONFLICT_SRCOLD},
        {VIF_DIFFLANG, IDS_CONFLICT_DIFFLANG},       {VIF_DIFFTYPE, IDS_CONFLICT_DIFFTYPE},
        {VIF_DIFFCODEPG, IDS_CONFLICT_DIFFCODEPG}, {VIF_CANNOTREADDST, IDS_CONFLICT_CANNOTREADDST},
    };
    for (const auto& s : sentences)
        if (vif & s.bit)
            AppendText(text, sizeof text, LoadText(s.text, format));
    AppendText(text, sizeof text, LoadText(IDS_CONFLICT_QUESTION, format));
    char caption[256];
    return SetupBox(NULL, text, LoadText(IDS_CONFLICT_CAPTION, caption), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// ---- One file, step by step -----------------------------------------------------------

// One file being installed: its names, what is known of its source and
// target, and the result bits of the version installation as the steps
// change them.
struct FileInstall
{
    const char* targetFolder;
    char source[MAX_PATH + 1];         // full path; the '_' name when the source is found under it
    char target[MAX_PATH + 1];         // the target folder joined with the source's name
    int targetFound;                   // the target path exists (a file or a folder)
    int targetIsFile;
    FILETIME targetTime;               // the target file's last-write time; 0 when there is none
    WIN32_FILE_ATTRIBUTE_DATA sourceData;
    int lzName;                        // the source was found under its LZ '_' name
    char verSource[MAX_PATH + 1];      // the source as the version functions take it
    char sourceName[MAX_PATH + 1];     // ... its file name
    char sourceFolder[MAX_PATH + 1];   // ... and its folder
    char destName[MAX_PATH + 1];       // the name the file is installed under
    char currentFolder[MAX_PATH + 1];  // where VerFindFileA found a copy; empty for none
    char destFolder[MAX_PATH + 1];     // where the file goes
    char installed[MAX_PATH + 1];      // where the file is now
    char tempName[MAX_PATH + 1];       // the temporary copy in destFolder; empty for none
    DWORD vif;                         // result bits as VerInstallFileA gives them
    DWORD installError;                // the Windows error of the last installing call
    HANDLE sourceFile;                 // the source open for reading; NULL when it is not open
    HANDLE newTarget;                  // the target as created by this installation, open for writing; or NULL
    AheadSource ahead;                 // the source as the read-ahead opened and read it; its block lent
};

// The source opened by its own name, with what its folder entry holds read
// from the open file: one lookup of the path, where a query of the name and
// the copy's open would make two.  0 (nothing open) when it can't be opened,
// and for a name beginning with '.', which only a query of the name shows as
// hidden under Wine: the query then answers as it always did.  A source the
// read-ahead opened is taken from it, with its first block read.
static int OpenSource(FileInstall* f)
{
    if (GetFileNamePart(f->source)[0] == '.')
        return 0;
    if (ReadAheadTake(f->source, &f->ahead)) {
        f->sourceFile = f->ahead.file;
        f->sourceData = f->ahead.data;
        return 1;
    }
    return OpenSourceFile(f->source, &f->sourceFile, &f->sourceData);
}

// A source that would be copied plainly into the target folder when no file
// of its name is there (as ChooseDestination and the size rule decide) gets
// its target created at once, with CREATE_NEW, which succeeds only when no
// file or folder of that name exists: the create answers "is it there" in
// the lookup of the path that it takes anyway, where a query that misses
// would cost one more (Wine reads the whole folder for a name it does not
// find).  1 with the new target open: the target was not there.  0 when it
// was, or may be, or the file goes another way: the target is then looked
// up by name as before.
static int ClaimNewTarget(FileInstall* f)
{
    LONGLONG size = ((LONGLONG)f->sourceData.nFileSizeHigh << 32) | f->sourceData.nFileSizeLow;
    if (!f->sourceFile || (CurrentFileFlags & FileSysDll) || IsWindows9x() || size > BlockCopyThreshold ||
        IsInWindowsFolders(GetFileNamePart(f->source)))
        return 0;
    DWORD attributes = f->sourceData.dwFileAttributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
    HANDLE file = CreateFileA(f->target, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                              attributes ? attributes : FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    f->newTarget = file;
    f->targetFound = f->targetIsFile = 0;
    return 1;
}

// Closes what is still open of the source and the target; a target created
// new and not written is deleted again.
static void ReleaseFiles(FileInstall* f)
{
    if (f->sourceFile)
        CloseHandle(f->sourceFile);  // now: the version installation may open it by name next
    if (f->newTarget) {
        CloseHandle(f->newTarget);
        DeleteFileA(f->target);
    }
    f->sourceFile = f->newTarget = NULL;
    ReadAheadGiveBack(&f->ahead);
}

// The source's full path, the target path and what exists of both; the
// source may be found in its LZ-compressed form, whose name ends in '_'.
// CopyNoError, or the code of the failure with its Windows error set (and
// nothing left open).
static int FindSourceAndTarget(FileInstall* f, const char* sourcePath)
{
    // A source named relative to the working folder is taken with its full
    // path, so that the version functions get a source folder.  A full path
    // that does not fit is a path error (Windows gives the length it would
    // need, Wine fails with ERROR_FILENAME_EXCED_RANGE).
    DWORD fullLength = sourcePath[0] ? GetFullPathNameA(sourcePath, sizeof f->source, f->source, NULL) : 0;
    if (fullLength >= sizeof f->source || (!fullLength && GetLastError() == ERROR_FILENAME_EXCED_RANGE)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return CopyPathNotFound;
    }
    if (!fullLength)
        CopyText(f->source, sizeof f->source, sourcePath);
    if (!JoinPath(f->target, sizeof f->target, f->targetFolder, GetFileNamePart(f->source))) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return CopyWriteFault;
    }
    if (f->source[0] && OpenSource(f) && ClaimNewTarget(f))
        return CopyNoError;

    // The target is asked for once: its date decides and is shown in the
    // version question.  A target held open by another process is there all
    // the same: the flags and the question apply to it.
    WIN32_FILE_ATTRIBUTE_DATA targetData;
    f->targetFound = GetFileAttributesExA(f->target, GetFileExInfoStandard, &targetData);
    f->targetIsFile = f->targetFound && !(targetData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (f->targetIsFile)
        f->targetTime = targetData.ftLastWriteTime;

    if (f->sourceFile)
        return CopyNoError;
    if (!f->source[0])
        return CopyFileNotFound;
    if (!GetFileAttributesExA(f->source, GetFileExInfoStandard, &f->sourceData) ||
        (f->sourceData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DWORD error = GetLastError();
        f->source[strlen(f->source) - 1] = '_';
        if (!GetFileAttributesExA(f->source, GetFileExInfoStandard, &f->sourceData) ||
            (f->sourceData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            SetLastError(error);
            return CopyFileNotFound;
        }
        f->lzName = 1;
    }
    return CopyNoError;
}

// The date decision, asked again when the user cancels it but does not end
// setup.  1 to install; 0 when the file is not installed, with the result in
// *result: kept (and logged so) or setup ended.
static int DecideToInstall(const FileInstall* f, int* result)
{
    for (;;) {
        const FILETIME* targetTime = f->targetIsFile ? &f->targetTime : NULL;
        int answer = DecideOverwrite(f->target, targetTime, &f->sourceData.ftLastWriteTime);
        if (answer == IDNO) {
            if (!(CurrentFileFlags & FileSysDll))
                WriteLogEntry(LogFileKept, f->target);
            *result = CopyNoError;
            return 0;
        }
        if (answer != IDCANCEL)
            return 1;
        if (AskYesNo(MainWindow, IDS_QUIT_QUESTION)) {
            AbortFlag = 1;
            *result = CopyFailed;
            return 0;
        }
    }
}

// The names the version functions take (the short form on Windows 95/98/ME)
// and the folder the file goes to: where VerFindFileA wants it, or the target
// folder.
static void ChooseDestination(FileInstall* f)
{
    if (!IsWindows9x() || !GetShortPathNameA(f->source, f->verSource, sizeof f->verSource))
        CopyText(f->verSource, sizeof f->verSource, f->source);
    CopyText(f->sourceName, sizeof f->sourceName, GetFileNamePart(f->verSource));
    CopyText(f->sourceFolder, sizeof f->sourceFolder, f->verSource);
    StripFileName(f->sourceFolder);
    // The installed name: the source's own name, or the target's for an LZ
    // source found under its '_' name.
    CopyText(f->destName, sizeof f->destName, f->lzName ? GetFileNamePart(f->target) : f->sourceName);

    int elsewhere = (CurrentFileFlags & FileSysDll) || f->lzName || f->targetFound || IsInWindowsFolders(f->destName);
    if (elsewhere) {
        UINT currentLength = sizeof f->currentFolder, destLength = sizeof f->destFolder;
        char appFolder[MAX_PATH + 1];
        CopyText(appFolder, sizeof appFolder, f->targetFolder);
        VerFindFileA((CurrentFileFlags & FileSysDll) ? VFFF_ISSHAREDFILE : 0, f->destName, NULL, appFolder,
                     f->currentFolder, &currentLength, f->destFolder, &destLength);
    }
    // Otherwise no copy exists in the target, Windows or system folder, which
    // is VerFindFileA's answer "none, install into the target folder".
    if (!f->destFolder[0])
        CopyText(f->destFolder, sizeof f->destFolder, f->targetFolder);
    if (lstrcmpiA(f->destFolder, f->targetFolder) != 0)
        ForgetWindowsFolders();  // a file may go there now
}

// Installs the file into its destination folder and gives it its long name;
// tempName then names the temporary copy the installation left, if any.
static void InstallVersioned(FileInstall* f)
{
    UINT tempLength = sizeof f->tempName;
    f->vif = NotCopiedHere;
    if (!f->currentFolder[0] && !f->lzName) {
        // No copy of the file exists yet, so there is no version to compare:
        // a plain copy does what VerInstallFileA would do, several times
        // faster (Wine's copies through LZ in small blocks).
        f->vif = CopyNewFile(f->source, &f->sourceData, f->destFolder, f->destName, f->sourceFile, f->newTarget,
                             &f->ahead);
        f->sourceFile = f->newTarget = NULL;
    }
    ReleaseFiles(f);  // the version installation opens the files by name
    if (f->vif == NotCopiedHere) {
        DWORD force = (CurrentFileFlags & FileOverwriteAlways) ? VIFF_FORCEINSTALL : 0;
        f->vif = VerInstallFileA(VIFF_DONTDELETEOLD | force, f->sourceName, f->destName, f->sourceFolder,
                                 f->destFolder, f->currentFolder, f->tempName, &tempLength);
    }
    f->installError = GetLastError();

    JoinPath(f->installed, sizeof f->installed, f->destFolder, f->destName);
    if (!(f->vif & (VifInUseBits | VifConflictBits | VIF_CANNOTREADSRC | VIF_OUTOFSPACE | VIF_OUTOFMEMORY |
                    VIF_CANNOTCREATE)) &&
        lstrcmpiA(f->destName, GetFileNamePart(f->target)) != 0 && (CurrentFileFlags & FileSysDll) == 0) {
        // Installed under its short name (Windows 95/98/ME): give it its name.
        MoveFileA(f->installed, f->target);
        CopyText(f->installed, sizeof f->installed, f->target);
    }

    // Wine gives the temporary name with a leading backslash.
    if (f->tempName[0] == '\\')
        memmove(f->tempName, f->tempName + 1, strlen(f->tempName));
}

// Makes the temporary copy in the destination folder, unless there is one.
static void MakeTempCopyOnce(FileInstall* f)
{
    if (!(f->vif & VIF_TEMPFILE) && MakeTempCopy(f->verSource, f->destFolder, f->tempName, sizeof f->tempName))
        f->vif |= VIF_TEMPFILE;
}

// A file in use or protected where the file goes: the temporary copy that is
// to replace it is made (not for a source already known to be older, nor for
// a file never to be replaced), and counts as older when its version is
// lower than the installed file's.
static void PrepareInUseCopy(FileInstall* f)
{
    if (!(f->vif & VifInUseBits))
        return;
    if (!(f->vif & VIF_SRCOLD) && !(CurrentFileFlags & FileOverwriteNever))
        MakeTempCopyOnce(f);
    char tempPath[MAX_PATH + 1];
    JoinPath(tempPath, sizeof tempPath, f->destFolder, f->tempName);
    if ((f->vif & VIF_TEMPFILE) && !(f->vif & VIF_SRCOLD) && CompareFileVersions(tempPath, f->installed) < 0)
        f->vif |= VIF_SRCOLD;
}

// A version conflict: the temporary copy is forced in when the flags say so
// or the user answers Yes, never for a file that is never to be replaced.
static void ResolveVersionConflict(FileInstall* f)
{
    if (!(f->vif & VifConflictBits))
        return;
    DWORD flags = CurrentFileFlags;
    int force = 0;
    if (!(flags & FileOverwriteNever)) {
        if ((flags & FileVer) && (f->vif & VifConflictBits) == VIF_MISMATCH)
            force = 1;
        else if (flags & FileOverwriteAlways)
            force = 1;
        else if (!(flags & FileVer))
            force = AskVersionConflict(f->vif, f->source, &f->sourceData.ftLastWriteTime, f->target, &f->targetTime);
    }
    if (!force)
        return;
    MakeTempCopyOnce(f);
    if (f->vif & VIF_TEMPFILE) {
        f->vif = ForceTempCopy(f->destFolder, f->tempName, f->destName);
        f->installError = GetLastError();
    }
}

// A file still in use or protected is replaced by the temporary copy through
// the file-replacement functions, now or at the next restart.
static void ReplaceInUse(FileInstall* f)
{
    if (!(f->vif & VifInUseBits) || (f->vif & VIF_SRCOLD) || (CurrentFileFlags & FileOverwriteNever))
        return;
    MakeTempCopyOnce(f);
    if (f->vif & VIF_TEMPFILE) {
        char tempPath[MAX_PATH + 1];
        JoinPath(tempPath, sizeof tempPath, f->destFolder, f->tempName);
        // A read-only target is replaced like one in use; the new file keeps
        // the source's attributes.
        ReplaceFileOrDefer(f->installed, tempPath);
        if (!(CurrentFileFlags & FileSysDll))  // a file the log names
            LogWaitingReplacement(tempPath);
        f->vif &= ~(VIF_TEMPFILE | VifInUseBits);
    }
}

// The result for the bits left, and in *error the Windows error that the
// copy-error dialog shows for it (what VerInstallFileA leaves as the last
// error says little).
static int ResultOfInstall(const FileInstall* f, DWORD* error)
{
    DWORD vif = f->vif;
    *error = f->installError;
    if (vif & VifConflictBits)
        return CopyNoError;
    if ((vif & (VIF_CANNOTDELETE | VIF_SHARINGVIOLATION)) && (CurrentFileFlags & FileAnyVersion))
        return CopyNoError;
    if (vif & VifBusyBits) {
        *error = (vif & VIF_WRITEPROT) ? ERROR_WRITE_PROTECT
                 : (vif & VIF_ACCESSVIOLATION) ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION;
        return CopyInUse;
    }
    if (vif & VIF_CANNOTREADSRC) {
        *error = ERROR_FILE_NOT_FOUND;
        return CopyFileNotFound;
    }
    if (vif & VIF_OUTOFSPACE) {
        *error = ERROR_DISK_FULL;
        return CopyWriteFault;
    }
    if (vif & VIF_OUTOFMEMORY) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return CopyOutOfMemory;
    }
    if (vif & (VIF_CANNOTCREATE | VIF_CANNOTRENAME)) {
        if (!*error || *error == ERROR_ALREADY_EXISTS)
            *error = ERROR_WRITE_FAULT;
        return CopyWriteFault;
    }
    return CopyNoError;
}

// Deletes a temporary copy that was not used.
static void DeleteTempCopy(FileInstall* f)
{
    if (!(f->vif & VIF_TEMPFILE))
        return;
    char tempPath[MAX_PATH + 1];
    if (JoinPath(tempPath, sizeof tempPath, f->destFolder, f->tempName) && f->tempName[0])
        DeleteFileA(tempPath);
    f->vif &= ~VIF_TEMPFILE;
}

int InstallSingleFile(const char* sourcePath, const char* targetFolder, CopyCallbackProc callback)
{
    if (ContainsNoCase(sourcePath, ".ZIP"))
        return UnzipArchive(sourcePath, targetFolder, callback);

    FileInstall f = {};
    f.targetFolder = targetFolder;
    int result = FindSourceAndTarget(&f, sourcePath);
    if (result)
        return result;
    callback(CopyCbProgress, 0, NULL);
    if (!DecideToInstall(&f, &result)) {
        ReleaseFiles(&f);
        return result;
    }
    LONGLONG sourceSize = ((LONGLONG)f.sourceData.nFileSizeHigh << 32) | f.sourceData.nFileSizeLow;
    if (sourceSize > BlockCopyThreshold && !f.lzName) {
        ReleaseFiles(&f);
        return CopyPlainFile(f.source, targetFolder, callback);
    }

    ChooseDestination(&f);
    InstallVersioned(&f);
    PrepareInUseCopy(&f);
    ResolveVersionConflict(&f);
    ReplaceInUse(&f);
    DWORD error;
    result = ResultOfInstall(&f, &error);
    DeleteTempCopy(&f);
    if (result) {
        SetLastError(error);
        return result;
    }
    if (!(CurrentFileFlags & FileSysDll))
        WriteLogEntry(LogFileInstalled, f.target);
    if (f.vif == 0 && (CurrentFileFlags & FileDllSelfRegister))
        SelfRegisterDll(f.installed);  // where the file was installed, also for a system DLL
    return CopyNoError;
}
