// Registration of a module that the copy engine or a ZIP source installed with
// the self-registration flag.
#include <objbase.h>
#include <string.h>

#include "self_register.h"
#include "platform.h"   // GetWindowsFolder
#include "setup_box.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "text.h"
#include "texts.h"
#include "ui.h"

static const char kCaption[] = "Setup...";

typedef HRESULT(STDAPICALLTYPE* RegisterServerProc)();

// A module of the other bitness: the 32-bit registration program of a 64-bit
// Windows registers it, silently; setup waits for it with its windows alive.
static void RegisterWithRegsvr32(const char* path)
{
    char program[TEXT_BUFFER_SIZE];
    GetWindowsFolder(program, sizeof program);
    if (!AppendText(program, sizeof program, "\\SysWOW64\\regsvr32.exe"))
        return;
    DWORD attributes = GetFileAttributesA(program);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    char commandLine[539];
    if (!FormatText(commandLine, sizeof commandLine, "\"%s\" /s \"%s\"", program, path))
        return;
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // The program is named apart from the command line, so that the module's
    // path can never change which program runs.
    if (!CreateProcessA(program, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return;
    WaitForProcessPumping(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void SelfRegisterDll(const char* path)
{
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        DWORD error = GetLastError();
        if (error == ERROR_BAD_EXE_FORMAT) {
            RegisterWithRegsvr32(path);
            return;
        }
        char text[5000];
        FormatText(text, sizeof text, LoadText(IDS_SELFREG_LOAD_FAILED, NULL), path, (int)error);
        SetupBox(MainWindow, text, kCaption, MB_ICONERROR);
        return;
    }
    RegisterServerProc registerServer = (RegisterServerProc)(void*)GetProcAddress(module, "DllRegisterServer");
    if (registerServer) {
        CoInitialize(NULL);
        HRESULT result = registerServer();
        CoUninitialize();
        if (FAILED(result)) {
            char text[5000];
            FormatText(text, sizeof text, LoadText(IDS_SELFREG_FAILED, NULL), path, (unsigned)result);
            SetupBox(MainWindow, text, kCaption, MB_ICONERROR);
        }
    } else {
        SetupBox(MainWindow, LoadText(IDS_SELFREG_NO_ENTRY, NULL), path, MB_ICONERROR);
    }
    FreeLibrary(module);
}
