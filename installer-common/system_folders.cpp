#include "system_folders.h"

#include <windows.h>

#include <string.h>

#include "platform.h"  // GetWindowsFolder
#include "text.h"

namespace {

// Drops trailing backslashes (a drive root keeps none: "C:").
void StripTrailingBackslashes(char* path) {
    size_t n = strlen(path);
    while (n > 0 && path[n - 1] == '\\') path[--n] = '\0';
}

bool SameFolder(const char* a, const char* folder, UINT folderLength) {
    if (folderLength == 0 || folderLength >= MAX_PATH) return false;
    char b[MAX_PATH];
    CopyText(b, sizeof b, folder);
    StripTrailingBackslashes(b);
    return EqualNoCase(a, b) != 0;
}

// The canonical form of a full path without trailing backslashes, so that
// "C:\x\.." counts as the root it names; 0 when it has none.
int CanonicalFolder(const char* path, char* full, DWORD size) {
    if (!IsFullPath(path)) return 0;
    DWORD n = GetFullPathNameA(path, size, full, NULL);
    if (n == 0 || n >= size) return 0;
    StripTrailingBackslashes(full);
    return 1;
}

}  // namespace

int IsFullPath(const char* path) {
    if (!path) return 0;
    char c = path[0];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter && path[1] == ':' && path[2] == '\\') return 1;
    return path[0] == '\\' && path[1] == '\\' && path[2] != '\0';
}

int IsProtectedFolder(const char* path) {
    char full[MAX_PATH];
    if (!CanonicalFolder(path, full, sizeof full)) return 1;
    size_t length = strlen(full);
    if (length <= 2) return 1;  // "C:" or less: a drive root
    if (full[0] == '\\' && full[1] == '\\') {
        // "\\server\share" is the root of a share.
        const char* share = strchr(full + 2, '\\');
        if (!share || !strchr(share + 1, '\\')) return 1;
    }
    char folder[MAX_PATH];
    if (SameFolder(full, folder, GetWindowsFolder(folder, sizeof folder))) return 1;
    if (SameFolder(full, folder, GetSystemDirectoryA(folder, sizeof folder))) return 1;
    if (SameFolder(full, folder, GetSystemWow64DirectoryA(folder, sizeof folder))) return 1;
    return 0;
}

int IsProgramFilesRoot(const char* path) {
    char full[MAX_PATH];
    if (!CanonicalFolder(path, full, sizeof full)) return 0;
    const char* const kValues[] = {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir"};
    for (const char* name : kValues) {
        char folder[MAX_PATH] = "";
        DWORD size = sizeof folder - 1;
        if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", name, RRF_RT_REG_SZ,
                         NULL, folder, &size) != ERROR_SUCCESS) {
            if (strcmp(name, "ProgramFilesDir") != 0) continue;
            CopyText(folder, sizeof folder, "C:\\Program Files");  // the default setup itself assumes
        }
        if (SameFolder(full, folder, (UINT)strlen(folder))) return 1;
    }
    return 0;
}
