#include "file_replace.h"

#include "common_state.h"
#include "platform.h"
#include "text.h"

#include <string.h>

int IsTempFilePath(const char* path)
{
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp || !path)
        return 0;
    if (StartsWithNoCase(path, temp))
        return 1;
    const char* name = strrchr(path, '\\');
    if (!name)
        return 0;
    const char* dot = strrchr(name, '.');
    return dot && EqualNoCase(dot, ".tmp") ? 1 : 0;
}

HGLOBAL ReadFileToGlobal(const char* path, LONG offset)
{
    HFILE file = _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
    if (file == HFILE_ERROR)
        return NULL;
    LONG length = _llseek(file, 0, FILE_END);
    LONG count = (length > offset && offset >= 0) ? length - offset : 0;
    HGLOBAL block = NULL;
    if (length >= 0)
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)count + 1);
    if (block) {
        char* bytes = (char*)GlobalLock(block);
        int ok = bytes && _llseek(file, offset, FILE_BEGIN) != HFILE_ERROR
                 && (count == 0 || _lread(file, bytes, (UINT)count) == (UINT)count);
        if (bytes)
            GlobalUnlock(block);
        if (!ok) {
            GlobalFree(block);
            block = NULL;
        }
    }
    _lclose(file);
    return block;
}

// The text of the new WININIT.INI, built whole in memory before the file is
// rewritten, so a failure half-way never leaves a shortened file behind.
struct TextBuilder {
    char* text;
    size_t used;
    size_t size;
};

static int AddBytes(TextBuilder* b, const char* bytes, size_t count)
{
    if (b->used + count + 1 > b->size) {
        size_t size = (b->used + count + 1) * 2;
        char* text = (char*)HeapReAlloc(GetProcessHeap(), 0, b->text, size);
        if (!text)
            return 0;
        b->text = text;
        b->size = size;
    }
    memcpy(b->text + b->used, bytes, count);
    b->used += count;
    return 1;
}

static int AddString(TextBuilder* b, const char* s)
{
    return AddBytes(b, s, strlen(s));
}

int AddWininitRename(const char* source, const char* destination)
{
    char windows[MAX_PATH];
    char iniPath[MAX_PATH + 16];
    if (!GetWindowsFolder(windows, sizeof windows)
        || !FormatText(iniPath, sizeof iniPath, "%s\\WININIT.INI", windows))
        return 0;

    char shortSource[MAX_PATH];
    DWORD n = GetShortPathNameA(source, shortSource, sizeof shortSource);
    if (n == 0 || n >= sizeof shortSource)
        CopyText(shortSource, sizeof shortSource, source);

    // A file that exists but cannot be read is left alone: rewriting it would
    // lose the lines that other programs put there.
    HGLOBAL oldBlock = NULL;
    const char* old = "";
    if (GetFileAttributesA(iniPath) != INVALID_FILE_ATTRIBUTES) {
        oldBlock = ReadFileToGlobal(iniPath, 0);
        if (!oldBlock)
            return 0;
        old = (const char*)GlobalLock(oldBlock);
        if (!old) {
            GlobalFree(oldBlock);
            return 0;
        }
    }

    TextBuilder b = {(char*)HeapAlloc(GetProcessHeap(), 0, 1024), 0, 1024};
    int ok = b.text != NULL;

    // Lines up to and with the first "[rename]" line: CRs dropped, empty lines
    // left out, each written with CR LF.
    const char* p = old;
    int headerMet = 0;
    while (ok && *p && !headerMet) {
        const char* end = strchr(p, '\n');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        char* line = (char*)HeapAlloc(GetProcessHeap(), 0, length + 1);
        if (!line) {
            ok = 0;
            break;
        }
        size_t kept = 0;
        for (size_t i = 0; i < length; ++i)
            if (p[i] != '\r')
                line[kept++] = p[i];
        line[kept] = 0;
        if (kept > 0) {
            ok = AddBytes(&b, line, kept) && AddString(&b, "\r\n");
            headerMet = EqualNoCase(line, "[rename]");
        }
        HeapFree(GetProcessHeap(), 0, line);
        p = end ? end + 1 : p + length;
    }
    if (ok && !headerMet)
        ok = AddString(&b, "[rename]\r\n");
    if (ok)
        ok = AddString(&b, destination ? destination : "NUL") && AddString(&b, "=")
             && AddString(&b, shortSource) && AddString(&b, "\r\n");
    // Everything after the header line stays byte for byte.
    if (ok && headerMet)
        ok = AddString(&b, p);

    if (ok) {
        HFILE file = _lcreat(iniPath, 0);
        if (file == HFILE_ERROR) {
            ok = 0;
        } else {
            ok = _lwrite(file, b.text, (UINT)b.used) == (UINT)b.used;
            _lclose(file);
        }
    }
    if (b.text)
        HeapFree(GetProcessHeap(), 0, b.text);
    if (oldBlock) {
        GlobalUnlock(oldBlock);
        GlobalFree(oldBlock);
    }
    return ok;
}

// The folder part of a path (up to its last backslash); 0 when it has none.
static int GetFolderPart(const char* path, char* folder, size_t size)
{
    const char* slash = strrchr(path, '\\');
    if (!slash)
        return 0;
    return CopyTextN(folder, size, path, (size_t)(slash - path));
}

// Reserves a name in folder with prefix (GetTempFileNameA creates the empty
// file) and moves path onto it.  1 with the name in out; a reserved file whose
// move failed is deleted again.
static int MoveToReservedName(const char* path, const char* folder, const char* prefix, char* out)
{
    if (!GetTempFileNameA(folder, prefix, 0, out))
        return 0;
    if (MoveFileExA(path, out, MOVEFILE_REPLACE_EXISTING))
        return 1;
    DeleteFileA(out);
    return 0;
}

// Windows deletes no read-only file, neither at once nor at the restart: a
// copy queued for deletion with the attribute stays for good (and keeps its
// folder).  A file that is to go loses the attribute first.
static void ClearReadOnly(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return;
    attributes &= ~FILE_ATTRIBUTE_READONLY;
    SetFileAttributesA(path, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
}

static int ReplaceNow(const char* target, const char* replacement)
{
    char folder[MAX_PATH];
    char old[MAX_PATH];
    if (!GetFolderPart(target, folder, sizeof folder)
        || !MoveToReservedName(target, folder, "dll", old))
        return 0;
    if (MoveFileExA(replacement, target, 0)) {
        // The new file is in place.  The old copy goes now, or at the next
        // restart while a process still holds it (a running program).
        ClearReadOnly(old);
        if (!DeleteFileA(old))
            MoveFileExA(old, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        return 1;
    }
    MoveFileExA(old, target, 0);
    return 0;
}

static int ReplaceAtRestart(const char* target, const char* replacement)
{
    InterlockedExchange(&RestartNeeded, 1);
    ClearReadOnly(target);
    if (IsWindows9x()) {
        // Each new line goes directly under the header, so the deletion of the
        // target, added last, is carried out first.
        int ok = AddWininitRename(replacement, target);
        return AddWininitRename(target, NULL) && ok;
    }
    int ok = MoveFileExA(target, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    return MoveFileExA(replacement, target, MOVEFILE_DELAY_UNTIL_REBOOT) && ok;
}

// Frees the path's name at once by moving the file away: into the TEMP folder
// when it is on the same drive, else beside the file.  On success the name to
// delete at the restart is the reserved one.
static void MoveAwayForDeletion(const char* path, char* toDelete, size_t size)
{
    char temp[MAX_PATH];
    char moved[MAX_PATH];
    char tempDrive[4];
    char pathDrive[4];
    int done = 0;
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n > 0 && n < sizeof temp) {
        CopyTextN(tempDrive, sizeof tempDrive, temp, 3);
        CopyTextN(pathDrive, sizeof pathDrive, path, 3);
        if (EqualNoCase(tempDrive, pathDrive))
            done = MoveToReservedName(path, temp, "stp", moved);
    }
    char folder[MAX_PATH];
    if (!done && GetFolderPart(path, folder, sizeof folder))
        done = MoveToReservedName(path, folder, "stp", moved);
    if (done)
        CopyText(toDelete, size, moved);
}

static int DeleteNowOrAtRestart(const char* path)
{
    if (DeleteFileA(path))
        return 1;
    if (GetLastError() == ERROR_FILE_NOT_FOUND)
        return 1;
    // A read-only file is deleted once the attribute is off; one held by a
    // process is parked and queued without it.
    ClearReadOnly(path);
    if (DeleteFileA(path))
        return 1;
    InterlockedExchange(&RestartNeeded, 1);

    char toDelete[MAX_PATH];
    CopyText(toDelete, sizeof toDelete, path);
    if (!IsWindows9x()) {
        if (!IsTempFilePath(path))
            MoveAwayForDeletion(path, toDelete, sizeof toDelete);
        if (MoveFileExA(toDelete, NULL, MOVEFILE_DELAY_UNTIL_REBOOT))
            return 1;
    }
    // Windows 95/98/ME, or the NT family when scheduling failed: the line
    // names the path that was passed in.
    return AddWininitRename(path, NULL);
}

int ReplaceFileOrDefer(const char* target, const char* replacement)
{
    if (!target)
        return 0;
    if (!replacement)
        return DeleteNowOrAtRestart(target);
    if (!IsWindows9x() && ReplaceNow(target, replacement))
        return 1;
    return ReplaceAtRestart(target, replacement);
}

int DeleteFileOrDefer(const char* path)
{
    return ReplaceFileOrDefer(path, NULL);
}
