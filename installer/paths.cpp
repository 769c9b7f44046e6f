#include "paths.h"

#include "inf_script.h"
#include "line_field.h"
#include "log_kinds.h"
#include "platform.h"
#include "removal_log.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "text.h"
#include "texts.h"

#include <string.h>

const char* GetFileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; p && *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

void StripFileName(char* path)
{
    char* name = (char*)GetFileNamePart(path);
    if (name == path)
        return;
    if (name - path >= 2 && name[-2] == ':' && name[-1] == '\\')
        *name = 0;  // a file directly in a drive's root leaves the root
    else
        name[-1] = 0;
}

// Removes the folder's last component; a cut right after "X:" keeps the root.
static void RemoveLastComponent(char* folder)
{
    // A folder written with a closing backslash ("D:\CD\") loses its last
    // component, not just that backslash.
    size_t n = strlen(folder);
    if (n > 1 && folder[n - 1] == '\\' && folder[n - 2] != ':')
        folder[n - 1] = 0;
    char* slash = strrchr(folder, '\\');
    if (!slash)
        return;
    if (slash > folder && slash[-1] == ':')
        slash[1] = 0;
    else
        *slash = 0;
}

int AppendPath(char* folder, size_t size, const char* rel)
{
    if (!rel)
        return 1;
    if (rel[0] && rel[1] == ':')
        rel += 2;
    if (strcmp(rel, ".") == 0)
        return 1;
    while (rel[0] == '.') {
        if (rel[1] == '\\' || rel[1] == '/') {
            rel += 2;
        } else if (rel[1] == '.' && (rel[2] == 0 || rel[2] == '\\')) {
            if (!strchr(folder, '\\') || strchr(folder, '/'))
                break;  // no component to remove: appended as written
            RemoveLastComponent(folder);
            rel += rel[2] ? 3 : 2;
        } else {
            break;
        }
    }
    if (!*rel)
        return 1;
    size_t n = strlen(folder);
    if (n == 0 || (folder[n - 1] != '\\' && folder[n - 1] != '/' && folder[n - 1] != ':'))
        if (!AppendChar(folder, size, '\\'))
            return 0;
    return AppendText(folder, size, rel);
}

const char* GetExtensionPart(const char* path)
{
    const char* dot = path ? strchr(path, '.') : NULL;
    return dot ? dot + 1 : NULL;
}

static const char* SkipDotSlashes(const char* text)
{
    while (text[0] == '.' && (text[1] == '\\' || text[1] == '/'))
        text += 2;
    return text;
}

int LineContains(const char* line, const char* text)
{
    text = SkipDotSlashes(text ? text : "");
    for (const char* p = line; p; ++p) {
        if (StartsWithNoCase(p, text)) {
            // The match must lie within the line.
            size_t n = strlen(text);
            size_t i = 0;
            while (i < n && p[i] != '\r' && p[i] != '\n' && p[i] != 0x1A)
                ++i;
            if (i == n)
                return 1;
        }
        if (*p == 0 || *p == '\r' || *p == '\n' || *p == 0x1A)
            break;
    }
    return 0;
}

int CopyFileTime(const char* from, const char* to)
{
    HANDLE source = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (source == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME written;
    int ok = GetFileTime(source, NULL, NULL, &written);
    CloseHandle(source);
    if (!ok)
        return 0;
    HANDLE target = CreateFileA(to, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (target == INVALID_HANDLE_VALUE)
        return 0;
    ok = SetFileTime(target, NULL, NULL, &written);
    CloseHandle(target);
    return ok ? 1 : 0;
}

int CreateDirectoryPath(const char* path, DirectoryNotify notify)
{
    char part[MAX_PATH];
    if (!path || !CopyText(part, sizeof part, path)) {
        // Callers tell a folder that exists from one that cannot be made by
        // the last error: a path too long to make is the latter.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 1;
    }
    // Each pass creates the topmost missing folder, so folders are created
    // (and reported) parents first; a pass that creates nothing ends the work.
    DWORD wholeError = ERROR_PATH_NOT_FOUND;
    for (int attempt = 0; attempt < 51; ++attempt) {
        if (CreateDirectoryA(path, NULL)) {
            if (notify)
                notify(path);
            return attempt < 50 ? 0 : 1;
        }
        wholeError = GetLastError();
        CopyText(part, sizeof part, path);
        int created = 0;
        while (strlen(part) > 3 && !created) {
            char* slash = strrchr(part, '\\');
            if (!slash)
                break;
            *slash = 0;
            if (strlen(part) > 2 && CreateDirectoryA(part, NULL)) {
                if (notify)
                    notify(part);
                created = 1;
            }
        }
        if (!created)
            break;
    }
    // The error that callers test is the one of the whole path, not of the
    // parents tried on the way (which mostly exist).
    SetLastError(IsDirectory(path) ? ERROR_ALREADY_EXISTS : wholeError);
    return 1;
}

int LogCreatedDirectory(const char* folder)
{
    WriteLogEntry(LogDirectory, folder);
    return 1;
}

int CreateDirectoryLogged(const char* path)
{
    return CreateDirectoryPath(path, LogCreatedDirectory);
}

int GetDiskPath(char id, char* out, size_t size)
{
    if (id == '0')
        return CopyText(out, size, TargetFolder), 1;
    char key[2] = {id, 0};
    char section[256];
    LoadText(IDS_DISKS_SECTION, section);
    InfLine line = InfFindSection(NULL, section);
    char value[TEXT_BUFFER_SIZE * 2];
    if (!line || !InfFindKey(line, key, value, sizeof value))
        return 0;
    // Field 1 of the disk's line: its folder.  It is read from the line
    // itself, where a folder in double quotes keeps a "," it holds (the key's
    // value has lost those quotes when the folder stands alone); a value read
    // through "$INI(" is split as read.
    char folder[TEXT_BUFFER_SIZE];
    InfLine keyLine = line;
    char lineKey[TEXT_BUFFER_SIZE];
    while (keyLine && !(GetLineField(keyLine, 0, lineKey, sizeof lineKey) && EqualNoCase(lineKey, key)))
        keyLine = InfNextLine(keyLine);
    const char* assigned = keyLine ? strchr(keyLine, '=') : NULL;
    const char* source = assigned && !StartsWithNoCase(assigned + 1, "$INI(") ? keyLine : value;
    if (!GetLineField(source, 1, folder, sizeof folder))
        folder[0] = 0;
    if (folder[0] && folder[0] != '.')
        return CopyText(out, size, folder), 1;
    CopyText(out, size, SourceFolder);
    if (!LineContains(SourceFolder, folder))
        AppendPath(out, size, folder);
    return 1;
}

char* FormatLastError(char* out, size_t size)
{
    if (!out || size == 0)
        return out;
    out[0] = 0;
    DWORD error = GetLastError();
    char* text = NULL;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             NULL, error, 0, (LPSTR)&text, 0, NULL);
    if (text && n >= 2 && n + 13 < size) {
        text[n - 2] = 0;  // the line end
        FormatText(out, size, "%s (0x%lx)", text, (unsigned long)error);
    }
    if (text)
        LocalFree(text);
    return out;
}
