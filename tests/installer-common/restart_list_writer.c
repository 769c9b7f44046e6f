/* Writes the restart list of its Wine prefix for the given number of seconds,
   as other tests' setup and sweepout runs do: deletions queued for the next
   restart, and now and then the list carried out and cleared, as a restart
   (setup's restart question answered Yes) does. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    const DWORD end = GetTickCount() + (argc > 1 ? atoi(argv[1]) : 30) * 1000;
    char path[MAX_PATH];
    for (int n = 1; GetTickCount() < end; ++n) {
        snprintf(path, sizeof path, "C:\\restart-writer-%lu-%d.tmp", GetCurrentProcessId(), n % 50);
        MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
        HKEY key;
        if (n % 50 == 0
            && RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0,
                             KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "PendingFileRenameOperations");
            RegCloseKey(key);
        }
    }
    return 0;
}
