// Window centring and the sound thread, shared by setup and sweepout.
#include "shared_ui.h"

#include "text.h"

void CenterWindow(HWND window) {
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
    SetWindowPos(window, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Written by the sound thread, read by the main thread only after the wait.
HMODULE SoundLibrary;

namespace {

HANDLE soundThread;

typedef int(WINAPI *SonafixSoundProc)(const char *path, int reserved, DWORD flags);

// Loads a sound library by its full path in the program's own folder, then in
// the system folder; never by bare name, so neither the working folder nor the
// search path can put a foreign library in its place.
HMODULE LoadSoundLibrary(const char *name) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    if (n > 0 && n < sizeof path) {
        char *slash = strrchr(path, '\\');
        if (slash) {
            slash[1] = '\0';
            if (AppendText(path, sizeof path, name)) {
                HMODULE m = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
                if (m) return m;
            }
        }
    }
    UINT s = GetSystemDirectoryA(path, sizeof path);
    if (s == 0 || s >= sizeof path) return NULL;
    if (!AppendText(path, sizeof path, "\\") || !AppendText(path, sizeof path, name)) return NULL;
    return LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
}

DWORD WINAPI SoundThreadProc(LPVOID parameter) {
    char *path = static_cast<char *>(parameter);
    if (!SoundLibrary) {
        for (const char *name : SoundLibraryNames) {
            if (!name) break;
            SoundLibrary = LoadSoundLibrary(name);
            if (SoundLibrary) break;
        }
    }
    PlaySoundThroughLibrary(path);
    LocalFree(path);
    return 0;
}

}  // namespace

const char *const SoundLibraryNames[4] = {"lumicor4.dll", "lumicor4std.dll", "sonafix.dll", NULL};

void PlaySoundThroughLibrary(const char *path) {
    if (!SoundLibrary) return;
    SonafixSoundProc play =
        reinterpret_cast<SonafixSoundProc>(reinterpret_cast<void (*)()>(GetProcAddress(SoundLibrary, "SonafixSoundA")));
    if (play) play(path, 0, 0x20000);
}

HANDLE StartSoundThread(const char *path) { return StartSoundThreadWithBody(path, SoundThreadProc); }

HANDLE StartSoundThreadWithBody(const char *path, LPTHREAD_START_ROUTINE body) {
    if (soundThread || !path) return NULL;
    size_t size = strlen(path) + 1;
    char *copy = static_cast<char *>(LocalAlloc(LMEM_FIXED, size));
    if (!copy) return NULL;
    memcpy(copy, path, size);
    DWORD id;
    soundThread = CreateThread(NULL, 0, body, copy, 0, &id);
    if (!soundThread) LocalFree(copy);
    return soundThread;
}

void WaitForSoundEndWithin(DWORD milliseconds) {
    bool ended = true;
    if (soundThread) {
        ended = WaitForSingleObject(soundThread, milliseconds) == WAIT_OBJECT_0;
        CloseHandle(soundThread);
        soundThread = NULL;
    }
    // A thread still playing keeps its library: freeing it would pull the code
    // out from under it.
    if (ended && SoundLibrary) {
        FreeLibrary(SoundLibrary);
        SoundLibrary = NULL;
    }
}

void WaitForSoundEnd(void) { WaitForSoundEndWithin(120000); }
