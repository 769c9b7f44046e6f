// setup.exe installs a script with every kind of entry, sweepout.exe removes
// it again, and the prefix is then as it was before: its file tree and the
// registry below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, apart from Wine's
// own churn (prefix_snapshot.h names it).  The program runs in a Wine prefix
// of its own, so no other test changes it meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "link_info.h"
#include "prefix_snapshot.h"
#include "setup_fixture.h"
#include "win_temp_dir.h"

namespace {

const std::string kSetupExe = WindowsPath(QV_SETUP_EXE);
const std::string kSweepoutExe = WindowsPath(QV_SWEEPOUT_EXE);
const std::string kModule = WindowsPath(QV_MODULE_DLL);
const std::string kService = WindowsPath(QV_SERVICE_EXE);
const std::string kUnzipLibrary = WindowsPath(QV_UNZIP_DLL);
const std::string kZipArchive = WindowsPath(QV_ZIP_ARCHIVE);
const std::string kLzSource = WindowsPath(QV_LZ_SOURCE);
const std::string kLzText = WindowsPath(QV_LZ_TEXT);

const int kNext = 1, kNo = 7;
const int kDiskPath = 11, kCopyErrorEnd = 4, kCopyErrorRetry = 5;
const char kDone[] = "Installation der Anwendung beendet.";
const char* const kTwoFiles[] = {"programm.exe", "hilfe.txt"};

const std::string kTarget = "C:\\Program Files\\Quorvantis Rundlauf";
const std::string kCommonPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
const std::string kCommonDesktop = "C:\\users\\Public\\Desktop";
const std::string kCommonStartup = kCommonPrograms + "\\StartUp";

std::string RegString(HKEY root, const std::string& key, const char* name) {
    char out[1024];
    DWORD size = sizeof out, type = 0;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_ANY, &type, out, &size) != ERROR_SUCCESS) return "<missing>";
    if (type == REG_DWORD) return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(out));
    return out;
}

// The access entries of a file or folder, one a line, as "<SID> allow|deny
// <mask>" (what icacls shows by name).
std::string AccessEntries(const std::string& path) {
    std::vector<BYTE> buffer(4096);
    DWORD needed = 0;
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), static_cast<DWORD>(buffer.size()),
                          &needed))
        return "<unreadable>";
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = NULL;
    if (!GetSecurityDescriptorDacl(buffer.data(), &present, &acl, &defaulted) || !present || !acl)
        return "<no access list: everyone has every right>";
    std::string text;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACE_HEADER* header = NULL;
        if (!GetAce(acl, i, reinterpret_cast<void**>(&header))) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) continue;
        ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        char* sid = NULL;
        ConvertSidToStringSidA(&ace->SidStart, &sid);
        char mask[16];
        snprintf(mask, sizeof mask, "0x%lx", static_cast<unsigned long>(ace->Mask));
        text += std::string(sid ? sid : "?") + (header->AceType == ACCESS_ALLOWED_ACE_TYPE ? " allow " : " deny ") +
                mask + "\n";
        LocalFree(sid);
    }
    return text;
}

// Whether an allowing entry for Everyone (S-1-1-0) gives a right to write
// into, or to delete, what the path names.
bool EveryoneMayWrite(const std::string& entries) {
    const DWORD kWriting = GENERIC_ALL | GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD |
                           WRITE_DAC | WRITE_OWNER;
    size_t at = 0;
    while ((at = entries.find("S-1-1-0 allow ", at)) != std::string::npos) {
        at += 14;
        if (strtoul(entries.c_str() + at, NULL, 16) & kWriting) return true;
    }
    return false;
}

BOOL CALLBACK CollectText(HWND w, LPARAM lp) {
    auto* found = reinterpret_cast<std::pair<DWORD, std::string>*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == found->first && IsWindowVisible(w))
        found->second += "\n[" + SetupRun::text(w) + "] " + SetupRun::messageText(w);
    return TRUE;
}

// The titles and texts of a process's visible windows, for a failure message.
std::string VisibleTexts(DWORD pid) {
    std::pair<DWORD, std::string> found(pid, "");
    EnumWindows(CollectText, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

// The differences one a line, for a failure message; of a long list its
// number and the first 40.
std::string Lines(const std::vector<std::string>& differences) {
    std::string text;
    if (differences.size() > 40) text = "\n  " + std::to_string(differences.size()) + " differences, the first 40:";
    for (size_t i = 0; i < differences.size() && i < 40; ++i) text += "\n  " + differences[i];
    return text;
}

void RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            std::string path = folder + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // also what a test made read-only
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// Every file and folder below a folder, one a line, for a failure message.
std::string TreeListing(const std::string& folder) {
    std::string text;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return text;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = folder + "\\" + name;
        text += "\n  " + path + ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? " (read-only)" : "");
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) text += TreeListing(path);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return text;
}

// Restarts the prefix as Windows restarts: "wineboot -r" carries out the
// renames and deletions queued for the restart (PendingFileRenameOperations,
// which belong to this test program's own prefix).
void RestartPrefix() {
    char command[] = "wineboot.exe -r";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0) << "wineboot -r did not end";
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// Writes a source file with the given time of last write (UTC).
void WriteSource(const WinTempDir& folder, const std::string& name, const std::string& bytes, WORD month) {
    std::string path = folder.write(name, bytes);
    SYSTEMTIME when = {2026, month, 0, 10, 12, 0, 0, 0};
    FILETIME time;
    SystemTimeToFileTime(&when, &time);
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    SetFileTime(file, NULL, NULL, &time);
    CloseHandle(file);
}

// Whether a process runs the program of that file name.
bool ProgramRuns(const char* name) {
    HANDLE list = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32First(list, &entry); more && !found; more = Process32Next(list, &entry))
        found = _stricmp(entry.szExeFile, name) == 0;
    CloseHandle(list);
    return found;
}

// Stops the service of the installation and waits until it has stopped.
void StopService() {
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceA(manager, "QvRundlauf", SERVICE_STOP | SERVICE_QUERY_STATUS) : NULL;
    SERVICE_STATUS status = {};
    if (service && ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        DWORD start = GetTickCount();
        while (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED &&
               GetTickCount() - start < 20000)
            Sleep(50);  // the service manager reports no event for it
    }
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
}

// What a run that failed half-way may have left: each run starts without it.
void RemoveLeftovers() {
    if (SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS)) {
        if (SC_HANDLE service = OpenServiceA(manager, "QvRundlauf", SERVICE_ALL_ACCESS)) {
            SERVICE_STATUS status;
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            DeleteService(service);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }
    for (const char* key : {"Software\\Quorvantis Rundlauf", "Software\\Classes\\.qvrt", "Software\\Classes\\qvrtfile",
                            "Software\\Classes\\.qvrp", "Software\\Classes\\qvrpfile",
                            "Software\\Classes\\QvRoundTrip.Module",
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QvRundlauf",
                            "System\\CurrentControlSet\\Services\\EventLog\\Application\\QvRundlauf"}) {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quorvantis Rundlauf");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quorvantis Rundlauf");
    HKEY shared;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls", &shared) == ERROR_SUCCESS) {
        RegDeleteValueA(shared, (kTarget + "\\gemeinsam.dll").c_str());
        RegCloseKey(shared);
    }
    WriteProfileStringA("mail", "QvRundlauf", NULL);
    RemoveTree(kTarget);
    RemoveTree(kCommonPrograms + "\\Quorvantis Rundlauf");
    DeleteFileA((kCommonDesktop + "\\Rundlauf.lnk").c_str());
    DeleteFileA((kCommonStartup + "\\Rundlauf-Start.lnk").c_str());
}

class SetupRoundTrip : public testing::Test {
protected:
    void SetUp() override {
        // Everything the test itself sets up comes before the first snapshot
        // and goes after the last one.
        ASSERT_TRUE(CopyInto(kSetupExe, source.path()));
        ASSERT_TRUE(CopyInto(kUnzipLibrary, source.path(), "unzip32.dll"));
        ASSERT_TRUE(CreateDirectoryA(source.file("disk2").c_str(), NULL));
        ASSERT_TRUE(CopyInto(kModule, source.path(), "rtmodule.dll"));
        ASSERT_TRUE(CopyInto(kService, source.path(), "dienst.exe"));
        ASSERT_TRUE(CopyInto(kLzSource, source.path(), "lzdata.tx_"));
        ASSERT_TRUE(CopyInto(kZipArchive, source.file("disk2"), "handbuch.zip"));
        source.write("programm.exe", "Programm");
        source.write("rundlauf.ini", "[Optionen]\r\nSprache=DEU\r\n");
        source.write("gemeinsam.dll", "gemeinsam genutzt");
        source.write("disk2\\daten.txt", "Daten von Diskette 2");
        source.write("appsetup.inf", script());
        RemoveLeftovers();
        // Windows always has the key of the shared files' counts; a new Wine
        // prefix has it only once a program made it.
        HKEY shared;
        if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls", &shared) ==
            ERROR_SUCCESS)
            RegCloseKey(shared);
        GetProfileStringA("Intl", "sLanguage", "", savedLanguage, sizeof savedLanguage);
        WriteProfileStringA("Intl", "sLanguage", "DEU");
        // Without a window manager Wine waits for each closing window unless
        // the program's windows are unmanaged.
        for (const char* program : {"setup.exe", "sweepout.exe"}) {
            HKEY key;
            std::string path = std::string("Software\\Wine\\AppDefaults\\") + program + "\\X11 Driver";
            if (RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key) == ERROR_SUCCESS) {
                RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
                RegCloseKey(key);
            }
        }
    }
    void TearDown() override { WriteProfileStringA("Intl", "sLanguage", savedLanguage[0] ? savedLanguage : NULL); }

    std::string script() const {
        return "[dialogdeu]\ncaption=\"Rundlauf Setup\"\nappname=\"Quorvantis Rundlauf\"\n"
               "defdir32=\"Quorvantis Rundlauf\"\n"
               "[needed.space]\nminspace=0\nminwindows=0\n"
               "[disks]\n1=.,\"Diskette 1\"\n2=" + source.file("disk2") + ",\"Diskette 2\"\n"
               "[app.copy.appstuff]\n#programm,$(APPPATH)\n#daten,$(APPPATH)\\Daten\n"
               "[programm]\n"
               "1:programm.exe,\"Programm\",10\n"
               "1:rundlauf.ini,\"Einstellungen\",10\n"
               "1:lzdata.txt,\"Gepackt\",10\n"
               "1:rtmodule.dll,\"Modul\",10,$(DLLSELFREGISTER)\n"
               "1:gemeinsam.dll,\"Gemeinsam\",10,$(SHARED)\n"
               "1:dienst.exe,\"Dienst\",10\n"
               "[daten]\n"
               "2:daten.txt,\"Daten\",10\n"
               "2:handbuch.zip,\"Handbuch\",10\n"
               "[REGISTRY]\n"
               "\"HKEY_CURRENT_USER\\Software\\Quorvantis Rundlauf\\Einstellungen\\Ordner\"=$(APPPATH)\n"
               "\"HKEY_LOCAL_MACHINE\\Software\\Quorvantis Rundlauf\\Zähler\"=$DWORD(3)\n"
               "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QvRundlauf\\"
               "UninstallString=\"" + kSweepoutExe + " $(APPPATH)\\morlin.log\"\n"
               "[ASSOCIATIONS]\n"
               "qvrt,\"Rundlauf-Datei\",open,\"$(APPPATH)\\programm.exe %1\",$(APPPATH)\\programm.exe,text/x-qvrt\n"
               "qvrp,\"Rundlauf-Druck\",\"print,all\",\"$(APPPATH)\\programm.exe /p %1\",$(APPPATH)\\programm.exe,\n"
               // A bare INI file name is the Windows folder's, for setup and
               // sweepout alike (sweepout does not expand macros).
               "[INI]\n"
               "$(APPPATH)\\rundlauf,Optionen,Ordner,$(APPPATH)\n"
               "win,mail,QvRundlauf,$(APPPATH)\n"
               "[progman.groups]\n\"Quorvantis Rundlauf\"\n"
               "[progman.deugroups]\ndesktop\nstartup\n"
               "[\"Quorvantis Rundlauf\"]\n"
               "Rundlauf,$(APPPATH)\\programm.exe,$(APPPATH)\\programm.exe,0,$(APPPATH)\\Daten,/rund,\"Quorvantis Rundlauf\"\n"
               "Handbuch,$(APPPATH)\\Daten\\docs\\sub\\readme.txt\n"
               "[desktop]\nRundlauf,$(APPPATH)\\programm.exe\n"
               "[startup]\nRundlauf-Start,$(APPPATH)\\programm.exe,,,,/start\n"
               "[worldwriteable]\n$(APPPATH)\\Daten\n"
               "[Exec]\n$(APPPATH)\\dienst.exe,/install\n"
               // What the entries above leave that the log does not name by
               // itself: the service's own file, the keys of the values and
               // associations, the service.
               "[app.unsetup.files]\n$(APPPATH)\\dienst.log\n"
               "[app.unsetup.regkey]\n"
               "\"HKEY_CURRENT_USER\\Software\\Quorvantis Rundlauf\\Einstellungen\"\n"
               "\"HKEY_CURRENT_USER\\Software\\Quorvantis Rundlauf\"\n"
               "\"HKEY_LOCAL_MACHINE\\Software\\Quorvantis Rundlauf\"\n"
               "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QvRundlauf\n"
               "HKEY_CLASSES_ROOT\\.qvrt\n"
               "HKEY_CLASSES_ROOT\\qvrtfile\\DefaultIcon\n"
               "HKEY_CLASSES_ROOT\\qvrtfile\\shell\\open\\Command\n"
               "HKEY_CLASSES_ROOT\\qvrtfile\\shell\\open\n"
               "HKEY_CLASSES_ROOT\\qvrtfile\\shell\n"
               "HKEY_CLASSES_ROOT\\qvrtfile\n"
               "HKEY_CLASSES_ROOT\\.qvrp\n"
               "HKEY_CLASSES_ROOT\\qvrpfile\\DefaultIcon\n"
               "HKEY_CLASSES_ROOT\\qvrpfile\\shell\n"
               "HKEY_CLASSES_ROOT\\qvrpfile\n"
               "[app.unsetup.services]\nQvRundlauf\n";
    }

    // The target page (the target folder typed) and the terms page.
    static void passPages(SetupRun& run) {
        HWND page = run.waitForDialog(page::TargetEdit);
        ASSERT_TRUE(page);
        SetupRun::setItemText(page, page::TargetEdit, kTarget);
        SetupRun::click(page, kNext);
        page = run.waitForDialog(page::TermsAccept);
        ASSERT_TRUE(page);
        SetupRun::setChecked(page, page::TermsAccept, true);
        SetupRun::click(page, kNext);
    }

    // Waits for the window `wanted` finds, meanwhile answering No to the
    // questions of a run over an installation: whether to overwrite a file
    // newer than its source (the INI file that the INI entries changed), and
    // whether to restart.
    HWND waitAnswering(SetupRun& run, const std::function<HWND(DWORD)>& wanted, DWORD timeoutMs = 90000) {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < timeoutMs) {
            for (const char* question : {"Soll sie überschrieben werden", "neu gestartet werden"})
                if (HWND box = run.waitForMessageBox(question, 0)) {
                    questions.push_back(question);
                    SetupRun::click(box, kNo);
                    run.waitGone(box);
                }
            if (HWND found = wanted(100)) return found;
        }
        return NULL;
    }

    // Runs setup through its pages into the target folder up to its closing
    // message and its end (a large product: a longer wait for the message).
    void install(DWORD timeoutMs = 90000) {
        SetupRun run(source.file("setup.exe"));
        passPages(run);
        if (HasFatalFailure()) return;
        HWND done = waitAnswering(run, [&](DWORD ms) { return run.waitForMessageBox(kDone, ms); }, timeoutMs);
        ASSERT_TRUE(done) << WinTempDir::read(kTarget + "\\morlin.log") << VisibleTexts(run.processId());
        SetupRun::click(done, IDOK);
        EXPECT_EQ(run.waitExit(), 1);
    }

    // The head of the smaller products' scripts: names, no space check, the
    // first disk beside setup.
    static std::string scriptHead() {
        return "[dialogdeu]\ncaption=\"Rundlauf Setup\"\nappname=\"Quorvantis Rundlauf\"\n"
               "defdir32=\"Quorvantis Rundlauf\"\n"
               "[needed.space]\nminspace=0\nminwindows=0\n"
               "[disks]\n1=.,\"Diskette 1\"\n";
    }

    // Installs a product of the two files kTwoFiles, each holding its name and
    // " 1", last written in January.
    void installTwoFiles() {
        source.write("appsetup.inf", scriptHead() +
                                         "[app.copy.appstuff]\n#programm,$(APPPATH)\n"
                                         "[programm]\n"
                                         "1:programm.exe,\"Programm\",10\n"
                                         "1:hilfe.txt,\"Hilfe\",10\n");
        for (const char* name : kTwoFiles) WriteSource(source, name, std::string(name) + " 1", 1);
        install();
    }

    // Checks what the installation made; `serviceRunning`: whether its
    // service is expected to run.
    void expectEverythingInstalled(bool serviceRunning = true);

    // Runs sweepout on the installation's log: confirm, wait, OK.
    static void uninstall() { RunSweepout(kSweepoutExe, kTarget + "\\morlin.log"); }

    WinTempDir source;
    char savedLanguage[16] = "";
    std::vector<std::string> questions;  // asked by setup and answered No
};

void SetupRoundTrip::expectEverythingInstalled(bool serviceRunning) {
    const std::string t = kTarget;
    // Files from both disks, one expanded from its LZ source, a ZIP source's
    // members in their folders, the file the installed program made.
    EXPECT_EQ(WinTempDir::read(t + "\\programm.exe"), "Programm");
    EXPECT_EQ(WinTempDir::read(t + "\\lzdata.txt"), WinTempDir::read(kLzText));
    EXPECT_EQ(WinTempDir::read(t + "\\Daten\\daten.txt"), "Daten von Diskette 2");
    EXPECT_EQ(WinTempDir::read(t + "\\Daten\\docs\\raw.dat"), "stored bytes\n");
    EXPECT_TRUE(WinTempDir::exists(t + "\\Daten\\docs\\sub\\readme.txt"));
    EXPECT_TRUE(WinTempDir::exists(t + "\\dienst.log"));

    // Registry values, the module's own registration, the shared file's count.
    const HKEY machine = HKEY_LOCAL_MACHINE;
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, "Software\\Quorvantis Rundlauf\\Einstellungen", "Ordner"), t);
    EXPECT_EQ(RegString(machine, "Software\\Quorvantis Rundlauf", "Zähler"), "dword:3");
    EXPECT_EQ(RegString(machine, "Software\\Classes\\QvRoundTrip.Module\\CurVer", NULL), "QvRoundTrip.Module.1");
    EXPECT_EQ(RegString(machine, "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDlls", (t + "\\gemeinsam.dll").c_str()),
              "dword:1");

    // The associations, through HKEY_CLASSES_ROOT; a verb with a comma in it.
    const HKEY classes = HKEY_CLASSES_ROOT;
    EXPECT_EQ(RegString(classes, ".qvrt", NULL), "qvrtfile");
    EXPECT_EQ(RegString(classes, "qvrtfile", NULL), "Rundlauf-Datei");
    EXPECT_EQ(RegString(classes, "qvrtfile", "Content Type"), "text/x-qvrt");
    EXPECT_EQ(RegString(classes, "qvrtfile\\DefaultIcon", NULL), t + "\\programm.exe");
    EXPECT_EQ(RegString(classes, "qvrtfile\\shell\\open\\Command", NULL), t + "\\programm.exe %1");
    EXPECT_EQ(RegString(classes, ".qvrp", NULL), "qvrpfile");
    EXPECT_EQ(RegString(classes, "qvrpfile\\shell\\print,all\\Command", NULL), t + "\\programm.exe /p %1");

    // INI entries: in the installed file beside what it held, and in WIN.INI.
    char value[MAX_PATH] = "";
    GetPrivateProfileStringA("Optionen", "Ordner", "", value, sizeof value, (t + "\\rundlauf.ini").c_str());
    EXPECT_EQ(std::string(value), t);
    GetPrivateProfileStringA("Optionen", "Sprache", "", value, sizeof value, (t + "\\rundlauf.ini").c_str());
    EXPECT_EQ(std::string(value), "DEU");
    GetProfileStringA("mail", "QvRundlauf", "", value, sizeof value);
    EXPECT_EQ(std::string(value), t);

    // The shortcuts of the program group, the desktop and the start-up group.
    const std::string group = kCommonPrograms + "\\Quorvantis Rundlauf";
    EXPECT_EQ(LinkFields(group + "\\Rundlauf.lnk", source),
              "Local path=" + t + "\\programm.exe\nWorking directory=" + t + "\\Daten\n"
              "Command line arguments=/rund\nIcon location=" + t + "\\programm.exe\nIcon index=0\n"
              "Description=Quorvantis Rundlauf\n");
    EXPECT_EQ(LinkFields(group + "\\Handbuch.lnk", source),
              "Local path=" + t + "\\Daten\\docs\\sub\\readme.txt\nWorking directory=" + t + "\nIcon index=0\n");
    EXPECT_EQ(LinkFields(kCommonDesktop + "\\Rundlauf.lnk", source),
              "Local path=" + t + "\\programm.exe\nWorking directory=" + t + "\nIcon index=0\n");
    EXPECT_EQ(LinkFields(kCommonStartup + "\\Rundlauf-Start.lnk", source),
              "Local path=" + t + "\\programm.exe\nWorking directory=" + t + "\nCommand line arguments=/start\n"
              "Icon location=\nIcon index=0\n");  // an empty icon field, as written

    // The service the installation's program set up (and started).
    SC_HANDLE manager = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceA(manager, "QvRundlauf", SERVICE_QUERY_STATUS) : NULL;
    SERVICE_STATUS status = {};
    EXPECT_TRUE(service && QueryServiceStatus(service, &status));
    EXPECT_EQ(status.dwCurrentState, static_cast<DWORD>(serviceRunning ? SERVICE_RUNNING : SERVICE_STOPPED));
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);

    // The folder open to all users lets them change files, yet gives nobody
    // the right to take it over: no entry for Everyone that writes.  (Wine
    // keeps an access list as the Unix mode; an entry for Users has none.)
    std::string entries = AccessEntries(t + "\\Daten");
    EXPECT_FALSE(EveryoneMayWrite(entries)) << entries;
}

// Every kind of entry is installed as the script says, read back through the
// registry, the INI files, an independent reader of the shortcut files and
// the access list; sweepout then takes all of it away again.
TEST_F(SetupRoundTrip, EveryKindOfEntryIsInstalledAndSweepoutLeavesThePrefixAsItWas) {
    PrefixSnapshot before = TakePrefixSnapshot();
    install();
    if (HasFatalFailure()) return;
    expectEverythingInstalled();
    EXPECT_TRUE(ProgramRuns("dienst.exe"));

    uninstall();
    EXPECT_FALSE(ProgramRuns("dienst.exe"));  // the service was stopped, not just forgotten
    PrefixSnapshot after = TakePrefixSnapshot();
    std::vector<std::string> left = SnapshotDifferences(before, after);
    EXPECT_TRUE(left.empty()) << Lines(left);
}

// An update over installed files that were made read-only: the old copies
// it moves aside go at once, so after sweepout and a restart nothing of the
// target folder stays.
TEST_F(SetupRoundTrip, UpdateOverReadOnlyFilesLeavesNothingAfterSweepoutAndRestart) {
    installTwoFiles();
    if (HasFatalFailure()) return;
    for (const char* name : kTwoFiles)
        ASSERT_TRUE(SetFileAttributesA((kTarget + "\\" + name).c_str(), FILE_ATTRIBUTE_READONLY)) << name;

    for (const char* name : kTwoFiles) WriteSource(source, name, std::string(name) + " 2", 2);
    install();
    if (HasFatalFailure()) return;
    for (const char* name : kTwoFiles) EXPECT_EQ(WinTempDir::read(kTarget + "\\" + name), std::string(name) + " 2");
    EXPECT_TRUE(questions.empty()) << questions.front();

    uninstall();
    RestartPrefix();
    EXPECT_FALSE(WinTempDir::exists(kTarget)) << "left:" << TreeListing(kTarget);
}

// A second installation over the first, then one sweepout: nothing of either
// run stays.
TEST_F(SetupRoundTrip, InstallingTwiceThenSweepoutLeavesThePrefixAsItWas) {
    PrefixSnapshot before = TakePrefixSnapshot();
    install();
    if (HasFatalFailure()) return;
    // The service runs the installed program; a second run would replace it
    // only at the next restart (see the cancelled repair), so it is stopped
    // first, as for any update of a running program.  The second run's
    // program starts it again.
    StopService();
    install();
    if (HasFatalFailure()) return;
    expectEverythingInstalled();

    uninstall();
    std::vector<std::string> left = SnapshotDifferences(before, TakePrefixSnapshot());
    EXPECT_TRUE(left.empty()) << Lines(left);
}

// A repair cancelled in the middle of its copy phase (its second disk is
// missing, the user ends setup in the copy-error dialog) leaves the
// installation whole, and one sweepout then removes what both runs made.
TEST_F(SetupRoundTrip, CancelledRepairKeepsTheInstallationAndSweepoutRemovesBoth) {
    PrefixSnapshot before = TakePrefixSnapshot();
    install();
    if (HasFatalFailure()) return;
    StopService();  // as before any update of a running program
    PrefixSnapshot installed = TakePrefixSnapshot();

    ASSERT_TRUE(MoveFileA(source.file("disk2").c_str(), source.file("disk2-away").c_str()));
    {
        SetupRun run(source.file("setup.exe"));
        passPages(run);
        HWND disk = waitAnswering(run, [&](DWORD ms) { return run.waitForDialog(kDiskPath, {page::TermsAccept}, ms); });
        ASSERT_TRUE(disk);
        SetupRun::click(disk, IDCANCEL);
        HWND error = run.waitForDialog(kCopyErrorRetry, {page::ProgressBar});
        ASSERT_TRUE(error);
        SetupRun::click(error, kCopyErrorEnd);
        EXPECT_EQ(run.waitExit(), 0);
    }
    ASSERT_TRUE(MoveFileA(source.file("disk2-away").c_str(), source.file("disk2").c_str()));
    // The files of the first disk were copied again, so their times may differ,
    // and the log may have grown; nothing is missing and no content changed.
    std::vector<std::string> changed =
        SnapshotDifferences(installed, TakePrefixSnapshot(), {"file *.dll", "file *.exe", "file *\\morlin.log"});
    EXPECT_TRUE(changed.empty()) << Lines(changed);
    expectEverythingInstalled(false);

    uninstall();
    std::vector<std::string> left = SnapshotDifferences(before, TakePrefixSnapshot());
    EXPECT_TRUE(left.empty()) << Lines(left);
}

// Every file below a folder (folders not counted).
size_t CountFiles(const std::string& folder) {
    size_t count = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            count += CountFiles(folder + "\\" + name);
        else
            ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

// A product of 10,000 small files in 100 folders, each file on a line of its
// own in the script (a script of about a megabyte), paths of about 100
// characters, and a folder at the longest legal path holding files whose
// paths are 259 characters long: setup installs every file, and one sweepout
// takes every file and folder away again.  Its removal log has more than
// 10,000 lines.
TEST_F(SetupRoundTrip, ProductOfTenThousandFilesIsInstalledAndRemovedWhole) {
    const int kFolders = 100, kFilesPerFolder = 100;
    std::string script = scriptHead() + "[app.copy.appstuff]\n";
    std::string sections;
    char name[64];
    for (int folder = 0; folder < kFolders; ++folder) {
        snprintf(name, sizeof name, "Ordner %03d der Produktdateien", folder);
        const std::string folderName = name;
        snprintf(name, sizeof name, "o%03d", folder);
        const std::string section = name;
        script += "#" + section + ",\"$(APPPATH)\\" + folderName + "\"\n";
        ASSERT_TRUE(CreateDirectoryA(source.file(section).c_str(), NULL));
        sections += "[" + section + "]\n";
        for (int file = 0; file < kFilesPerFolder; ++file) {
            snprintf(name, sizeof name, "Datei %05d aus dem Produkt.dat", folder * kFilesPerFolder + file);
            source.write(section + "\\" + name, name);
            sections += "\"1:" + section + "\\" + name + "\",,1\n";
        }
    }
    // The longest legal paths: a folder of 246 characters below the target
    // (the longest in which Windows can still make a temporary file name, as
    // setup does for an update; the target page refuses a longer one),
    // holding files whose paths are 259 characters long (MAX_PATH with its
    // NUL).
    const size_t kFolderLength = MAX_PATH - 14;
    const std::string fileName = "Lange 00.dat";
    std::string deep = kTarget;
    std::string relative;
    while (deep.size() + 1 < kFolderLength) {
        std::string part(std::min<size_t>(39, kFolderLength - deep.size() - 1), 'x');
        deep += "\\" + part;
        relative += (relative.empty() ? "" : "\\") + part;
    }
    ASSERT_EQ(deep.size(), kFolderLength) << deep;
    ASSERT_EQ(deep.size() + 1 + fileName.size(), static_cast<size_t>(MAX_PATH - 1));
    ASSERT_TRUE(CreateDirectoryA(source.file("lang").c_str(), NULL));
    script += "#lang,\"$(APPPATH)\\" + relative + "\"\n";
    sections += "[lang]\n";
    for (char digit = '0'; digit <= '4'; ++digit) {
        std::string longName = fileName;
        longName[7] = digit;
        source.write("lang\\" + longName, longName);
        sections += "\"1:lang\\" + longName + "\",,1\n";
    }
    source.write("appsetup.inf", script + sections);

    PrefixSnapshot before = TakePrefixSnapshot();
    install(240000);
    if (HasFatalFailure()) return;
    EXPECT_EQ(CountFiles(kTarget), static_cast<size_t>(kFolders * kFilesPerFolder + 5 + 1));  // and the log
    EXPECT_EQ(WinTempDir::read(kTarget + "\\Ordner 099 der Produktdateien\\Datei 09999 aus dem Produkt.dat"),
              "Datei 09999 aus dem Produkt.dat");
    EXPECT_EQ(WinTempDir::read(deep + "\\Lange 04.dat"), "Lange 04.dat");

    uninstall();
    std::vector<std::string> left = SnapshotDifferences(before, TakePrefixSnapshot());
    EXPECT_TRUE(left.empty()) << Lines(left);
    EXPECT_FALSE(WinTempDir::exists(kTarget)) << "left:" << CountFiles(kTarget) << " files";
}

// An update while an installed file is held open without sharing: setup
// leaves the new copy beside it ("ins....tmp") and queues its rename for the
// restart.  The user says No to the restart; once the file is free, sweepout
// removes the product, and the restart then brings nothing back: no file and
// no folder of the target stays.
TEST_F(SetupRoundTrip, UpdateOverAFileHeldOpenLeavesNothingAfterSweepoutAndRestart) {
    installTwoFiles();
    if (HasFatalFailure()) return;

    const std::string held = kTarget + "\\programm.exe";
    HANDLE handle = CreateFileA(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    for (const char* name : kTwoFiles) WriteSource(source, name, std::string(name) + " 2", 2);
    install();
    CloseHandle(handle);
    if (HasFatalFailure()) return;
    // The replacement waits for the restart, which the user declined.
    ASSERT_EQ(questions, std::vector<std::string>{"neu gestartet werden"});
    EXPECT_EQ(WinTempDir::read(held), "programm.exe 1");
    EXPECT_EQ(WinTempDir::read(kTarget + "\\hilfe.txt"), "hilfe.txt 2");

    uninstall();
    RestartPrefix();
    EXPECT_FALSE(WinTempDir::exists(kTarget)) << "left:" << TreeListing(kTarget);
}

}  // namespace
