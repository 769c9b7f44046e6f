// A 3D control library with the three entry points setup calls; each call
// succeeds and does nothing else. Placed beside setup, it must stay unloaded.
#include <windows.h>

extern "C" {
__declspec(dllexport) BOOL WINAPI Ctl3dRegister(HINSTANCE) { return TRUE; }
__declspec(dllexport) BOOL WINAPI Ctl3dAutoSubclass(HINSTANCE) { return TRUE; }
__declspec(dllexport) BOOL WINAPI Ctl3dUnregister(HINSTANCE) { return TRUE; }
}
