// Extraction of ZIP sources through the UnZip library "unzip32.dll".
#include "zip_sources.h"

#include <stdlib.h>
#include <string.h>

#include "log_kinds.h"
#include "self_register.h"
#include "paths.h"
#include "platform.h"
#include "removal_log.h"
#include "setup_box.h"
#include "setup_state.h"
#include "text.h"
#include "ui.h"

static const char LibraryName[] = "unzip32.dll";
static const char LibraryCaption[] = "setupkv.exe";

// The entry point, found once and kept for the rest of the run (the library
// is never freed).
static WizSingleEntryUnzipProc WizSingleEntryUnzip;
static char DllFolderOverride[TEXT_BUFFER_SIZE];

static DCL Options;
static USERFUNCTIONS Callbacks = {
    UnzipPrint, NULL, UnzipReplace, UnzipPassword, UnzipMessage, UnzipService, 0, 0, 0, 0, 0,
};

// State of the extraction in progress.
static CopyCallbackProc ExtractCallback;
static char ExtractFolder[TEXT_BUFFER_SIZE];
static DWORD TotalBytes;        // uncompressed size of the archive (listing pass)
static DWORD ExtractedBytes;    // members already extracted
static DWORD InProgressBytes;   // the member being extracted
// The folder most recently created for a member, kept across archives.
static char LastMemberFolder[TEXT_BUFFER_SIZE];
// Set in the listing pass when a member would be written outside the target
// folder; such an archive is not extracted at all.
static int UnsafeMember;

void SetUnzipDllFolder(const char* folder)
{
    CopyText(DllFolderOverride, sizeof DllFolderOverride, folder ? folder : "");
    WizSingleEntryUnzip = NULL;
}

static void LibraryMessage(const char* text, UINT type)
{
    SetupBox(NULL, text, LibraryCaption, type);
}

static void WrongVersionMessage()
{
    LibraryMessage("Die unzip32.dll liegt nicht in der richtigen Version vor.\r\n"
                   "Vielleicht haben Sie eine DLL dieses Namens\r\n"
                   "mit falscher Version in Ihrem Systemordner\n",
                   MB_OK);
}

// The library is taken only by its full path from setup's own folder or the
// system folder: the default search order would also take a planted copy from
// the working folder or PATH, and its code would run inside setup.
static int FindLibrary(char* path, size_t size)
{
    char folder[TEXT_BUFFER_SIZE];
    for (int i = 0; i < 2; ++i) {
        folder[0] = '\0';
        if (i == 0 && DllFolderOverride[0]) {
            CopyText(folder, sizeof folder, DllFolderOverride);
        } else if (i == 0) {
            DWORD n = GetModuleFileNameA(NULL, folder, sizeof folder);
            if (n == 0 || n >= sizeof folder)
                continue;
            StripFileName(folder);
        } else {
            UINT n = GetSystemDirectoryA(folder, sizeof folder);
            if (n == 0 || n >= sizeof folder)
                continue;
        }
        if (JoinPath(path, size, folder, LibraryName)
            && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && !IsDirectory(path))
            return 1;
    }
    return 0;
}

// 1 when the library's version block names version 5.5 by Info-ZIP, or when
// the block can't be read; 0 (after the message) otherwise.
static int CheckLibraryVersion(const char* path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) {
        WrongVersionMessage();
        return 0;
    }
    void* block = malloc(size);
    if (!block)
        return 1;
    int ok = 1;
    if (GetFileVersionInfoA(path, 0, size, block)) {
        char* version = NULL;
        char* company = NULL;
        UINT length = 0;
        if (!VerQueryValueA(block, "\\StringFileInfo\\040904E4\\FileVersion", (void**)&version, &length)
            || !version
            || !VerQueryValueA(block, "\\StringFileInfo\\040904E4\\CompanyName", (void**)&company, &length)
            || !company || lstrcmpiA(version, "5.5") != 0 || lstrcmpiA(company, "Info-ZIP") != 0) {
            WrongVersionMessage();
            ok = 0;
        }
    }
    free(block);
    return ok;
}

WizSingleEntryUnzipProc LoadUnzipDll()
{
    char path[TEXT_BUFFER_SIZE];
    if (!FindLibrary(path, sizeof path)) {
        LibraryMessage("Das System kann die unzip32.dll nicht finden", MB_ICONWARNING);
        return NULL;
    }
    if (!CheckLibraryVersion(path))
        return NULL;
    // The full path, and the library's own folder for anything it loads.
    HMODULE module = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        LibraryMessage("Das Laden der unzip32.dll schlug fehl.", MB_OK);
        return NULL;
    }
    return (WizSingleEntryUnzipProc)(void*)GetProcAddress(module, "Wiz_SingleEntryUnzip");
}

int UnzipArchive(const char* archive, const char* targetFolder, CopyCallbackProc callback)
{
    if (!WizSingleEntryUnzip) {
        WizSingleEntryUnzip = LoadUnzipDll();
        if (!WizSingleEntryUnzip)
            return CopyWriteFault;
    }
    char zipName[TEXT_BUFFER_SIZE];
    if (!CopyText(zipName, sizeof zipName, archive) || !CopyText(ExtractFolder, sizeof ExtractFolder, targetFolder))
        return CopyWriteFault;
    ExtractCallback = callback;

    ZeroMemory(&Options, sizeof Options);
    Options.nvflag = 1;
    Options.ndflag = 1;
    Options.noflag = 1;
    Options.lpszZipFN = zipName;
    Options.lpszExtractDir = ExtractFolder;
    TotalBytes = ExtractedBytes = InProgressBytes = 0;
    UnsafeMember = 0;
    WizSingleEntryUnzip(0, NULL, 0, NULL, &Options, &Callbacks);
    if (UnsafeMember)
        return CopyWriteFault;

    ZeroMemory(&Options, sizeof Options);
    Options.ndflag = 1;
    Options.noflag = 1;
    Options.lpszZipFN = zipName;
    Options.lpszExtractDir = ExtractFolder;
    return WizSingleEntryUnzip(0, NULL, 0, NULL, &Options, &Callbacks) ? CopyWriteFault : CopyNoError;
}

int WINAPI UnzipPrint(LPSTR, unsigned long size)
{
    return (int)size;
}

int WINAPI UnzipPassword(LPSTR, int, LPCSTR, LPCSTR)
{
    return 1;
}

// 1 when a name part (n characters) names a device in any folder: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM1 to COM9 or LPT1 to LPT9, in any case, with
// or without an extension, also with blanks between name and extension
// (Windows drops them).  Wine resolves each of them to its device wherever it
// stands, so a member "sub\conout$.txt" would be written to the console.
static int IsDeviceName(const char* part, size_t n)
{
    static const char* const Devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    size_t stem = 0;
    while (stem < n && part[stem] != '.')
        ++stem;
    while (stem > 0 && part[stem - 1] == ' ')
        --stem;
    char base[8];
    if (stem < 3 || stem >= sizeof base)
        return 0;
    for (size_t i = 0; i < stem; ++i)
        base[i] = (char)((part[i] >= 'a' && part[i] <= 'z') ? part[i] - 'a' + 'A' : part[i]);
    base[stem] = 0;
    for (const char* device : Devices)
        if (!strcmp(base, device))
            return 1;
    return stem == 4 && (!strncmp(base, "COM", 3) || !strncmp(base, "LPT", 3)) && base[3] >= '1' && base[3] <= '9';
}

// A member name that stays inside the target folder and names files there:
// relative, without a drive, without a ".." step and without a device name.
static int IsSafeMemberName(const char* name)
{
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\' || strchr(name, ':'))
        return 0;
    const char* part = name;
    for (;;) {
        size_t n = strcspn(part, "/\\");
        if (n == 2 && part[0] == '.' && part[1] == '.')
            return 0;
        if (IsDeviceName(part, n))
            return 0;
        if (!part[n])
            return 1;
        part += n + 1;
    }
}

void WINAPI UnzipMessage(unsigned long ucsize, unsigned long, unsigned, unsigned, unsigned, unsigned,
                         unsigned, unsigned, char, LPSTR name, LPSTR, unsigned long, char)
{
    char path[TEXT_BUFFER_SIZE];
    if (!IsSafeMemberName(name) || !JoinPath(path, sizeof path, ExtractFolder, name)) {
        UnsafeMember = 1;
        return;
    }
    for (char* p = path; *p; ++p)
        if (*p == '/')
            *p = '\\';
    char* last = strrchr(path, '\\');
    if (last) {
        *last = '\0';
        if (lstrcmpiA(path, LastMemberFolder) != 0) {
            CopyText(LastMemberFolder, sizeof LastMemberFolder, path);
            if (!IsDirectory(path))
                CreateDirectoryLogged(path);
        }
    }
    TotalBytes += ucsize;
}

// Reports the extraction's progress; 1 when it is to stop (cancel or quit).
static int ReportProgress()
{
    if (AbortFlag) {
        AbortFlag = 1;
        return 1;
    }
    int percent = MulDiv((int)((ExtractedBytes + InProgressBytes) / 256), 100, (int)(TotalBytes / 256 + 1));
    if (ExtractCallback && ExtractCallback(CopyCbProgress, percent, NULL) == 0) {
        AbortFlag = 1;
        return 1;
    }
    return 0;
}

// 1 when a module's version block asks for self-registration
// ("OLESelfRegister" in its first language block).
static int WantsSelfRegistration(const char* path)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return 0;
    void* block = malloc(size);
    if (!block)
        return 0;
    int result = 0;
    VS_FIXEDFILEINFO* fixed = NULL;
    DWORD* translation = NULL;
    UINT length = 0;
    if (GetFileVersionInfoA(path, 0, size, block)
        && VerQueryValueA(block, "\\", (void**)&fixed, &length) && fixed && length >= sizeof *fixed
        && fixed->dwFileType == VFT_DLL
        && VerQueryValueA(block, "\\VarFileInfo\\Translation", (void**)&translation, &length)
        && translation && length >= 4) {
        char query[64];
        char* value = NULL;
        FormatText(query, sizeof query, "\\StringFileInfo\\%04x%04x\\OLESelfRegister",
                   (unsigned)LOWORD(*translation), (unsigned)HIWORD(*translation));
        result = VerQueryValueA(block, query, (void**)&value, &length) && value;
    }
    free(block);
    return result;
}

int WINAPI UnzipService(LPCSTR name, unsigned long size)
{
    if (name) {
        InProgressBytes = 0;
        ExtractedBytes += size;
    } else {
        InProgressBytes += size;
    }
    if (ReportProgress())
        return 1;
    if (!name)
        return 0;
    if (WantsSelfRegistration(name)) {
        SelfRegisterDll(name);
        DWORD flags = CurrentFileFlags;
        CurrentFileFlags |= FileDllSelfRegister;
        WriteLogEntry(LogFileInstalled, name);
        CurrentFileFlags = flags;
    } else {
        WriteLogEntry(LogFileInstalled, name);
    }
    return 0;
}

int AskOverwriteExisting(const char* path)
{
    char text[512];
    FormatText(text, sizeof text, "Die Datei \"%s\" existiert bereits. Soll sie \xfc" "berschrieben werden?", path);
    return SetupBox(MainWindow, text, "setupkve", MB_ICONQUESTION | MB_YESNO) == IDYES ? IDYES : IDNO;
}

int WINAPI UnzipReplace(LPSTR name)
{
    if (ReportProgress())
        return 1;
    // A path that does not fit is neither asked about nor logged under a cut
    // name: the existing file is kept.
    char path[TEXT_BUFFER_SIZE];
    if (!CopyText(path, sizeof path, ExtractFolder) || !AppendText(path, sizeof path, name ? name : ""))
        return UnzipKeepFile;
    char format[256];
    SetProgressStatus(4004, LoadText(454, format), path);
    if (AskOverwriteExisting(path) == IDNO) {
        WriteLogEntry(LogFileKept, path);
        return UnzipKeepFile;
    }
    WriteLogEntry(LogFileInstalled, path);
    return UnzipOverwrite;
}
