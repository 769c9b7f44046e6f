// A self-registering module as the uninstaller meets it: its unregistration
// leaves a file "<module path>.unregistered" as proof that it ran.  Built a
// second time without the export, as a module that offers no unregistration.
#include <windows.h>

static HMODULE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

#ifndef QV_NO_UNREGISTER
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    char path[MAX_PATH + 16];
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return E_FAIL;
    lstrcatA(path, ".unregistered");
    HANDLE marker = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (marker == INVALID_HANDLE_VALUE) return E_FAIL;
    CloseHandle(marker);
    return S_OK;
}
#endif
