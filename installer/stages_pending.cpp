// Stand-ins for the steps of stages.h whose parts are not built yet.  Each does
// nothing; the folder creation makes the folder (unlogged), so the sequence
// reaches its final steps with an existing target folder.
#include <shlobj.h>

#include "stages.h"

void AllocLogBuffer() {}
int OpenLogFile(const char*) { return 0; }
void WriteLogEntry(int, const char*) {}
void CloseLog() {}
void LogUninstallEntries() {}
LRESULT HandleLogAction(WPARAM, LPARAM) { return 0; }

int CreateDirectoryLogged(const char* path) {
    int r = SHCreateDirectoryExA(NULL, path, NULL);
    if (r == ERROR_SUCCESS) return 0;
    SetLastError(r == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : static_cast<DWORD>(r));
    return 1;
}
int CountCopyWeight(const char*) { return 0; }
int InstallCopyList(const char*, char) { return 1; }

void CreateShortcutGroups(HWND) {}
void WriteIniSection() {}
void WriteRegistrySection() {}
void RegisterAssociations() {}
void MakeWorldWriteable() {}
void RebootSystem() {}
