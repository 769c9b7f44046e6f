// A service for the uninstaller tests: runs until it is asked to stop.
#include <windows.h>

namespace {

SERVICE_STATUS_HANDLE statusHandle;
HANDLE stopRequested;

// Builds a full status from one state, so callers give only the state and the type and accepted
// controls stay consistent.
void Report(DWORD state) {
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    // Stop is accepted only while running; stop-pending and stopped reports accept no controls.
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, LPVOID, LPVOID) {
    if (control == SERVICE_CONTROL_STOP) {
        Report(SERVICE_STOP_PENDING);
        // Wakes the wait in ServiceMain; the event is manual-reset, so it stays set afterwards.
        SetEvent(stopRequested);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPSTR* arguments) {
    // With no arguments an empty name is used; if registration fails, no state is ever reported.
    statusHandle = RegisterServiceCtrlHandlerExA(arguments ? arguments[0] : "", Control, NULL);
    if (!statusHandle) return;
    Report(SERVICE_RUNNING);
    WaitForSingleObject(stopRequested, INFINITE);
    Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
    // Manual-reset and unsignalled, made before the dispatcher starts so Control and ServiceMain
    // can use it.
    stopRequested = CreateEventA(NULL, TRUE, FALSE, NULL);
    char name[] = "";
    SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {NULL, NULL}};
    // Blocks until the service has stopped; 1 means the dispatcher could not start.
    return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
