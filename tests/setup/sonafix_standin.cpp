// Stand-in sound library for the installer tests.  SonafixSoundA "plays" a
// sound file whose text says how: a number of milliseconds to take, or
// "event:<name>" to wait until the named event is set.  Every call is recorded
// in "<sound file>.log": "play <flags>" when it starts, "end" when it returns.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Record(const char* path, const char* line) {
    char log[MAX_PATH];
    snprintf(log, sizeof log, "%s.log", path);
    FILE* f = fopen(log, "ab");
    if (!f) return;
    fprintf(f, "%s\n", line);
    fclose(f);
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI SonafixSoundA(const char* path, int reserved, DWORD flags) {
    (void)reserved;
    char line[64];
    snprintf(line, sizeof line, "play 0x%lx", static_cast<unsigned long>(flags));
    Record(path, line);
    char how[128] = "";
    if (FILE* f = fopen(path, "r")) {
        if (!fgets(how, sizeof how, f)) how[0] = '\0';
        fclose(f);
    }
    how[strcspn(how, "\r\n")] = '\0';
    if (strncmp(how, "event:", 6) == 0) {
        HANDLE e = OpenEventA(SYNCHRONIZE, FALSE, how + 6);
        if (e) {
            WaitForSingleObject(e, INFINITE);
            CloseHandle(e);
        }
    } else {
        Sleep(static_cast<DWORD>(atoi(how)));
    }
    Record(path, "end");
    return 0;
}
