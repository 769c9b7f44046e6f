/*
 * Expands folder macros and disk-id prefixes in script values into real paths. ExpandMacros walks
 * the source once: at each position it tests the macro table, then a disk-id prefix, and otherwise
 * copies the character. MacroFolder gets each folder from the Windows API, the version key or
 * TargetFolder, which is also the fallback for the common-files folders. Every append's result is
 * ANDed into one flag, so the caller learns whether anything was cut.
 */
#include "macros.h"

#include "conditions.h"
#include "paths.h"
#include "platform.h"
#include "setup_state.h"
#include "text.h"

#include <string.h>

// The version key is read for ProgramFilesDir and both read and written for CommonFilesDir.
static const char VERSION_KEY[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
static const char DEFAULT_PROGRAM_FILES[] = "C:\\Program Files";

// The common files folder, written back to the registry when it was missing;
// the target folder when it can be neither written nor created.
static void GetCommonFilesFolder(char* out, size_t size)
{
    HKEY key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, VERSION_KEY, &key) != ERROR_SUCCESS) {
        CopyText(out, size, TargetFolder);
        return;
    }
    char folder[MAX_PATH];
    DWORD type = 0;
    // One byte short of the buffer, so the terminator written below fits even when the stored
    // string lacks one; a 20-byte value gives length 20 and folder[20] = 0.
    DWORD length = sizeof folder - 1;
    if (RegQueryValueExA(key, "CommonFilesDir", NULL, &type, (BYTE*)folder, &length) == ERROR_SUCCESS
        && type == REG_SZ) {
        folder[length] = 0;
    } else {
        // A missing or non-string value is built under the program files folder and written back,
        // so later lookups find it in the registry.
        char programFiles[MAX_PATH];
        ReadRegistryString(HKEY_LOCAL_MACHINE, VERSION_KEY, "ProgramFilesDir", programFiles,
                           sizeof programFiles, DEFAULT_PROGRAM_FILES);
        FormatText(folder, sizeof folder, "%s\\Gemeinsame Dateien", programFiles);
        RegSetValueExA(key, "CommonFilesDir", 0, REG_SZ, (const BYTE*)folder, (DWORD)strlen(folder) + 1);
    }
    RegCloseKey(key);
    // A folder that can't be written is created; only when that call returns nonzero does the
    // target folder replace it.
    if (!IsDirectoryWritable(folder) && CreateDirectoryLogged(folder) != 0)
        CopyText(out, size, TargetFolder);
    else
        CopyText(out, size, folder);
}

static void GetCommonFiles64(char* out, size_t size)
{
    char folder[MAX_PATH];
    // Only on 64-bit Windows, and only when the folder is found and writable; otherwise the target
    // folder.
    if (IsWindows64() && GetCommonFiles64Folder(folder, sizeof folder) && IsDirectoryWritable(folder))
        CopyText(out, size, folder);
    else
        CopyText(out, size, TargetFolder);
}

// Writes the folder a macro stands for; 1 when it fit into out.
static int MacroFolder(int macro, char* out, size_t size)
{
    char folder[MAX_PATH];
    folder[0] = 0;
    switch (macro) {
    case 0:  // $(WinPath), $(Windows)
        GetWindowsFolder(folder, 260);
        break;
    case 1:  // $(SYSTEM32)
    case 3:  // $(SYSTEM)
        // GetSystemDirectoryA returns the needed size when the buffer is too small, so 260 or more
        // means nothing usable was written and the macro expands to nothing.
        if (GetSystemDirectoryA(folder, 260) >= 260)
            folder[0] = 0;
        break;
    case 2:  // $(SYSTEM16)
        if (IsPlatform(VER_PLATFORM_WIN32_NT)) {
            // 252 leaves room for the 7 characters of the suffix and its NUL within 260.
            if (GetWindowsFolder(folder, 252))
                AppendText(folder, sizeof folder, "\\SYSTEM");
        } else if (GetSystemDirectoryA(folder, 260) >= 260) {
            folder[0] = 0;
        }
        break;
    case 4:  // $(APPPATH)
        CopyText(folder, sizeof folder, TargetFolder);
        break;
    case 5:  // $(programfiles)
        ReadRegistryString(HKEY_LOCAL_MACHINE, VERSION_KEY, "ProgramFilesDir", folder, sizeof folder,
                           DEFAULT_PROGRAM_FILES);
        break;
    case 6:  // $(commonfiles)
        GetCommonFilesFolder(folder, sizeof folder);
        break;
    case 7:  // $(commonfiles64)
        GetCommonFiles64(folder, sizeof folder);
        break;
    }
    return AppendText(out, size, folder);
}

int ExpandMacros(const char* source, char* destination, size_t destinationSize)
{
    // Tested in this order at each position of the source.
    static const struct {
        const char* name;
        int macro;
    } MACROS[] = {
        {"$(WinPath)", 0},  {"$(Windows)", 0},       {"$(SYSTEM32)", 1},   {"$(SYSTEM16)", 2},
        {"$(SYSTEM)", 3},   {"$(APPPATH)", 4},       {"$(programfiles)", 5},
        {"$(commonfiles)", 6}, {"$(commonfiles64)", 7},
    };
    if (!destination || destinationSize == 0)
        return 0;
    // Expanding a value in place works on a copy of it.
    char copy[TEXT_BUFFER_SIZE * 4];
    // Needed because destination is emptied below, which would wipe a shared source before it is
    // read.
    if (source == destination) {
        CopyText(copy, sizeof copy, source);
        source = copy;
    }
    destination[0] = 0;
    int fits = 1;
    const char* p = source ? source : "";
    while (*p) {
        int matched = 0;
        for (const auto& m : MACROS) {
            if (StartsWithNoCase(p, m.name)) {
                fits &= MacroFolder(m.macro, destination, destinationSize);
                p += strlen(m.name);
                matched = 1;
                break;
            }
        }
        if (matched)
            continue;
        char disk[MAX_PATH];
        // Any character followed by ':' counts as a disk id only if GetDiskPath knows it;
        // otherwise both are copied as plain text.
        if (p[1] == ':' && GetDiskPath(p[0], disk, sizeof disk)) {
            // The rest of the value is a path relative to the disk's folder.
            fits &= AppendText(destination, destinationSize, disk);
            if (p[2])
                fits &= AppendPath(destination, destinationSize, p + 2);
            // The rest was taken as a path, so macros after a disk id are not expanded.
            break;
        }
        fits &= AppendChar(destination, destinationSize, *p);
        ++p;
    }
    return fits;
}

int ExpandMacrosTo(char* destination, size_t destinationSize, const char* source)
{
    return ExpandMacros(source, destination, destinationSize);
}
