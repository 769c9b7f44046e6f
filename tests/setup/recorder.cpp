// A stand-in program for the installer tests: appends one line with its tag and
// its working folder to the record file, so a test can tell that (and where) a
// script's program, or a conflicting program's uninstaller, was started.
// With an event name it then waits until that event is set, so a test can
// look at setup while the program runs.
// Usage: recorder <record file> <tag> [event]
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    FILE* f = fopen(argv[1], "ab");
    if (!f) return 1;
    fprintf(f, "%s %s\n", argv[2], folder);
    fclose(f);
    if (argc > 3) {
        HANDLE e = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
        if (e) {
            WaitForSingleObject(e, 60000);
            CloseHandle(e);
        }
    }
    return 0;
}
