/* A module for the "RunDll" section: its export asks the window it is given
   (setup's main window) through the registered message "LOGACTION" to log
   its argument as an installed file. */
#include <windows.h>

__declspec(dllexport) void CALLBACK LogInstalledFile(HWND window, HINSTANCE instance, LPSTR arguments, int show)
{
    (void)instance;
    (void)show;
    SendMessageA(window, RegisterWindowMessageA("LOGACTION"), 1 /* an installed file */, (LPARAM)arguments);
}
