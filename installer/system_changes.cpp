// The system changes of setup after the copy phase (system_changes.h) and the
// restart at its end.
#include "system_changes.h"

#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>
#include <stdlib.h>
#include <string.h>

#include "access_rights.h"
#include "conditions.h"   // IsAdministrator, ReadRegistryString
#include "inf_script.h"
#include "line_field.h"
#include "macros.h"
#include "paths.h"        // CreateDirectoryPath
#include "platform.h"     // IsDirectory, IsWindows9x, GetWindowsFolder
#include "removal_log.h"
#include "setup_resources.h"
#include "stages.h"
#include "system_folders.h"  // IsProtectedFolder, IsProgramFilesRoot
#include "text.h"
#include "ui.h"

static const char ShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Fields of the REGISTRY and ASSOCIATIONS lines may be longer than a path.
enum { FIELD_SIZE = 1024 };

static HKEY MachineRoot = NULL;
static HKEY UserRoot = NULL;

void OverrideShellRootsForTest(HKEY machine, HKEY user)
{
    MachineRoot = machine;
    UserRoot = user;
}

static HKEY Machine() { return MachineRoot ? MachineRoot : HKEY_LOCAL_MACHINE; }
static HKEY User() { return UserRoot ? UserRoot : HKEY_CURRENT_USER; }

// ---- Registry values ------------------------------------------------------

// The root of a REGISTRY line by name, with the name it is logged under:
// "HKEY_ACCESS_USER" is the machine for an administrator, else the user; any
// name not known stands for HKEY_CLASSES_ROOT.
static HKEY ResolveRoot(const char* name, const char** logName)
{
    if (EqualNoCase(name, "HKEY_ACCESS_USER"))
        name = IsAdministrator() ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    if (EqualNoCase(name, "HKEY_LOCAL_MACHINE")) {
        *logName = "HKEY_LOCAL_MACHINE";
        return HKEY_LOCAL_MACHINE;
    }
    if (EqualNoCase(name, "HKEY_CURRENT_USER")) {
        *logName = "HKEY_CURRENT_USER";
        return HKEY_CURRENT_USER;
    }
    *logName = "HKEY_CLASSES_ROOT";
    return HKEY_CLASSES_ROOT;
}

// Logs a registry key (data NULL) or value (its data after "="): a name that
// holds a ",", "=" or double quote is written in double quotes, so that
// sweepout reads it back whole instead of a shorter name that would be
// another key or value.
static void LogRegistryName(int kind, const char* name, const char* data)
{
    char quoted[FIELD_SIZE * 2 + 2], entry[FIELD_SIZE * 4];
    if (!QuoteLineField(name, quoted, sizeof quoted))
        return;
    if (data)
        FormatText(entry, sizeof entry, "%s=%s", quoted, data);
    else
        CopyText(entry, sizeof entry, quoted);
    WriteLogEntry(kind, entry);
}

void WriteRegistrySection()
{
    for (InfLine line = InfFindSection(NULL, "REGISTRY"); line; line = InfNextLine(line)) {
        char keyPart[FIELD_SIZE] = "";
        GetLineField(line, 0, keyPart, sizeof keyPart);
        char* firstSlash = strchr(keyPart, '\\');
        if (!firstSlash)
            continue;
        *firstSlash = 0;
        char* keyPath = firstSlash + 1;
        char* lastSlash = strrchr(keyPath, '\\');
        if (!lastSlash)
            continue;
        *lastSlash = 0;
        const char* valueName = lastSlash + 1;
        const char* rootName;
        HKEY root = ResolveRoot(keyPart, &rootName);

        char data[FIELD_SIZE];
        GetLineField(line, 1, data, sizeof data);
        HKEY key;
        if (RegCreateKeyA(root, keyPath, &key) != ERROR_SUCCESS)
            continue;
        LONG written;
        if (StartsWithNoCase(data, "$DWORD(")) {
            DWORD number = 0;
            for (const char* p = data + 7; *p >= '0' && *p <= '9'; ++p)
                number = number * 10 + (DWORD)(*p - '0');
            written = RegSetValueExA(key, valueName, 0, REG_DWORD, (const BYTE*)&number, sizeof number);
        } else {
            char expanded[FIELD_SIZE];
            ExpandMacros(data, expanded, sizeof expanded);
            written = RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)expanded, (DWORD)strlen(expanded) + 1);
        }
        if (written == ERROR_SUCCESS) {
            char name[FIELD_SIZE * 2];
            FormatText(name, sizeof name, "%s\\%s\\%s", rootName, keyPath, valueName);
            LogRegistryName(LogRegistryValue, name, data);
        }
        RegCloseKey(key);
    }
}

// ---- File associations -----------------------------------------------------

// Sets the value of a key under HKEY_CLASSES_ROOT (valueName NULL: its
// default value) when it is missing or empty; 1 when it was written.
static int SetClassValueIfEmpty(const char* subkey, const char* valueName, const char* text)
{
    // Any text counts, whatever its type and length: icons and commands are
    // often REG_EXPAND_SZ, and another program's association is never changed.
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subkey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        char current[FIELD_SIZE];
        DWORD size = sizeof current - 1;
        LONG error = RegQueryValueExA(key, valueName, NULL, NULL, (BYTE*)current, &size);
        RegCloseKey(key);
        if (error == ERROR_MORE_DATA || (error == ERROR_SUCCESS && size > 0 && current[0]))
            return 0;
    }
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, subkey, &key) != ERROR_SUCCESS)
        return 0;
    LONG error = RegSetValueExA(key, valueName, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1);
    RegCloseKey(key);
    return error == ERROR_SUCCESS;
}

// The LogRegistryValue entry of a default value under HKEY_CLASSES_ROOT.
static void LogClassDefault(const char* subkey, const char* text)
{
    char name[FIELD_SIZE * 2];
    FormatText(name, sizeof name, "HKEY_CLASSES_ROOT\\%s\\", subkey);
    LogRegistryName(LogRegistryValue, name, text);
}

void RegisterAssociations()
{
    for (InfLine line = InfFindSection(NULL, "ASSOCIATIONS"); line; line = InfNextLine(line)) {
        char extension[TEXT_BUFFER_SIZE], description[FIELD_SIZE], verb[TEXT_BUFFER_SIZE];
        char command[FIELD_SIZE], icon[FIELD_SIZE], contentType[FIELD_SIZE];
        GetLineField(line, 1, extension, sizeof extension);
        GetLineField(line, 2, description, sizeof description);
        GetLineField(line, 3, verb, sizeof verb);
        GetLineField(line, 4, command, sizeof command);
        GetLineField(line, 5, icon, sizeof icon);
        GetLineField(line, 6, contentType, sizeof contentType);

        // The extension's key names the type; an existing type is kept.
        char extensionKey[TEXT_BUFFER_SIZE + 1];
        FormatText(extensionKey, sizeof extensionKey, ".%s", extension);
        char type[TEXT_BUFFER_SIZE];
        ReadRegistryString(HKEY_CLASSES_ROOT, extensionKey, "", type, sizeof type, "");
        if (!type[0]) {
            FormatText(type, sizeof type, "%sfile", extension);
            SetClassValueIfEmpty(extensionKey, NULL, type);
        }

        if (SetClassValueIfEmpty(type, NULL, description))
            LogClassDefault(type, description);

        char subkey[FIELD_SIZE];
        char expanded[FIELD_SIZE];
        FormatText(subkey, sizeof subkey, "%s\\DefaultIcon", type);
        ExpandMacros(icon, expanded, sizeof expanded);
        if (SetClassValueIfEmpty(subkey, NULL, expanded))
            LogClassDefault(subkey, expanded);

        if (contentType[0])
            SetClassValueIfEmpty(type, "Content Type", contentType);

        // A line without a verb names and pictures the type and gives it no
        // command: Windows then offers no action for a double click, rather
        // than one under a key "shell\\Command" with an empty verb.
        if (!verb[0])
            continue;

        ExpandMacros(command, expanded, sizeof expanded);
        if (StartsWithNoCase(verb, "open")) {
            FormatText(subkey, sizeof subkey, "%s\\shell\\open\\Command", type);
            if (SetClassValueIfEmpty(subkey, NULL, expanded))
                LogClassDefault(subkey, expanded);
        }
        FormatText(subkey, sizeof subkey, "%s\\shell\\%s\\Command", type, verb);
        if (SetClassValueIfEmpty(subkey, NULL, expanded)) {
            char name[FIELD_SIZE];
            FormatText(name, sizeof name, "HKEY_CLASSES_ROOT\\%s\\shell\\%s\\Command", type, verb);
            LogRegistryName(LogRegistryKey, name, NULL);
            FormatText(name, sizeof name, "HKEY_CLASSES_ROOT\\%s\\shell\\%s", type, verb);
            LogRegistryName(LogRegistryKey, name, NULL);
        }
    }
}

// ---- INI entries -------------------------------------------------------------

void WriteIniSection()
{
    for (InfLine line = InfFindSection(NULL, "INI"); line; line = InfNextLine(line)) {
        // Logged as written, before the write and whatever its outcome.
        WriteLogEntry(LogIniEntry, line);
        char field[FIELD_SIZE];
        char file[TEXT_BUFFER_SIZE], section[TEXT_BUFFER_SIZE], key[TEXT_BUFFER_SIZE], value[FIELD_SIZE];
        GetLineField(line, 1, field, sizeof field);
        // A file name that does not fit is not written to: cut, it would name
        // another file.
        if (!ExpandMacros(field, file, sizeof file - 4) || !AppendText(file, sizeof file, ".INI"))
            continue;
        GetLineField(line, 2, field, sizeof field);
        ExpandMacros(field, section, sizeof section);
        GetLineField(line, 3, field, sizeof field);
        ExpandMacros(field, key, sizeof key);
        GetLineField(line, 4, field, sizeof field);
        ExpandMacros(field, value, sizeof value);
        WritePrivateProfileStringA(section, key, value, file);
    }
}

// ---- Access for the users ------------------------------------------------------

int IsWorldAccessRefused(const char* path)
{
    return IsProtectedFolder(path) || IsProgramFilesRoot(path);
}

PACL BuildWorldAccessList(PACL current, int isFolder)
{
    PSID users = NewWellKnownSid(WinBuiltinUsersSid);
    AccessEntry entry = {users, ACCESS_MODIFY, isFolder ? (DWORD)(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0};
    PACL list = users ? NewAccessList(current, &entry, 1) : NULL;
    LocalFree(users);
    return list;
}

int SetWorldAccess(const char* path)
{
    if (IsWorldAccessRefused(path))
        return 0;
    PACL current = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (GetNamedSecurityInfoA((LPSTR)path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &current, NULL,
                              &descriptor) != ERROR_SUCCESS)
        return 0;
    // A list that inherits nothing from its folder stays so.
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // A missing list already grants everything: it is left alone.
    int result = 0;
    if (current) {
        PACL list = BuildWorldAccessList(current, IsDirectory(path));
        result = list && ApplyAccessList(path, list, (control & SE_DACL_PROTECTED) != 0);
        if (list)
            LocalFree(list);
    }
    LocalFree(descriptor);
    return result;
}

void MakeWorldWriteable()
{
    for (InfLine line = InfFindSection(NULL, "worldwriteable"); line; line = InfNextLine(line)) {
        char field[FIELD_SIZE], path[TEXT_BUFFER_SIZE];
        GetLineField(line, 1, field, sizeof field);
        // Never on a cut path, which would open another file to the users.
        if (ExpandMacros(field, path, sizeof path))
            SetWorldAccess(path);
    }
}

// ---- Shell folders -------------------------------------------------------------

void GetShellFolder(const char* name, char* out, size_t size)
{
    if (!IsAdministrator() || IsWindows9x()) {
        ReadRegistryString(User(), ShellFoldersKey, name, out, size, "");
        return;
    }
    char common[TEXT_BUFFER_SIZE];
    FormatText(common, sizeof common, "common %s", name);
    ReadRegistryString(Machine(), ShellFoldersKey, common, out, size, "");
}

void GetProgramsFolder(char* out, size_t size) { GetShellFolder("programs", out, size); }
void GetDesktopFolder(char* out, size_t size) { GetShellFolder("desktop", out, size); }
void GetStartupFolder(char* out, size_t size) { GetShellFolder("startup", out, size); }

int HasQuickLaunch()
{
    HKEY key;
    if (RegOpenKeyExA(Machine(), "SOFTWARE\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    char version[101] = "";
    DWORD type = 0, length = 100;
    LONG error = RegQueryValueExA(key, "Version", NULL, &type, (BYTE*)version, &length);
    RegCloseKey(key);
    return error == ERROR_SUCCESS && type == REG_SZ && version[0] > '3';
}

int GetAppDataFolder(char* out, size_t size)
{
    if (size)
        out[0] = 0;
    HKEY key;
    if (RegOpenKeyExA(User(), ShellFoldersKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return 0;
    char folder[TEXT_BUFFER_SIZE] = "";
    DWORD length = TEXT_BUFFER_SIZE - 1;
    if (RegQueryValueExA(key, "AppData", NULL, NULL, (BYTE*)folder, &length) == ERROR_SUCCESS) {
        folder[length < TEXT_BUFFER_SIZE ? length : TEXT_BUFFER_SIZE - 1] = 0;
        RegCloseKey(key);
        return CopyText(out, size, folder);
    }

    // No application data folder yet: beside the desktop folder, else in the
    // Windows folder.
    ReadRegistryString(User(), ShellFoldersKey, "Desktop", folder, sizeof folder, "");
    char* slash = strrchr(folder, '\\');
    if (slash && slash - folder > 3 && slash - folder <= 241)
        *slash = 0;
    else
        GetWindowsFolder(folder, sizeof folder);
    AppendText(folder, sizeof folder, "\\Anwendungsdaten");
    // A folder that could neither be created nor found is not recorded.
    if (!CreateDirectoryA(folder, NULL) && GetLastError() != ERROR_ALREADY_EXISTS) {
        RegCloseKey(key);
        return 0;
    }
    LONG error = RegSetValueExA(key, "AppData", 0, REG_SZ, (const BYTE*)folder, (DWORD)strlen(folder) + 1);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS)
        return 0;
    return CopyText(out, size, folder);
}

int GetQuickLaunchFolder(char* out, size_t size)
{
    if (!HasQuickLaunch() || !GetAppDataFolder(out, size) || strlen(out) > 217)
        return 0;
    if (!AppendText(out, size, "\\Microsoft\\Internet Explorer\\Quick Launch"))
        return 0;
    return IsDirectory(out) || CreateDirectoryPath(out, NULL) == 0;
}

// ---- Shortcuts -----------------------------------------------------------------

HRESULT CreateShellLink(const char* linkPath, const ShortcutInfo* info)
{
    CoInitialize(NULL);
    IShellLinkA* link = NULL;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link);
    if (FAILED(result)) {
        CoUninitialize();
        return result;
    }
    link->SetPath(info->target);
    if (info->flags & ShortcutArguments)
        link->SetArguments(info->arguments);
    if (info->flags & ShortcutDescription)
        link->SetDescription(info->description);
    if (info->flags & ShortcutIcon)
        link->SetIconLocation(info->iconFile, info->iconIndex);
    if (info->flags & ShortcutWorkingFolder)
        link->SetWorkingDirectory(info->workingFolder);
    if (info->flags & ShortcutShowCommand)
        link->SetShowCmd(info->showCommand);
    if (info->flags & ShortcutHotkey)
        link->SetHotkey(info->hotkey);
    IPersistFile* file = NULL;
    result = link->QueryInterface(IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(result)) {
        // A path beyond 260 characters is not saved under a cut name.
        WCHAR widePath[MAX_PATH + 1] = {0};
        if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, widePath, MAX_PATH + 1) == 0)
            result = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        else
            result = file->Save(widePath, TRUE);
        file->Release();
    }
    link->Release();
    CoUninitialize();
    return result;
}

// The shortcut of a line of a group section.
static void FillShortcutInfo(InfLine line, ShortcutInfo* info)
{
    char field[TEXT_BUFFER_SIZE];
    memset(info, 0, sizeof *info);
    GetLineField(line, 2, field, sizeof field);
    ExpandMacros(field, info->target, sizeof info->target);
    if (GetLineField(line, 3, field, sizeof field)) {
        ExpandMacros(field, info->iconFile, sizeof info->iconFile);
        info->iconIndex = InfGetIntField(line, 4, 0);
        info->flags |= ShortcutIcon;
    }
    if (GetLineField(line, 5, field, sizeof field) && field[0])
        ExpandMacros(field, info->workingFolder, sizeof info->workingFolder);
    else
        CopyText(info->workingFolder, sizeof info->workingFolder, TargetFolder);
    info->flags |= ShortcutWorkingFolder;
    if (GetLineField(line, 6, field, sizeof field)) {
        ExpandMacros(field, info->arguments, sizeof info->arguments);
        info->flags |= ShortcutArguments;
    }
    if (GetLineField(line, 7, field, sizeof field)) {
        ExpandMacros(field, info->description, sizeof info->description);
        info->flags |= ShortcutDescription;
    }
}

// A shell folder that shortcuts and groups may go into: one that could be
// read, as a full path, and not a drive root.  An empty one would put them
// into the root of the current drive.
static int IsUsableBaseFolder(const char* folder)
{
    if (!IsFullPath(folder))
        return 0;
    size_t n = strlen(folder);
    while (n > 0 && folder[n - 1] == '\\')
        --n;
    return n > 2;
}

// The folder of a group line; 0 when the group's shortcuts are skipped.
static int GetGroupFolder(const char* group, char* folder, size_t size)
{
    if (EqualNoCase(group, "startup")) {
        GetStartupFolder(folder, size);
        return IsUsableBaseFolder(folder);
    }
    if (EqualNoCase(group, "desktop")) {
        GetDesktopFolder(folder, size);
        return IsUsableBaseFolder(folder);
    }
    if (EqualNoCase(group, "quicklaunch"))
        return GetQuickLaunchFolder(folder, size);
    char programs[TEXT_BUFFER_SIZE];
    GetProgramsFolder(programs, sizeof programs);
    if (!IsUsableBaseFolder(programs))
        return 0;
    // A group folder whose path does not fit is not made: cut, it would be
    // another folder.
    if (!JoinPath(folder, size, programs, group))
        return 0;
    if (CreateDirectoryA(folder, NULL))
        WriteLogEntry(LogGroupFolder, folder);
    return 1;
}

static void CreateGroupsOfSection(const char* sectionName)
{
    InfLine group = InfFindSection(NULL, sectionName);
    if (!group)
        return;
    SetProgressStatus(4001, "%s", LoadText(IDS_CREATING_SHORTCUTS, NULL));
    ProgressSetRange(InfCountLines(group));
    for (; group; group = InfNextLine(group)) {
        char name[TEXT_BUFFER_SIZE];
        GetLineField(group, 1, name, sizeof name);
        SetProgressStatus(4002, "%s", name);
        char folder[TEXT_BUFFER_SIZE];
        if (GetGroupFolder(name, folder, sizeof folder)) {
            for (InfLine line = InfFindSection(NULL, name); line; line = InfNextLine(line)) {
                ShortcutInfo info;
                FillShortcutInfo(line, &info);
                char shortcutName[TEXT_BUFFER_SIZE];
                GetLineField(line, 1, shortcutName, sizeof shortcutName);
                char linkPath[TEXT_BUFFER_SIZE];
                if (!JoinPath(linkPath, sizeof linkPath, folder, shortcutName) ||
                    !AppendText(linkPath, sizeof linkPath, ".lnk"))
                    continue;  // a cut name would save and log another file
                if (CreateShellLink(linkPath, &info) >= 0)
                    WriteLogEntry(LogShortcut, linkPath);
            }
        }
        ProgressStep(1);
    }
}

void CreateShortcutGroups(HWND)
{
    CreateGroupsOfSection("progman.groups");
    CloseProgressDialog();
    char deuGroups[256];
    CreateGroupsOfSection(LoadText(IDS_DEUGROUPS_SECTION, deuGroups));
    CloseProgressDialog();
}

// ---- Restart -------------------------------------------------------------------

static ExitWindowsProc ExitWindowsCall = ExitWindowsEx;

ExitWindowsProc SetExitWindowsProcForTest(ExitWindowsProc proc)
{
    ExitWindowsProc previous = ExitWindowsCall;
    ExitWindowsCall = proc ? proc : ExitWindowsEx;
    return previous;
}

BOOL RebootSystem()
{
    HANDLE token;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges;
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueA(NULL, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, NULL, NULL);
        CloseHandle(token);
    }
    return ExitWindowsCall(EWX_REBOOT, 0);
}

int AddRunOnceEntry(const char* command)
{
    HKEY key;
    if (RegCreateKeyA(User(), "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", &key) != ERROR_SUCCESS)
        return 0;
    int written = 0;
    for (int i = 0; i < 100 && !written; ++i) {
        char name[4];
        FormatText(name, sizeof name, "%d", i);
        if (RegQueryValueExA(key, name, NULL, NULL, NULL, NULL) == ERROR_FILE_NOT_FOUND)
            written = RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)command, (DWORD)strlen(command) + 1)
                      == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return written;
}

BOOL RestartAfterReboot()
{
    char self[MAX_PATH];
    char command[MAX_PATH + 2];
    DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
    if (n > 0 && n < sizeof self && FormatText(command, sizeof command, "\"%s\"", self))
        AddRunOnceEntry(command);
    return RebootSystem();
}
