// The copy engine of setup: installs every file that the script's copy lists
// name, one disk id at a time, with the date and version decisions, LZ
// expansion, replacement of files in use, the insert-disk and copy-error
// dialogs, and the progress bar.  Every installed or kept file and every
// folder it creates goes into the removal log.
#pragma once

#include <stddef.h>
#include <windows.h>

// The per-file flags of a copy entry (field 4 of a file line).
enum FileFlags
{
    FileShared = 1,            // "$(SHARED)": counted in SharedDlls
    FileDllSelfRegister = 2,   // "$(DLLSELFREGISTER)": registered after a clean install
    FileOverwriteNever = 4,    // "$(OVERWRITENEVER)"
    FileOverwriteAlways = 8,   // "$(OVERWRITEALWAYS)": no date check, forced install
    FileOverwriteAsk = 16,     // "$(OVERWRITEASK)": ask even before replacing an older file
    FileSysDll = 32,           // "$(SYSDLL)": VerFindFileA chooses the folder; not logged
    FileAnyVersion = 64,       // "$(ANYVERSION)": in use is no error
    FileVer = 128,             // "$(VER)": decide by version, not by date
};

// The result of installing one entry: DOS error numbers; string 20000 + code
// is the message shown for it.
enum CopyErrorCode
{
    CopyNoError = 0,
    CopyFailed = 1,          // folder not created, setup ended in a question, quit after a file
    CopyFileNotFound = 2,
    CopyPathNotFound = 3,
    CopyAccessDenied = 5,
    CopyOutOfMemory = 8,
    CopyQuitAtStart = 18,    // the quit message came at the start of a file line
    CopyWriteFault = 29,     // write fault, no space, target not created, ZIP failure
    CopyReadFault = 30,
    CopyInUse = 32,          // sharing violation, file in use or protected
};

// The disk passes run in this order; '0' names the target folder.
extern const char DiskIds[];

// Callback types of the copy engine (CopyCallback).
enum
{
    CopyCbError = 1,         // number: the code, text: the file; answer 0 end, 1 ignore, 2 retry
    CopyCbProgress = 2,      // number 0 with a line: start of a file line; else percent of it
    CopyCbInsertDisk = 3,    // number: disk id, text: folder buffer (261); 2 OK, 1 cancel, 0 end
    CopyCbErrorBoxesOff = 5,
    CopyCbErrorBoxesOn = 6,
};
typedef int (*CopyCallbackProc)(int type, int number, char* text);

// Files above this size are copied block by block (CopyPlainFile).
const LONGLONG BlockCopyThreshold = 16777216;

// ---- Copy lists and entries ---------------------------------------------------

// Installs the lines of a copy-list section that belong to disk id `diskId`.
// 1 when every line was handled (also for a missing section or a set
// AbortFlag), 0 when an entry failed.
int InstallCopyList(const char* section, char diskId);

// One copy-list line: entry ("?section", "#section" or a source
// pattern; a "?" answered Yes becomes "#" in `entry`) and target folder.
// Mode is always 0.
int InstallCopyEntry(char* entry, const char* targetFolder, CopyCallbackProc callback, int mode, char diskId);

// One source pattern (wildcards allowed) into a folder.
int InstallFileSpec(const char* pattern, const char* targetFolder, CopyCallbackProc callback);

// One source file into a folder: dates, versions, LZ, in-use replacement.
int InstallSingleFile(const char* source, const char* targetFolder, CopyCallbackProc callback);

// Block copy of a large file into a folder, with progress: into a temporary
// file beside the target, which takes the target's place only when complete.
int CopyPlainFile(const char* source, const char* targetFolder, CopyCallbackProc callback);

// The date decision for an existing target: 6 install, 7 keep, 2 cancel.
int AskOverwriteByDate(const char* target, const FILETIME* sourceTime);

// Adds the progress weight of a copy-list section to the total and returns
// it; NULL resets the total to 0.
int CountCopyWeight(const char* section);

// The engine's only way to reach the user.
int CopyCallback(int type, int number, char* text);

// The copy-error dialog for `code` and `file`: 0 end, 1 ignore, 2 retry.
int ShowCopyError(int code, const char* file);

// The insert-disk dialog: 2 OK (path holds the edited folder, 261
// characters), 1 cancel.
int AskForDisk(char diskId, char* path);

// Shows the disk's screen line when the disk changes.
void SwitchDisk(char diskId);

// The FileFlags named in a text ("$(SHARED)" ... "$(VER)", case-sensitive,
// written together or apart).
DWORD ParseFileFlags(const char* text);

// ---- Texts ----------------------------------------------------------------------

// The copy-error message: string 20000 + code (or "DOS Fehler #%d"), the
// Windows error text for `lastError` where it helps, the file name, wrapped
// after every 51st character of a line.
void FormatCopyErrorText(int code, const char* file, DWORD lastError, char* out, size_t size);


// ---- File versions ----------------------------------------------------------------

// The fixed version block of a file; 1 when it has one.
int GetFixedFileInfo(const char* path, VS_FIXEDFILEINFO* out);
// 1 when the first file's version is higher, -1 when lower, 0 when equal or
// either file has no version.
int CompareFileVersions(const char* first, const char* second);

// ---- Tests --------------------------------------------------------------------------

// Shows the language driver's dialog 19 (copy error; param: the text) or 16
// (insert disk; param: an InsertDiskRequest*) and returns its result.  Tests
// set a hook that reads the request and answers.
typedef INT_PTR (*CopyDialogHook)(int templateId, LPARAM param);
CopyDialogHook SetCopyDialogHook(CopyDialogHook hook);

// Forgets the current disk id and the progress weights (a new installation).
void ResetCopyEngine();
