// Entry point of the installer-common tests.  Started as
//   installer_common_tests --hold-file <path> <share flags> <event name>
// it is the second process of the in-use tests instead: it opens the file with
// the given sharing, signals the named event and waits until it is ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

static int HoldFile(const char* path, DWORD share, const char* eventName)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
    if (!ready)
        return 4;
    SetEvent(ready);
    CloseHandle(ready);
    Sleep(INFINITE);  // ended by the test, by its process id
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "--hold-file") == 0)
        return HoldFile(argv[2], (DWORD)strtoul(argv[3], NULL, 0), argv[4]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
