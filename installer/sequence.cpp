// setup from its command line to its end.
#include "sequence.h"

#include <stdlib.h>
#include <string.h>

#include "common_state.h"
#include "conditions.h"
#include "file_replace.h"
#include "inf_script.h"
#include "line_field.h"
#include "log_kinds.h"
#include "macros.h"
#include "modules.h"
#include "platform.h"
#include "setup_box.h"
#include "setup_resources.h"
#include "setup_state.h"
#include "stages.h"
#include "ui.h"
#include "wizard.h"

// The folder of setup's own executable, with no trailing backslash: InitSetup cuts the module path
// at its last backslash, so "C:\Setup\SETUP.EXE" becomes "C:\Setup". Language drivers, local
// libraries, the script's default source and MORLIN.LST are all found through it.
char SetupFolder[TEXT_BUFFER_SIZE];
// Filled in InitSetup from the script key that IDS_BIG_TITLE_KEY names, or else from the default
// string; SmallTitle is filled the same way.
char BigTitle[TEXT_BUFFER_SIZE];
char SmallTitle[TEXT_BUFFER_SIZE];
// The id that RegisterWindowMessageA gives for "LOGACTION". It is registered once in InitSetup;
// every process that registers the same string gets the same id.
UINT LogActionMessage;
// Loaded from the file that dialogdeu.wizardbmp names, relative to SourceFolder. It stays NULL
// when the key is empty or the load fails, and ShutdownSetup deletes it.
HBITMAP WizardBitmap;
// Set only when both Ctl3d exports were found and called. ShutdownSetup uses it to unregister and
// free the library.
HMODULE Ctl3dModule;

namespace {

// Stored by InitSetup. It is passed to RunDll exports and to Ctl3dUnregister, and ShutdownSetup
// compares it with LanguageDriver so that the executable itself is never freed.
HINSTANCE setupInstance;

const char kTermsFile[] = "nutzungsbedingungen.txt";
const char kTermsTitle[] = "Kauf- und Nutzungsbedingungen";
const char kCaption[] = "Setup...";

// The signature of a rundll-style export, which RunDllSection calls with the main window, this
// instance, the expanded arguments and SW_SHOW.
typedef void(CALLBACK *RunDllProc)(HWND, HINSTANCE, LPSTR, int);
typedef BOOL(WINAPI *Ctl3dProc)(HINSTANCE);
// Looked up at run time in kernel32. When it is absent, GetFreeDiskSpace falls back to
// GetDiskFreeSpaceA.
typedef BOOL(WINAPI *GetDiskFreeSpaceExProc)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// A library of the system folder, by full path.
HMODULE LoadSystemLibrary(const char *name, DWORD flags = LOAD_WITH_ALTERED_SEARCH_PATH) {
    char system[TEXT_BUFFER_SIZE];
    char path[TEXT_BUFFER_SIZE];
    // GetSystemDirectoryA returns 0 on failure, or the size it needs when the buffer is too small,
    // so n >= sizeof system means the folder would be cut off.
    UINT n = GetSystemDirectoryA(system, sizeof system);
    if (n == 0 || n >= sizeof system || !JoinPath(path, sizeof path, system, name)) return NULL;
    // A file that does not exist gives NULL before any load is tried.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return NULL;
    return LoadLibraryExA(path, NULL, flags);
}

// A library of setup's own folder, else of the system folder, by full path:
// never from the working folder or the search path.
HMODULE LoadLocalLibrary(const char *name, DWORD flags = LOAD_WITH_ALTERED_SEARCH_PATH) {
    char path[TEXT_BUFFER_SIZE];
    // Once the file exists in setup's folder, its load result is returned as it stands; the system
    // folder is tried only when the file is absent there.
    if (JoinPath(path, sizeof path, SetupFolder, name) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return LoadLibraryExA(path, NULL, flags);
    return LoadSystemLibrary(name, flags);
}

// A language driver is read, never run: mapped as a data file by its full
// path, so no code of it (an entry point, a library it imports) is started.
const DWORD kDriverLoadFlags = LOAD_LIBRARY_AS_DATAFILE;

// The value of the script key that string `id` names, into out.
int ValueOfKeyNamedBy(UINT id, char *out, size_t size) {
    char key[256];
    // The string resource is loaded into the 256-byte key buffer and used as a dotted
    // "section.key" name. The result is InfGetDottedValue's, which callers test as nonzero when
    // the key was found.
    return InfGetDottedValue(LoadText(id, key), out, size);
}

int CreateMainWindow(HINSTANCE instance, HINSTANCE previousInstance) {
    // The window class is registered only when no earlier instance was given. The class is named
    // by the integer atom 1, which CreateWindowExA below uses as well.
    if (!previousInstance) {
        WNDCLASSA c = {};
        c.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT;
        c.lpfnWndProc = MainWndProc;
        c.hInstance = instance;
        c.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
        c.hCursor = LoadCursorA(NULL, IDC_ARROW);
        c.lpszClassName = MAKEINTRESOURCEA(1);  // the integer atom 1
        if (!RegisterClassA(&c)) return 0;
    }
    char caption[TEXT_BUFFER_SIZE];
    if (!ValueOfKeyNamedBy(IDS_CAPTION_KEY, caption, sizeof caption)) LoadText(IDS_DEFAULT_CAPTION, caption);
    // Morlin.HasCaption defaults to 1, giving a captioned window; 0 gives a popup without a
    // caption. Morlin.NoMaximize set to nonzero drops WS_MAXIMIZE.
    DWORD style = InfGetDottedInt("Morlin.HasCaption", 1) ? WS_CAPTION : WS_POPUP;
    if (!InfGetDottedInt("Morlin.NoMaximize", 0)) style |= WS_MAXIMIZE;
    // The position 40,10 and the size 600x420 apply only when the window is not maximized.
    MainWindow = CreateWindowExA(0, MAKEINTRESOURCEA(1), caption, style, 40, 10, 600, 420, NULL, NULL, instance, NULL);
    return MainWindow != NULL;
}

// Lets the sequence go on with the next id of SelectedModuleList.
const char *NextModuleId(const char *id) { return id + strlen(id) + 1; }

// Asks about every conflicting program; the worst outcome: an uninstaller
// that could not be started before one that runs, before none.
int CheckConflictingPrograms() {
    int outcome = CollisionKept;
    // Every line of the Collisions section is asked about, even after one of them has already led
    // to a removal.
    for (InfLine line = InfFindSection(NULL, "Collisions"); line; line = InfNextLine(line)) {
        char name[TEXT_BUFFER_SIZE];
        GetLineField(line, 1, name, sizeof name);
        int result = CheckCollision(HKEY_LOCAL_MACHINE, name);
        // HKEY_CURRENT_USER is asked only when the machine-wide key gave CollisionKept. A removal,
        // or a failed start, under HKEY_LOCAL_MACHINE is final for that name.
        if (result == CollisionKept) result = CheckCollision(HKEY_CURRENT_USER, name);
        if (result > outcome) outcome = result;
    }
    return outcome;
}

void StartSound() {
    char file[TEXT_BUFFER_SIZE];
    // A missing key or an empty value plays no sound.
    if (!ValueOfKeyNamedBy(IDS_SOUNDFILE_KEY, file, sizeof file) || !file[0]) return;
    // Any name containing ".ogg" goes to the sound thread; strstr is case-sensitive, so ".OGG"
    // goes to sndPlaySoundA. SND_NOSTOP leaves a sound that is already playing uninterrupted.
    if (strstr(file, ".ogg")) StartSoundThread(file);
    else sndPlaySoundA(file, SND_ASYNC | SND_NOSTOP);
}

// A need from the script: at least 0 bytes.
ULONGLONG NeedFromScript(UINT keyId, ULONGLONG def) {
    char value[TEXT_BUFFER_SIZE];
    // A missing key gives the default; "5000000" gives 5000000 bytes, while "-5" or "abc" gives a
    // need of 0.
    if (!ValueOfKeyNamedBy(keyId, value, sizeof value)) return def;
    long long n = _atoi64(value);
    return n > 0 ? static_cast<ULONGLONG>(n) : 0;
}

// Whole KB of a byte count, rounded up, for the "%ld" of the warnings.
long KByte(ULONGLONG bytes) {
    // 1025 bytes become (1025 + 1023) >> 10 = 2 KB, and 0 stays 0. Anything above the largest long
    // is capped there.
    ULONGLONG kb = (bytes + 1023) >> 10;
    return kb > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(kb);
}

// TargetFolder as the space check reads it: a drive root ("C:") or a share
// root ("\\server\share") keeps its backslash, so it has a root to ask for.
void SpaceCheckPath(char *out, size_t size) {
    // "C:" becomes "C:\", and "\\srv\share" becomes "\\srv\share\". "C:\Apps" and "\\srv\share\x"
    // are left unchanged. GetFreeDiskSpace accepts only roots of the forms "X:\" or
    // "\\server\share\".
    CopyText(out, size, TargetFolder);
    size_t n = strlen(out);
    bool driveRoot = n == 2 && out[1] == ':';
    bool shareRoot = false;
    if (n > 2 && out[0] == '\\' && out[1] == '\\') {
        const char *share = strchr(out + 2, '\\');
        shareRoot = share && share[1] && !strchr(share + 1, '\\');
    }
    if (driveRoot || shareRoot) AppendChar(out, size, '\\');
}

void RunDllSection() {
    // Each RunDll line gives a module, an export and arguments. The module and the arguments have
    // their macros expanded; the export name is used as written.
    for (InfLine line = InfFindSection(NULL, "RunDll"); line; line = InfNextLine(line)) {
        char module[TEXT_BUFFER_SIZE], exportName[TEXT_BUFFER_SIZE], args[TEXT_BUFFER_SIZE];
        char expandedModule[TEXT_BUFFER_SIZE], expandedArgs[TEXT_BUFFER_SIZE];
        GetLineField(line, 1, module, sizeof module);
        GetLineField(line, 2, exportName, sizeof exportName);
        GetLineField(line, 3, args, sizeof args);
        ExpandMacros(module, expandedModule, sizeof expandedModule);
        ExpandMacros(args, expandedArgs, sizeof expandedArgs);
        HMODULE m = LoadLibraryA(expandedModule);
        if (!m) {
            ShowWarning(IDS_RUNDLL_NO_MODULE, expandedModule);
            continue;
        }
        RunDllProc proc = reinterpret_cast<RunDllProc>(reinterpret_cast<void (*)()>(GetProcAddress(m, exportName)));
        if (!proc) ShowWarning(IDS_RUNDLL_NO_EXPORT, exportName, expandedModule);
        else proc(MainWindow, setupInstance, expandedArgs, SW_SHOW);
        FreeLibrary(m);
    }
}

enum CopyOutcome { CopyDone, CopyBackToTarget, CopyStopWithoutShutdown, CopyAborted };

CopyOutcome RunCopyPhase() {
    // The log buffer is started before the target folder exists, so the application-name line is
    // buffered first and stays the first line once OpenLogFile moves the buffer into the file.
    OpenProgressDialog(MainWindow, 0);
    AllocLogBuffer();
    WriteLogEntry(LogAppName, AppName);
    // A folder that already exists is not a failure. When creating it fails, Yes returns to the
    // target page and No stops setup without its shutdown steps.
    if (CreateDirectoryLogged(TargetFolder) != 0 && GetLastError() != ERROR_ALREADY_EXISTS)
        return AskYesNo(NULL, IDS_TARGET_CREATE_FAILED) ? CopyBackToTarget : CopyStopWithoutShutdown;

    // The join has room for both parts, so a log path that is too long for
    // the system reaches OpenLogFile whole and its failure is reported there,
    // once, instead of the log being left out without a word.
    char logName[TEXT_BUFFER_SIZE], logPath[2 * TEXT_BUFFER_SIZE + 2];
    // The file name comes from the logfile key in the Morlin section and defaults to morlin.log.
    if (!InfGetValue(NULL, "Morlin", "logfile", logName, sizeof logName)) CopyText(logName, sizeof logName, "morlin.log");
    JoinPath(logPath, sizeof logPath, TargetFolder, logName);
    OpenLogFile(logPath);

    char appStuff[256], languageStuff[256];
    LoadText(IDS_APPSTUFF_SECTION, appStuff);
    LoadText(IDS_DEUSTUFF_SECTION, languageStuff);
    // The weight of every list is counted (the default list, the application list, the language
    // list and each selected module) before any copy starts, so the progress totals are known from
    // the first file on.
    CountCopyWeight(NULL);
    CountCopyWeight(appStuff);
    CountCopyWeight(languageStuff);
    if (SelectedModuleList)
        for (const char *id = SelectedModuleList; *id; id = NextModuleId(id)) CountCopyWeight(id);

    // DiskIds has one character per disk, and each disk goes through all the lists in turn.
    // AbortFlag is tested at the start of each disk. After a failed application list the language
    // list is still tried on that disk, while the module loop stops as soon as the flag is set.
    for (const char *disk = DiskIds; *disk; ++disk) {
        if (AbortFlag) return CopyAborted;
        if (!InstallCopyList(appStuff, *disk)) AbortFlag = 1;
        if (!InstallCopyList(languageStuff, *disk)) AbortFlag = 1;
        if (SelectedModuleList)
            for (const char *id = SelectedModuleList; *id && !AbortFlag; id = NextModuleId(id))
                if (!InstallCopyList(id, *disk)) AbortFlag = 1;
    }
    ShowWaitingProgressStatus();  // the bar and the status lines as the copy left them
    // The flag as it stands after the last disk decides between an abort and a finished copy.
    return AbortFlag ? CopyAborted : CopyDone;
}

int FinishInstallation() {
    // These steps run while the log file is still open, so the entries they write reach it;
    // CloseLog runs only in ShutdownSetup.
    CreateShortcutGroups(MainWindow);
    WriteIniSection();
    WriteRegistrySection();
    RegisterAssociations();
    LogUninstallEntries();
    RunDllSection();
    MakeWorldWriteable();
    // Programs of the Exec section are waited for one after another; ExecAfterMessage programs are
    // started without waiting, and only after the done message.
    RunProgramSection(MainWindow, "Exec", 1);
    WaitForSoundEnd();
    char text[256];
    // When the user chooses to restart, the system is rebooted and the done message and
    // ExecAfterMessage are left out. When the user declines, setup goes on as if no restart were
    // needed.
    if (RestartNeeded && MessageBoxA(MainWindow, LoadText(IDS_RESTART_QUESTION, text), kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        RebootSystem();
        return ShutdownSetup();
    }
    MessageBoxA(MainWindow, LoadText(IDS_INSTALL_DONE, text), kCaption, MB_ICONINFORMATION);
    RunProgramSection(MainWindow, "ExecAfterMessage", 0);
    return ShutdownSetup();
}

// A page that could not be shown (-1, a template missing from the language
// driver) ends the wizard like Cancel, rather than going on without its input.
int ShowDriverPage(UINT templateId, DLGPROC proc) {
    // The page templates come from LanguageDriver, which may be the executable itself.
    // DialogBoxParamA returns -1 when the dialog cannot be created.
    INT_PTR r = DialogBoxParamA(LanguageDriver, MAKEINTRESOURCEA(templateId), MainWindow, proc, 0);
    return r < 0 ? -1 : static_cast<int>(r);
}

}  // namespace

// The 3D control library is a system component whose code runs inside
// setup: it is taken from the system folder only, never from the medium.
void LoadCtl3d(HINSTANCE instance) {
    // SEM_NOOPENFILEERRORBOX keeps the system from showing its own box when the library cannot be
    // opened; the old mode is restored after the attempt.
    UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HMODULE m = LoadSystemLibrary("CTL3D32.DLL");
    if (m) {
        Ctl3dProc reg = reinterpret_cast<Ctl3dProc>(reinterpret_cast<void (*)()>(GetProcAddress(m, "Ctl3dRegister")));
        Ctl3dProc sub = reinterpret_cast<Ctl3dProc>(reinterpret_cast<void (*)()>(GetProcAddress(m, "Ctl3dAutoSubclass")));
        // The library is kept only when it has both exports, and it is registered before its
        // auto-subclassing starts. Otherwise it is freed, and Ctl3dModule stays NULL.
        if (reg && sub) {
            reg(instance);
            sub(instance);
            Ctl3dModule = m;
        } else {
            FreeLibrary(m);
        }
    }
    SetErrorMode(oldMode);
}

int ApplyCommandTail(const char *tail) {
    // A NULL tail, or one whose first byte lies below 'A', keeps SourceFolder as setup's folder
    // and counts as success. This covers an empty tail, a blank, a digit or a quote, and through
    // the signed cast every byte above 127. "D:\disk1" passes the test.
    if (!tail || static_cast<signed char>(tail[0]) < 'A') return 1;
    char script[256], path[TEXT_BUFFER_SIZE];
    // The script's path is formed from the tail; a tail that cannot form it
    // within 260 characters is refused.
    if (!JoinPath(path, sizeof path, tail, LoadText(IDS_SCRIPT_FILE_NAME, script))) return 0;
    // The result of CopyText is returned, so a tail that does not fit SourceFolder makes InitSetup
    // report the script as missing.
    return CopyText(SourceFolder, sizeof SourceFolder, tail);
}

int LoadLanguageDriver(HINSTANCE instance) {
    char language[8];
    // Only 6 of the 8 bytes are offered; the default "ENG" stands when the key is absent, and
    // "ENU" is then read as ENG.
    GetProfileStringA("Intl", "sLanguage", "ENG", language, 6);
    CharUpperA(language);
    if (strcmp(language, "ENU") == 0) CopyText(language, sizeof language, "ENG");

    char first[TEXT_BUFFER_SIZE];
    // With SetupFolder "C:\Setup" and language "DEU", this gives "C:\Setup\SET32DEU.DLL".
    FormatText(first, sizeof first, "%s\\SET32%s.DLL", SetupFolder, language);
    HMODULE driver = NULL;
    // When the language's own driver exists, its load result is final. Otherwise SET32ENG.DLL is
    // tried from setup's folder or the system folder, and after that the first SET32*.DLL that
    // FindFirstFileA reports in setup's folder.
    if (GetFileAttributesA(first) != INVALID_FILE_ATTRIBUTES) {
        driver = LoadLibraryExA(first, NULL, kDriverLoadFlags);
    } else {
        driver = LoadLocalLibrary("SET32ENG.DLL", kDriverLoadFlags);
        if (!driver) {
            char pattern[TEXT_BUFFER_SIZE], found[TEXT_BUFFER_SIZE];
            WIN32_FIND_DATAA fd;
            HANDLE h = INVALID_HANDLE_VALUE;
            if (FormatText(pattern, sizeof pattern, "%s\\SET32*.DLL", SetupFolder))
                h = FindFirstFileA(pattern, &fd);
            if (h != INVALID_HANDLE_VALUE) {
                FindClose(h);
                if (JoinPath(found, sizeof found, SetupFolder, fd.cFileName))
                    driver = LoadLibraryExA(found, NULL, kDriverLoadFlags);
            }
        }
    }
    if (driver) {
        LanguageDriver = driver;
    } else {
        char probe[256];
        // Without a driver, the executable serves as one, but only if it holds the
        // IDS_DEUSTUFF_SECTION string.
        if (LoadStringA(instance, IDS_DEUSTUFF_SECTION, probe, sizeof probe) > 0) {
            LanguageDriver = instance;
        } else {
            MessageBoxA(NULL, "Can't load SET32ENG.DLL or any other proper Language Driver Library for MORLIN",
                        "Handling Error", MB_OK);
            return 0;
        }
    }
    // The help path always comes from the language's driver path, even when another driver was
    // loaded: "C:\Setup\SET32DEU.DLL" gives "C:\Setup\SET32DEU.HLP".
    CopyText(HelpFile, sizeof HelpFile, first);
    char *dot = strrchr(HelpFile, '.');
    if (dot) {
        dot[1] = '\0';
        AppendText(HelpFile, sizeof HelpFile, "HLP");
    }
    HelpAvailable = GetFileAttributesA(HelpFile) != INVALID_FILE_ATTRIBUTES;
    return 1;
}

int InitSetup(HINSTANCE instance, HINSTANCE previousInstance, int, const char *commandTail) {
    setupInstance = instance;
    // GetModuleFileNameA returns the buffer size when the path is cut off, so n >= sizeof
    // SetupFolder is a failure.
    DWORD n = GetModuleFileNameA(NULL, SetupFolder, sizeof SetupFolder);
    if (n == 0 || n >= sizeof SetupFolder) return 0;
    char *slash = strrchr(SetupFolder, '\\');
    if (slash) *slash = '\0';
    CopyText(SourceFolder, sizeof SourceFolder, SetupFolder);
    // The working folder becomes setup's folder; RunProgramSection later changes it to the target
    // folder.
    SetCurrentDirectoryA(SetupFolder);

    // Without a language driver nothing else is set up, and RunSetup shows its start-up failure
    // message.
    if (!LoadLanguageDriver(instance)) return 0;
    LoadCtl3d(instance);
    SetWaitCursor();
    LogActionMessage = RegisterWindowMessageA("LOGACTION");

    char text[256], script[TEXT_BUFFER_SIZE];
    // The script is looked for as SourceFolder joined with the script file name. A refused tail, a
    // path too long to form, and a missing file all give the same message.
    if (!ApplyCommandTail(commandTail) ||
        !JoinPath(script, sizeof script, SourceFolder, LoadText(IDS_SCRIPT_FILE_NAME, text)) ||
        GetFileAttributesA(script) == INVALID_FILE_ATTRIBUTES) {
        SetArrowCursor();
        MessageBoxA(NULL, LoadText(IDS_SCRIPT_MISSING, text), kCaption, MB_ICONWARNING);
        return 0;
    }
    // The size is checked before loading, so an oversized script gets its own message instead of
    // the out-of-memory one.
    if (InfScriptTooLarge(script)) {
        SetArrowCursor();
        char message[TEXT_BUFFER_SIZE + 200];
        FormatText(message, sizeof message, "Das Installationsskript \"%s\" ist zu groß: es darf höchstens %lu Bytes lang sein.",
                   script, (unsigned long)INF_MAX_FILE_SIZE);
        MessageBoxA(NULL, message, kCaption, MB_ICONWARNING);
        return 0;
    }
    InfScript loaded = LoadInfFile(script);
    SetArrowCursor();
    if (!loaded) {
        MessageBoxA(NULL, LoadText(IDS_NO_MEMORY, text), kCaption, MB_ICONWARNING);
        return 0;
    }

    if (!ValueOfKeyNamedBy(IDS_BIG_TITLE_KEY, BigTitle, sizeof BigTitle)) LoadText(IDS_DEFAULT_BIG_TITLE, BigTitle);
    if (!ValueOfKeyNamedBy(IDS_SMALL_TITLE_KEY, SmallTitle, sizeof SmallTitle)) LoadText(IDS_DEFAULT_SMALL_TITLE, SmallTitle);
    // A missing dialogdeu.appname key leaves AppName as it was; RunCopyPhase writes it as the
    // first log entry.
    InfGetDottedValue("dialogdeu.appname", AppName, sizeof AppName);

    // The main window is created only after the script is loaded, since its caption and style come
    // from the script.
    if (!CreateMainWindow(instance, previousInstance)) return 0;

    char value[TEXT_BUFFER_SIZE];
    if (ValueOfKeyNamedBy(IDS_BITMAP_KEY, value, sizeof value)) ShowScreen(value);
    if (InfGetDottedValue("dialogdeu.wizardbmp", value, sizeof value) && value[0]) {
        char path[TEXT_BUFFER_SIZE];
        if (JoinPath(path, sizeof path, SourceFolder, value))
            WizardBitmap = static_cast<HBITMAP>(LoadImageA(NULL, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    // Morlin.showWindow defaults to 1, showing the window maximized; 0 leaves it hidden.
    if (InfGetDottedInt("Morlin.showWindow", 1)) ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
    if (!RegisterStaticTextClass(previousInstance, instance) || !RegisterProgressBarClass(instance)) return 0;
    NextScreen();
    return 1;
}

int CheckCollision(HKEY root, const char *name) {
    char keyPath[TEXT_BUFFER_SIZE];
    // A name too long for the key path gives 0, as does a key that is absent.
    if (!FormatText(keyPath, sizeof keyPath, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s", name))
        return 0;
    HKEY key;
    if (RegOpenKeyA(root, keyPath, &key) != ERROR_SUCCESS) return 0;
    char command[521];
    // At most 520 bytes are read into the 521-byte buffer, so the terminator written below always
    // fits. Registry string data need not end in a NUL, hence the explicit one at the returned
    // size.
    DWORD type = 0, size = 520;
    int result = 0;
    if (RegQueryValueExA(key, "UninstallString", NULL, &type, reinterpret_cast<BYTE *>(command), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        command[size < 520 ? size : 520] = '\0';
        char display[TEXT_BUFFER_SIZE], question[521];
        // The display name falls back to "Unbekannt" when the value cannot be read.
        ReadRegistryString(root, keyPath, "DisplayName", display, sizeof display, "Unbekannt");
        FormatText(question, sizeof question,
                   "\"%s\" ist auf diesem Rechner installiert und kann nicht gemeinsam mit dieser Anwendung "
                   "installiert werden.\r\nWenn Sie \"%s\" vor der Installation nicht entfernen, wird es "
                   "wahrscheinlich zu Verarbeitungsfehlern kommen.\r\nMöchten Sie \"%s\" entfernen?",
                   display, display, display);
        // A No answer leaves result at 0. A Yes starts the uninstaller without waiting for it.
        if (ShowMessageBox(MainWindow, question, MB_YESNO, 8019) == IDYES) {
            result = CollisionRemoving;
            if (!StartUninstallCommand(command)) {
                // The user chose to remove the program and setup must not go
                // on beside it: say why nothing happens, and end.
                char text[2 * TEXT_BUFFER_SIZE + 600];
                FormatText(text, sizeof text,
                           "Das Deinstallationsprogramm von \"%s\" kann nicht gestartet werden:\r\n%s\r\n\r\n"
                           "Setup wird beendet.",
                           display, command);
                SetupBox(MainWindow, text, kCaption, MB_ICONHAND);
                result = CollisionUninstallNotStarted;
            }
        }
    }
    RegCloseKey(key);
    return result;
}

int StartUninstallCommand(const char *command) {
    while (*command == ' ' || *command == '\t') ++command;
    char program[TEXT_BUFFER_SIZE];
    const char *rest;
    if (*command == '"') {
        const char *end = strchr(command + 1, '"');
        if (!end) return 0;
        CopyTextN(program, sizeof program, command + 1, static_cast<size_t>(end - command - 1));
        rest = end + 1;
    } else {
        // Unquoted: the program ends after the first ".exe" that a blank or the
        // end follows; without one, at the first blank.
        const char *end = NULL;
        for (const char *p = command; *p && !end; ++p)
            if (_strnicmp(p, ".exe", 4) == 0 && (p[4] == '\0' || p[4] == ' ')) end = p + 4;
        if (!end) end = command + strcspn(command, " ");
        if (!CopyTextN(program, sizeof program, command, static_cast<size_t>(end - command))) return 0;
        rest = end;
    }
    // A bare program name is looked up in the system and Windows folders only.
    char resolved[TEXT_BUFFER_SIZE];
    // A name with no backslash or slash is searched for as written, with no extension added, in
    // the system folder and then the Windows folder. It is replaced by the full path that is
    // found, and a name that is not found gives 0.
    if (!strchr(program, '\\') && !strchr(program, '/')) {
        char folders[2 * TEXT_BUFFER_SIZE + 2], windows[TEXT_BUFFER_SIZE];
        GetSystemDirectoryA(folders, TEXT_BUFFER_SIZE);
        GetWindowsFolder(windows, sizeof windows);
        AppendText(folders, sizeof folders, ";");
        AppendText(folders, sizeof folders, windows);
        if (!SearchPathA(folders, program, NULL, sizeof resolved, resolved, NULL)) return 0;
        CopyText(program, sizeof program, resolved);
    }
    char commandLine[2 * TEXT_BUFFER_SIZE + 8];
    // The program is quoted again, and rest is appended as it stands, including its leading blank.
    if (!FormatText(commandLine, sizeof commandLine, "\"%s\"%s", program, rest)) return 0;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION pi;
    // The program is named as the application, so the command line cannot select a different
    // executable. The process is not waited for.
    if (!CreateProcessA(program, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 1;
}

ULONGLONG GetFreeDiskSpace(const char *path) {
    char root[TEXT_BUFFER_SIZE];
    // Only roots of the forms "X:\" and "\\server\share\" are recognized; any other path, and any
    // failure, gives 0, which CheckFreeSpace reads as too little space.
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
        path[2] == '\\') {
        CopyTextN(root, sizeof root, path, 3);
    } else if (path[0] == '\\' && path[1] == '\\') {
        const char *server = path + 2;
        const char *shareStart = strchr(server, '\\');
        // An empty server name, or a missing share name, gives 0.
        if (!shareStart || shareStart == server || !shareStart[1]) return 0;
        const char *shareEnd = strchr(shareStart + 1, '\\');
        // The share must be followed by a backslash: "\\srv\share" alone gives 0, which is why
        // SpaceCheckPath adds one.
        if (!shareEnd || shareEnd == shareStart + 1) return 0;
        if (!CopyTextN(root, sizeof root, path, static_cast<size_t>(shareEnd - path + 1))) return 0;
    } else {
        return 0;
    }
    GetDiskFreeSpaceExProc ex = reinterpret_cast<GetDiskFreeSpaceExProc>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA")));
    if (ex) {
        ULARGE_INTEGER available, total, free;
        // An existing folder is asked about itself, otherwise its root. The result is the space
        // available to the caller, which can be less than the total free space.
        if (!ex(IsDirectory(path) ? path : root, &available, &total, &free)) return 0;
        return available.QuadPart;
    }
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return 0;
    // With 1000 free clusters of 8 sectors of 512 bytes, this gives 4,096,000 bytes.
    return static_cast<ULONGLONG>(freeClusters) * sectorsPerCluster * bytesPerSector;
}

int CheckFreeSpace(void) {
    // The needs default to 3,000,000 bytes for the target and 400,000 bytes for the Windows
    // folder.
    ULONGLONG targetNeed = NeedFromScript(IDS_MINSPACE_KEY, 3000000), windowsNeed = NeedFromScript(IDS_MINWINDOWS_KEY, 400000);
    char windows[TEXT_BUFFER_SIZE], target[TEXT_BUFFER_SIZE];
    GetWindowsFolder(windows, sizeof windows);
    SpaceCheckPath(target, sizeof target);
    // Only the first two characters are compared, without regard to case, so "C:\Windows" and
    // "c:\Apps" count as the same drive, and both needs must then fit on the target.
    bool sameDrive = _strnicmp(windows, TargetFolder, 2) == 0;
    ULONGLONG targetTotal = sameDrive ? targetNeed + windowsNeed : targetNeed;
    // On the same drive 3,400,000 bytes must be free, and the warning shows 2930 KB and 391 KB. A
    // failure sends RunSetup back to the target page.
    if (GetFreeDiskSpace(target) < targetTotal) {
        ShowWarning(IDS_TARGET_SPACE_LOW, KByte(targetNeed), KByte(windowsNeed));
        return 0;
    }
    if (!sameDrive && GetFreeDiskSpace(windows) < windowsNeed) {
        ShowWarning(IDS_WINDOWS_SPACE_LOW, KByte(targetNeed), KByte(windowsNeed));
        return 0;
    }
    return 1;
}

void RunProgramSection(HWND owner, const char *section, int wait) {
    // Relative program names and parameters are resolved against the target folder, and the
    // working folder stays there afterwards.
    SetCurrentDirectoryA(TargetFolder);  // fails harmlessly while it does not exist
    for (InfLine line = InfFindSection(NULL, section); line; line = InfNextLine(line)) {
        char program[TEXT_BUFFER_SIZE], params[TEXT_BUFFER_SIZE];
        char expandedProgram[TEXT_BUFFER_SIZE], expandedParams[TEXT_BUFFER_SIZE];
        GetLineField(line, 1, program, sizeof program);
        GetLineField(line, 2, params, sizeof params);
        ExpandMacros(program, expandedProgram, sizeof expandedProgram);
        ExpandMacros(params, expandedParams, sizeof expandedParams);
        // Without waiting, the program is opened through the shell and its result is not checked.
        if (!wait) {
            ShellExecuteA(owner, "open", expandedProgram, expandedParams, NULL, SW_SHOW);
            continue;
        }
        char commandLine[2 * TEXT_BUFFER_SIZE + 8];
        // A command line that does not fit is skipped without a message. With no application
        // named, CreateProcessA takes the program from the quoted first token.
        if (!FormatText(commandLine, sizeof commandLine, "\"%s\" %s", expandedProgram, expandedParams)) continue;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) continue;
        // Each program must end before the next line is started.
        WaitForProcessPumping(pi.hProcess);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

int ShutdownSetup(void) {
    // The log is closed first; a buffer whose file was never created is dropped.
    CloseLog();
    if (MainWindow) DestroyWindow(MainWindow);
    // When the executable served as the language driver, LanguageDriver equals setupInstance and
    // must not be freed.
    if (LanguageDriver && LanguageDriver != setupInstance) FreeLibrary(LanguageDriver);
    LanguageDriver = NULL;
    if (WizardBitmap) DeleteObject(WizardBitmap);
    WizardBitmap = NULL;
    FreeScreenPictures();
    if (Ctl3dModule) {
        // The instance is unregistered before the library is freed, while its code is still
        // loaded.
        Ctl3dProc unregister = reinterpret_cast<Ctl3dProc>(reinterpret_cast<void (*)()>(GetProcAddress(Ctl3dModule, "Ctl3dUnregister")));
        if (unregister) unregister(setupInstance);
        FreeLibrary(Ctl3dModule);
        Ctl3dModule = NULL;
    }
    // The listed files are deleted last, after every resource of setup has been let go. The
    // function always returns 1.
    DeleteListedFiles();
    if (MainWindow) DestroyWindow(MainWindow);
    return 1;
}

void DeleteListedFiles(void) {
    // SEM_FAILCRITICALERRORS keeps the system's critical-error boxes away, for example for a
    // removed medium; afterwards the mode is set to 0, not to its earlier value.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    char listPath[TEXT_BUFFER_SIZE];
    HGLOBAL list = NULL;
    // MORLIN.LST in setup's folder holds names that each end in a NUL, with an empty name or the
    // end of the data after the last.
    if (FormatText(listPath, sizeof listPath, "%s\\MORLIN.LST", SetupFolder)) list = ReadFileToGlobal(listPath, 0);
    if (list) {
        const char *names = static_cast<const char *>(GlobalLock(list));
        size_t size = GlobalSize(list), at = 0;
        while (at < size && names[at]) {
            const char *name = names + at;
            // strnlen stops at the end of the data, so an unterminated last name cannot be read
            // past it. With 5 bytes "abcde", length is 5 and at becomes 6, and the check below
            // skips that name.
            size_t length = strnlen(name, size - at);
            at += length + 1;
            // Only files inside setup's own folder: a name with a drive, a
            // leading separator or a ".." could lead out of it.
            if (strchr(name, ':') || name[0] == '\\' || name[0] == '/' || strstr(name, "..")) continue;
            char path[TEXT_BUFFER_SIZE];
            if (at <= size && JoinPath(path, sizeof path, SetupFolder, name)) DeleteFileOrDefer(path);
        }
        GlobalUnlock(list);
        GlobalFree(list);
        // The list itself is deleted after the files it names.
        DeleteFileOrDefer(listPath);
    }
    SetErrorMode(0);
}

int RunSetup(HINSTANCE instance, HINSTANCE previousInstance, const char *commandTail, int showCommand) {
    if (!InitSetup(instance, previousInstance, showCommand, commandTail)) {
        MessageBoxA(NULL, "SETUP.EXE could not be propperly initialized. Please close some other programs and try again.",
                    kCaption, MB_ICONHAND);
        return 0;
    }
    // Morlin.DeferStart is a delay in milliseconds before the collision check.
    int defer = InfGetDottedInt("Morlin.DeferStart", 0);
    if (defer > 0) Sleep(static_cast<DWORD>(defer));  // a negative wait counts as none
    // A kept program lets setup go on.
    switch (CheckConflictingPrograms()) {
    case CollisionRemoving:
        return 0;  // the uninstallers run on; setup ends without its shut-down steps
    case CollisionUninstallNotStarted:
        return SetupExitUninstallNotStarted;
    }
    StartSound();

    // The pages run in order Target, Space, Terms, Type, Modules, Copy. Back on Terms or Type
    // returns to Target, and Back on Modules returns to Type.
    enum State { Target, Space, Terms, Type, Modules, Copy } state = Target;
    for (;;) {
        switch (state) {
        case Target:
            // A page result of 0 or below ends setup through its shutdown steps.
            if (ShowDriverPage(IDD_TARGET_FOLDER, TargetDirDlgProc) <= 0) return ShutdownSetup();
            state = Space;
            break;
        case Space:
            state = CheckFreeSpace() ? Terms : Target;
            break;
        case Terms: {
            int r = ShowTermsOfUse(MainWindow, kTermsFile, kTermsTitle);
            if (r == PageCancel || r < 0) return ShutdownSetup();
            state = r == PageBack ? Target : Type;
            break;
        }
        case Type: {
            int r = ChooseSetupType(MainWindow, SelectedTypeSection);
            if (r == PageCancel || r < 0) return ShutdownSetup();
            state = r == PageBack ? Target : Modules;
            break;
        }
        case Modules: {
            char section[256];
            state = Copy;
            // The modules page is shown only when the modules section exists and the chosen setup
            // type can be read; otherwise setup goes straight to Copy.
            if (InfFindSection(NULL, LoadText(IDS_MODULES_SECTION, section)) && ReadSetupType(SelectedTypeSection)) {
                char screen[TEXT_BUFFER_SIZE];
                if (ValueOfKeyNamedBy(IDS_BITMAPMOD_KEY, screen, sizeof screen)) ShowScreen(screen);
                int r = ShowDriverPage(IDD_MODULES, ModulesDlgProc);
                if (r == PageCancel || r < 0) return ShutdownSetup();
                if (r == PageBack) state = Type;
            }
            break;
        }
        case Copy:
            switch (RunCopyPhase()) {
            case CopyBackToTarget:
                state = Target;
                break;
            case CopyStopWithoutShutdown:
                return 0;
            // An abort still shuts setup down, but RunSetup returns 0 rather than ShutdownSetup's
            // 1.
            case CopyAborted:
                ShutdownSetup();
                return 0;
            case CopyDone:
                // The result is ShutdownSetup's, on the restart path and the normal path alike.
                return FinishInstallation();
            }
            break;
        }
    }
}
