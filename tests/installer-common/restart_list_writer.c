/* Writes the restart list of its Wine prefix, as other tests' setup and
   sweepout runs do: deletions queued for the next restart, and now and then
   the list carried out and cleared, as a restart (setup's restart question
   answered Yes) does.  It says "writing" once its first deletion is queued
   and writes until the stop file appears; then it says how much it wrote.  It
   gives up after the given number of seconds.
   Usage: restart_list_writer <seconds> <stop file> */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: restart_list_writer <seconds> <stop file>\n");
        return 2;
    }
    const DWORD start = GetTickCount();
    const DWORD limit = (DWORD)atoi(argv[1]) * 1000;
    const char* stop = argv[2];
    unsigned long queued = 0, cleared = 0;
    char path[MAX_PATH];
    while (GetFileAttributesA(stop) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > limit) {
            printf("restart list writer: no stop file after %s s, gave up\n", argv[1]);
            return 3;
        }
        snprintf(path, sizeof path, "C:\\restart-writer-%lu-%lu.tmp", GetCurrentProcessId(), queued % 50);
        if (!MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT)) {
            printf("restart list writer: could not queue the deletion of %s (error %lu)\n", path, GetLastError());
            return 1;
        }
        if (++queued == 1) {
            printf("writing\n");
            fflush(stdout);
        }
        HKEY key;
        if (queued % 50 == 0
            && RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0,
                             KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "PendingFileRenameOperations");
            RegCloseKey(key);
            ++cleared;
        }
    }
    printf("stopped after %lu deletions queued, the list cleared %lu times\n", queued, cleared);
    return 0;
}
