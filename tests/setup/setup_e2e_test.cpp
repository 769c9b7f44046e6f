// setup.exe run from end to end under Wine with real scripts, driven from
// outside through its dialogs as a user would drive it.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "setup_fixture.h"
#include "win_temp_dir.h"

namespace {

const std::string kSetupExe = WindowsPath(QV_SETUP_EXE);
const std::string kEnglishDriver = WindowsPath(QV_SET32ENG_DLL);
const std::string kRecorder = WindowsPath(QV_RECORDER_EXE);
const std::string kSoundLibrary = WindowsPath(QV_SONAFIX_DLL);
const std::string kRunDllModule = WindowsPath(QV_RUNDLL_DLL);
const std::string kSweepoutExe = WindowsPath(QV_SWEEPOUT_EXE);
const std::string kScreenshotsUnix = QV_SCREENSHOT_DIR_UNIX;

const int kYes = 6, kNo = 7;
const int kNext = 1, kCancel = 2, kBack = 9, kHelp = 57670;
const int kDiskPath = 11, kDiskLabel = 12;
const int kCopyErrorText = 4001, kCopyErrorEnd = 4, kCopyErrorRetry = 5;

// Copy lists: two files for every disk pass, one folder per module.
const char kCopyLists[] =
    "[disks]\n1=.,\"Diskette 1\"\n"
    "[app.copy.appstuff]\n#files,$(APPPATH)\n"
    "[files]\n1:liesmich.txt,\"Liesmich\",10\n1:daten.txt,\"Daten\",10\n"
    "[modA]\n#modA.files,$(APPPATH)\\A\n[modA.files]\n1:a.txt,\"Modul A\",10\n"
    "[modB]\n#modB.files,$(APPPATH)\\B\n[modB.files]\n1:b.txt,\"Modul B\",10\n"
    "[modC]\n#modC.files,$(APPPATH)\\C\n[modC.files]\n1:c.txt,\"Modul C\",10\n";

const char kQuitQuestion[] = "Möchten Sie Setup wirklich beenden";
const char kDone[] = "Installation der Anwendung beendet.";

void Screenshot(HWND window, const std::string& name) {
    CreateDirectoryA(("Z:" + kScreenshotsUnix).c_str(), NULL);
    EXPECT_TRUE(SaveScreenshot(window, kScreenshotsUnix + "/" + name + ".png")) << name;
}

class SetupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyInto(kSetupExe, folder.path()));
        // No driver beside setup and a language without one: setup's own German.
        GetProfileStringA("Intl", "sLanguage", "", savedLanguage, sizeof savedLanguage);
        WriteProfileStringA("Intl", "sLanguage", "DEU");
        event = CreateEventA(NULL, TRUE, FALSE, eventName().c_str());
        // Without a window manager on the test display, Wine maximises only
        // windows it manages itself (setup.exe alone).
        HKEY key;
        if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\setup.exe\\X11 Driver", &key) ==
            ERROR_SUCCESS) {
            RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
            RegCloseKey(key);
        }
    }
    void TearDown() override {
        SetEvent(event);
        CloseHandle(event);
        WriteProfileStringA("Intl", "sLanguage", savedLanguage[0] ? savedLanguage : NULL);
    }

    std::string eventName() const { return "qv-setup-test-" + std::to_string(GetCurrentProcessId()); }
    std::string target() const { return folder.file("Ziel\\Anwendung"); }
    std::string record() const { return folder.file("record.txt"); }
    // A script line that starts the recorder with `tag` (and, when asked,
    // keeps it running until the test sets its event).
    std::string recorderLine(const std::string& tag, bool hold = false) const {
        return "\"" + kRecorder + "\",\"" + record() + " " + tag + (hold ? " " + eventName() : "") + "\"\n";
    }
    void writeScript(const std::string& text) { folder.write("appsetup.inf", text); }
    // `dialogLines`: more keys of section "dialogdeu".
    std::string baseScript(const std::string& dialogLines = "") const {
        return "[dialogdeu]\ncaption=\"Testanwendung Setup\"\nappname=Testanwendung\ndefdir32=Testanwendung\n" +
               dialogLines + "[ExecAtStart]\n" + recorderLine("atstart");
    }
    std::string fullScript() const {
        return baseScript() +
               "[Types]\nStandard=type.standard\nBenutzerdefiniert=type.custom\n"
               "[type.standard]\nselectedmodules=modA\ndescription=\"Alles Nötige\\nfür die meisten\"\n"
               "[type.custom]\nselectedmodules=modC,modA\nspecial=UserDef\ndescription=\"Sie wählen\"\n"
               "[ModulesDeu]\nmodA,\"Modul A\"\nmodB,\"Modul B\"\nmodC,\"Modul C\"\n";
    }

    // Target page: type the target folder and go on once "ExecAtStart" ran.
    HWND passTargetPage(SetupRun& run, HWND page, const std::string& folderTyped) {
        EXPECT_TRUE(WaitForFileText(record(), "atstart"));
        SetupRun::setItemText(page, page::TargetEdit, folderTyped);
        SetupRun::click(page, kNext);
        return run.waitForDialog(page::TermsAccept);
    }
    static void acceptTerms(HWND page) {
        SetupRun::setChecked(page, page::TermsAccept, true);
        SetupRun::click(page, kNext);
    }
    HWND passTermsPage(SetupRun& run, HWND page) {
        acceptTerms(page);
        return run.waitForDialog(page::TypeList);
    }
    // The closing message, OK: setup ends after its shut-down.
    static void confirmEnd(SetupRun& run) {
        HWND done = run.waitForMessageBox(kDone);
        ASSERT_TRUE(done);
        SetupRun::click(done, IDOK);
        EXPECT_EQ(run.waitExit(), 1);
    }
    // Cancel on a page, Yes to the question: setup ends after its shut-down.
    static void cancelSetup(SetupRun& run, HWND page, const char* question = kQuitQuestion) {
        SetupRun::click(page, kCancel);
        HWND box = run.waitForMessageBox(question);
        ASSERT_TRUE(box);
        SetupRun::click(box, kYes);
        EXPECT_EQ(run.waitExit(), 1);
    }
    // The pages in order, reached by Next: 0 target, 1 terms, 2 type, 3 modules.
    HWND goToPage(SetupRun& run, int index) {
        HWND page = run.waitForDialog(page::TargetEdit);
        if (index == 0 || !page) return page;
        page = passTargetPage(run, page, target());
        if (index == 1 || !page) return page;
        page = passTermsPage(run, page);
        if (index == 2 || !page) return page;
        SetupRun::selectListItem(page, page::TypeList, 1);
        SetupRun::click(page, kNext);
        return run.waitForDialog(page::ModuleAnchor, {page::TypeList});
    }

    WinTempDir folder;
    HANDLE event = NULL;
    char savedLanguage[16] = "";
};

TEST_F(SetupTest, FullInstallationThroughEveryPage) {
    writeScript(fullScript() + "[Exec]\n" + recorderLine("exec", true) + kCopyLists);
    folder.write("nutzungsbedingungen.txt", "Bedingungen der Testanwendung");
    // "c.txt" comes only when setup asks for its disk: the copy phase then
    // waits, with its progress dialog open, for as long as the test needs.
    for (const char* name : {"liesmich.txt", "daten.txt", "a.txt", "b.txt"})
        folder.write(name, std::string("Inhalt von ") + name);
    SetupRun run(folder.file("setup.exe"));

    HWND main = run.waitForMainWindow();
    ASSERT_TRUE(main);
    HWND page = run.waitForDialog(page::TargetEdit);
    ASSERT_TRUE(page);
    EXPECT_EQ(SetupRun::text(page), "Testanwendung Setup");
    EXPECT_TRUE(SetupRun::childByText(page, "Zielpfad wählen"));
    EXPECT_NE(SetupRun::itemText(page, page::TargetEdit).find("\\Testanwendung"), std::string::npos);
    Screenshot(page, "page_target");

    // A typed trailing backslash is dropped.
    page = passTargetPage(run, page, target() + "\\");
    ASSERT_TRUE(page);
    EXPECT_EQ(SetupRun::itemText(page, 1008), "Kauf- und Nutzungsbedingungen");
    EXPECT_EQ(SetupRun::itemText(page, 1001), "Bedingungen der Testanwendung");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kNext)));
    SetupRun::setChecked(page, page::TermsAccept, true);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kNext)));
    Screenshot(page, "page_terms");
    SetupRun::click(page, kNext);

    page = run.waitForDialog(page::TypeList);
    ASSERT_TRUE(page);
    HWND list = GetDlgItem(page, page::TypeList);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SetupRun::itemText(page, 1005), "Alles Nötige\r\nfür die meisten");
    SetupRun::selectListItem(page, page::TypeList, 1);
    DWORD start = GetTickCount();
    while (SetupRun::itemText(page, 1005) != "Sie wählen" && GetTickCount() - start < 10000) Sleep(50);
    EXPECT_EQ(SetupRun::itemText(page, 1005), "Sie wählen");
    Screenshot(page, "page_setup_type");
    SetupRun::click(page, kNext);

    // The user-defined type preselects its modules, whatever their order.
    page = run.waitForDialog(page::ModuleAnchor, {page::TypeList});
    ASSERT_TRUE(page);
    EXPECT_EQ(SetupRun::itemText(page, 2000), "Modul A");
    EXPECT_EQ(SetupRun::itemText(page, 2002), "Modul C");
    EXPECT_TRUE(SetupRun::isChecked(page, 2000));
    EXPECT_FALSE(SetupRun::isChecked(page, 2001));
    EXPECT_TRUE(SetupRun::isChecked(page, 2002));
    // Every button of the row below the module rows stays on the page, in
    // the order of the template, none over another (Back and Next touch in
    // the template, so their pixels may share a column).
    RECT client;
    GetClientRect(page, &client);
    LONG right = 0;
    for (int id : {kBack, kNext, kCancel}) {
        SCOPED_TRACE(id);
        RECT r = SetupRun::itemRect(page, GetDlgItem(page, id));
        EXPECT_GE(r.left, right - 1);
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
        right = r.right;
    }
    Screenshot(page, "page_modules");
    SetupRun::setChecked(page, 2001, true);
    SetupRun::setChecked(page, 2000, false);
    SetupRun::click(page, kNext);

    // The missing file holds the copy phase in the insert-disk question, the
    // progress dialog open over the main window.
    HWND disk = run.waitForDialog(kDiskPath, {page::ModuleAnchor});
    ASSERT_TRUE(disk);
    HWND progress = run.waitForDialog(page::ProgressBar);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(IsWindowVisible(progress));
    Screenshot(main, "main_window_with_progress");
    folder.write("c.txt", "Inhalt von c.txt");
    SetupRun::click(disk, IDOK);

    // The "Exec" program holds setup in its final steps (the shortcut step
    // has released the progress dialog), pumping messages.
    ASSERT_TRUE(WaitForFileText(record(), "exec"));
    // F3 while setup waits asks whether to end; No goes on.
    PostMessageA(main, WM_KEYDOWN, VK_F3, 0);
    HWND question = run.waitForMessageBox(kQuitQuestion);
    ASSERT_TRUE(question);
    SetupRun::click(question, kNo);
    ASSERT_TRUE(run.waitGone(question));
    SetEvent(event);

    HWND done = run.waitForMessageBox(kDone);
    ASSERT_TRUE(done);
    std::string lines = WinTempDir::read(record());
    EXPECT_NE(lines.find("exec " + target() + "\n"), std::string::npos) << lines;
    SetupRun::click(done, IDOK);
    EXPECT_EQ(run.waitExit(), 1);

    // The copy lists of every disk and of the modules chosen (B and C, not A).
    EXPECT_EQ(WinTempDir::read(target() + "\\liesmich.txt"), "Inhalt von liesmich.txt");
    EXPECT_EQ(WinTempDir::read(target() + "\\daten.txt"), "Inhalt von daten.txt");
    EXPECT_EQ(WinTempDir::read(target() + "\\B\\b.txt"), "Inhalt von b.txt");
    EXPECT_EQ(WinTempDir::read(target() + "\\C\\c.txt"), "Inhalt von c.txt");
    EXPECT_FALSE(FolderExists(target() + "\\A"));
    std::string log = WinTempDir::read(target() + "\\morlin.log");
    EXPECT_EQ(log.substr(0, 16), "JTestanwendung\r\n") << log;
    EXPECT_NE(log.find("B" + target() + "\\liesmich.txt\r\n"), std::string::npos) << log;
}

// A source that is missing: the insert-disk dialog, then the copy-error
// dialog; its End aborts the installation, which ends with exit code 0.
TEST_F(SetupTest, CopyErrorEndAbortsWithExitCodeZero) {
    writeScript(baseScript() + "[disks]\n1=.,\"Diskette 1\"\n[app.copy.appstuff]\n#files,$(APPPATH)\n"
                "[files]\n1:fehlt.txt,\"Fehlende Datei\",10\n");
    SetupRun run(folder.file("setup.exe"));
    HWND page = goToPage(run, 1);
    ASSERT_TRUE(page);
    acceptTerms(page);

    HWND disk = run.waitForDialog(kDiskPath, {page::TargetEdit});
    ASSERT_TRUE(disk);
    EXPECT_EQ(SetupRun::itemText(disk, kDiskLabel), "Diskette 1");
    Screenshot(disk, "insert_disk");
    SetupRun::click(disk, IDCANCEL);

    HWND error = run.waitForDialog(kCopyErrorRetry, {page::ProgressBar});
    ASSERT_TRUE(error);
    EXPECT_NE(SetupRun::itemText(error, kCopyErrorText).find("Datei nicht gefunden"), std::string::npos);
    Screenshot(error, "copy_error");
    SetupRun::click(error, kCopyErrorEnd);
    EXPECT_EQ(run.waitExit(), 0);
}

// Bytes drawn from a fixed seed: they do not compress and never begin with
// the mark of an LZ-compressed file.
std::string PayloadBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// The names in a folder, sorted ("<none>" when it can't be listed).
std::vector<std::string> NamesIn(const std::string& folderPath) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folderPath + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {"<none>"};
    do
        if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..")) names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that fills up while setup copies: the copy error names the full
// disk in setup's own words, for each way setup writes a file (a new file, a
// file above 16 MiB copied in blocks, the version installation over an older
// copy); End ends setup, and no part-written file is left beside the log.
// The disk is a file system of its own of 1 MiB (the fixture full_disk
// mounts it), where Wine's write returns a short count and no error.
TEST_F(SetupTest, FullDiskIsNamedInTheCopyError) {
    const std::string disk = WindowsPath(QV_FULL_DISK);
    ULARGE_INTEGER freeBytes = {}, totalBytes = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA((disk + "\\").c_str(), &freeBytes, &totalBytes, NULL) &&
                totalBytes.QuadPart <= 4u << 20)
        << disk << " is no small file system of its own: the ctest fixture setup_full_disk_mount mounts one "
                   "(as root) and says why it could not";
    const char kFullDisk[] = "Nicht genügend Speicherplatz auf dem Datenträger (0x70)";
    struct Case {
        const char* name;
        size_t size;
        bool olderCopyThere;
    };
    const Case cases[] = {
        {"a new file", 3u << 20, false},
        {"a file above 16 MiB, copied in blocks", (16u << 20) + 1, false},
        {"over an older copy (version installation)", 3u << 20, true},
    };
    const std::string older = "eine ältere Fassung\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinTempDir onDisk(disk.c_str());
        const std::string target = onDisk.file("Anwendung");
        if (c.olderCopyThere) {
            ASSERT_TRUE(CreateDirectoryA(target.c_str(), NULL));
            onDisk.write("Anwendung\\gross.bin", older);
            HANDLE file = CreateFileA((target + "\\gross.bin").c_str(), FILE_WRITE_ATTRIBUTES, 0, NULL, OPEN_EXISTING,
                                      0, NULL);
            FILETIME year2001 = {0xc89dc000, 0x01c07385};  // 1 January 2001: older than the source
            SetFileTime(file, NULL, NULL, &year2001);
            CloseHandle(file);
        }
        folder.write("gross.bin", PayloadBytes(c.size, 2026));
        writeScript(baseScript() + "[needed.space]\nminspace=0\nminwindows=0\n[disks]\n1=.,\"Diskette 1\"\n"
                                   "[app.copy.appstuff]\n#files,$(APPPATH)\n[files]\n1:gross.bin,\"Große Datei\",10\n");
        SetupRun run(folder.file("setup.exe"));
        HWND page = run.waitForDialog(page::TargetEdit);
        ASSERT_TRUE(page);
        ASSERT_TRUE(WaitForFileText(record(), "atstart"));
        SetupRun::setItemText(page, page::TargetEdit, target);
        SetupRun::click(page, kNext);
        page = run.waitForDialog(page::TermsAccept);
        ASSERT_TRUE(page);
        acceptTerms(page);

        HWND error = run.waitForDialog(kCopyErrorRetry, {page::ProgressBar});
        ASSERT_TRUE(error);
        std::string text = SetupRun::itemText(error, kCopyErrorText);
        std::string unwrapped;  // the dialog's text without its line ends
        for (char ch : text)
            if (ch != '\r' && ch != '\n') unwrapped += ch;
        EXPECT_NE(unwrapped.find("Fehler beim Schreiben: Kann Datei nicht kopieren"), std::string::npos) << text;
        EXPECT_NE(unwrapped.find(std::string("\"") + kFullDisk + "\""), std::string::npos) << text;
        EXPECT_NE(unwrapped.find("\"" + target + "\\gross.bin\""), std::string::npos) << text;
        SetupRun::click(error, kCopyErrorEnd);
        EXPECT_EQ(run.waitExit(), 0);

        // The older copy stays as it was.  Where setup copies itself, the log
        // is all there is beside it: no part of the new file, no temporary
        // copy.  (Wine's VerInstallFileA leaves its own "ver*.tmp" behind
        // when its copy fails, a fault of Wine's that setup does not see.)
        if (c.olderCopyThere) {
            EXPECT_EQ(WinTempDir::read(target + "\\gross.bin"), older);
        } else {
            EXPECT_EQ(NamesIn(target), std::vector<std::string>{"morlin.log"});
        }
    }
}

// A target folder that cannot be created asks whether to choose another: Yes
// goes back to the target page (the progress dialog stays open) and a new log
// starts with the next copy phase; No ends setup at once with exit code 0.
TEST_F(SetupTest, TargetFolderThatCannotBeCreated) {
    const char kQuestion[] = "nicht erstellen";
    writeScript(baseScript() + "[needed.space]\nminspace=0\nminwindows=0\n");
    const std::string unreachable = "Q:\\kein\\Laufwerk";  // no drive Q: in the test prefix
    for (int answer : {kNo, kYes}) {
        SCOPED_TRACE(answer);
        SetupRun run(folder.file("setup.exe"));
        HWND page = passTargetPage(run, run.waitForDialog(page::TargetEdit), unreachable);
        ASSERT_TRUE(page);
        acceptTerms(page);
        HWND question = run.waitForMessageBox(kQuestion);
        ASSERT_TRUE(question);
        SetupRun::click(question, answer);
        if (answer == kNo) {
            EXPECT_EQ(run.waitExit(), 0);
            continue;
        }
        page = run.waitForDialog(page::TargetEdit);
        ASSERT_TRUE(page);
        EXPECT_TRUE(run.waitForDialog(page::ProgressBar, {}, 0));
        SetupRun::setItemText(page, page::TargetEdit, target());
        SetupRun::click(page, kNext);
        ASSERT_TRUE(page = run.waitForDialog(page::TermsAccept));
        acceptTerms(page);
        confirmEnd(run);
        EXPECT_EQ(WinTempDir::read(target() + "\\morlin.log").substr(0, 16), "JTestanwendung\r\n");
    }
}

// What a saved shortcut holds: "target|working folder".
std::string LinkTargetAndFolder(const std::string& path) {
    CoInitialize(NULL);
    std::string result = "<unreadable>";
    IShellLinkA* link = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = NULL;
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(wide, 0))) {
            char linkTarget[MAX_PATH] = "", workingFolder[MAX_PATH] = "";
            link->GetPath(linkTarget, MAX_PATH, NULL, SLGP_RAWPATH);
            link->GetWorkingDirectory(workingFolder, MAX_PATH);
            result = std::string(linkTarget) + "|" + workingFolder;
        }
        if (file) file->Release();
        link->Release();
    }
    CoUninitialize();
    return result;
}

std::string UserRegString(const std::string& key, const char* name) {
    char value[MAX_PATH] = "";
    DWORD size = sizeof value - 1;
    HKEY opened;
    if (RegOpenKeyA(HKEY_CURRENT_USER, key.c_str(), &opened) != ERROR_SUCCESS) return "<no key>";
    if (RegQueryValueExA(opened, name, NULL, NULL, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS)
        value[0] = '\0';
    RegCloseKey(opened);
    return value;
}

// A target typed with trailing blanks and dots in its names is the folder
// that Windows makes of it, and setup uses that one everywhere: the folders
// and files, the removal log and what it names, the registry and the
// shortcuts.  sweepout then removes all of it.
TEST_F(SetupTest, TargetTypedWithTrailingBlanksAndDotsIsUsedAsWindowsMakesIt) {
    const std::string key = "Software\\QuorvantisTests\\Zielnamen";
    const std::string group = "Quorvantis Zielnamen " + std::to_string(GetCurrentProcessId());
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    writeScript(baseScript() + "[disks]\n1=.,\"Diskette 1\"\n"
                "[app.copy.appstuff]\n#files,$(APPPATH)\n#hilfe,$(APPPATH)\\Hilfe\n"
                "[files]\n1:liesmich.txt\n[hilfe]\n1:hilfe.txt\n"
                "[REGISTRY]\nHKEY_CURRENT_USER\\" + key + "\\Ordner=$(APPPATH)\n"
                "[app.unsetup.regkey]\nHKEY_CURRENT_USER\\" + key + "\n"
                "[progman.groups]\n\"" + group + "\"\n[\"" + group + "\"]\nLiesmich,$(APPPATH)\\liesmich.txt\n");
    for (const char* name : {"liesmich.txt", "hilfe.txt"}) folder.write(name, std::string("Inhalt von ") + name);
    SetupRun run(folder.file("setup.exe"));
    HWND page = passTargetPage(run, run.waitForDialog(page::TargetEdit), folder.file("Ziel .\\Anwendung. \\"));
    ASSERT_TRUE(page);
    acceptTerms(page);
    confirmEnd(run);

    EXPECT_EQ(WinTempDir::read(target() + "\\liesmich.txt"), "Inhalt von liesmich.txt");
    EXPECT_EQ(WinTempDir::read(target() + "\\Hilfe\\hilfe.txt"), "Inhalt von hilfe.txt");
    const std::string log = WinTempDir::read(target() + "\\morlin.log");
    EXPECT_EQ(log.find("JTestanwendung\r\n"), 0u) << log;
    for (const std::string& entry : {"G" + folder.file("Ziel"), "G" + target(), "B" + target() + "\\liesmich.txt",
                                     "G" + target() + "\\Hilfe", "B" + target() + "\\Hilfe\\hilfe.txt"})
        EXPECT_NE(log.find("\r\n" + entry + "\r\n"), std::string::npos) << entry << "\n" << log;
    EXPECT_EQ(log.find("Ziel ."), std::string::npos) << log;
    EXPECT_EQ(log.find("Anwendung."), std::string::npos) << log;
    EXPECT_EQ(UserRegString(key, "Ordner"), target());
    size_t at = log.find("\r\nI");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string link = log.substr(at + 3, log.find("\r\n", at + 3) - at - 3);
    EXPECT_EQ(LinkTargetAndFolder(link), target() + "\\liesmich.txt|" + target());

    RunSweepout(kSweepoutExe, target() + "\\morlin.log");
    EXPECT_FALSE(FolderExists(folder.file("Ziel")));
    EXPECT_FALSE(WinTempDir::exists(link));
    EXPECT_EQ(UserRegString(key, "Ordner"), "<no key>");
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

// A target under which a path of the script (here a file in a subfolder)
// would pass the path limit is refused on the target page, with the length
// that fits, before any of its folders is made: one character too long, and
// too long for a path at all.  At exactly the length that fits the
// installation is whole, its removal log too, and sweepout leaves nothing.
TEST_F(SetupTest, TargetTooLongForThePathsOfTheScriptIsRefusedBeforeAnythingIsMade) {
    const std::string sub = "Unterordner", name = "eine-datei-mit-einem-recht-langen-namen.txt";
    writeScript(baseScript() + "[disks]\n1=.,\"Diskette 1\"\n"
                "[app.copy.appstuff]\n#files,$(APPPATH)\n#tief,$(APPPATH)\\" + sub + "\n"
                "[files]\n1:liesmich.txt\n[tief]\n1:" + name + "\n");
    folder.write("liesmich.txt", "kurz");
    folder.write(name, "lang");
    const size_t fits = MAX_PATH - 1 - (1 + sub.size() + 1 + name.size());
    // A target of that many characters in many levels, each a folder that
    // setup would make.
    auto levels = [&](size_t length) {
        std::string t = folder.path();
        for (int i = 1; t.size() + 10 < length; ++i) t += (i < 10 ? "\\Ebene-0" : "\\Ebene-") + std::to_string(i);
        return t + "\\" + std::string(length - t.size() - 1, 'z');
    };
    SetupRun run(folder.file("setup.exe"));
    HWND page = run.waitForDialog(page::TargetEdit);
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForFileText(record(), "atstart"));
    for (size_t length : {fits + 1, size_t(300)}) {
        SCOPED_TRACE(length);
        SetupRun::setItemText(page, page::TargetEdit, levels(length));
        SetupRun::click(page, kNext);
        HWND box = run.waitForMessageBox("Der Zielpfad ist zu lang");
        ASSERT_TRUE(box);
        const std::string figures =
            "höchstens " + std::to_string(fits) + " Zeichen (der angegebene hat " + std::to_string(length) + ")";
        EXPECT_NE(SetupRun::messageText(box).find(figures), std::string::npos) << SetupRun::messageText(box);
        if (length == fits + 1) Screenshot(box, "target_too_long");
        SetupRun::click(box, IDOK);
        ASSERT_TRUE(run.waitGone(box));
        EXPECT_FALSE(run.waitForDialog(page::TermsAccept, {}, 0));
        EXPECT_FALSE(FolderExists(folder.file("Ebene-01")));
    }

    const std::string longest = levels(fits);
    SetupRun::setItemText(page, page::TargetEdit, longest);
    SetupRun::click(page, kNext);
    page = run.waitForDialog(page::TermsAccept);
    ASSERT_TRUE(page);
    acceptTerms(page);
    confirmEnd(run);
    const std::string file = longest + "\\" + sub + "\\" + name;
    ASSERT_EQ(file.size(), size_t(MAX_PATH - 1));
    EXPECT_EQ(WinTempDir::read(file), "lang");
    EXPECT_EQ(WinTempDir::read(longest + "\\liesmich.txt"), "kurz");
    const std::string log = WinTempDir::read(longest + "\\morlin.log");
    EXPECT_EQ(log.find("JTestanwendung\r\n"), 0u) << log;
    EXPECT_NE(log.find("\r\nB" + file + "\r\n"), std::string::npos) << log;
    RunSweepout(kSweepoutExe, longest + "\\morlin.log");
    EXPECT_FALSE(FolderExists(folder.file("Ebene-01")));
}

// What setup asked of the help viewer: WinHelpA sends its request to the
// window of class "MS_WINHELP", here one of the test's own.
struct HelpRequest {
    std::string file;
    UINT command = 0;
    LONG context = 0;
};
HelpRequest lastHelp;

LRESULT CALLBACK HelpViewerStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const BYTE* request = static_cast<const BYTE*>(data->lpData);
        WORD command, pathOffset;
        memcpy(&command, request + 2, 2);
        memcpy(&pathOffset, request + 12, 2);
        if (command != HELP_QUIT) {
            lastHelp.command = command;
            memcpy(&lastHelp.context, request + 4, 4);
            lastHelp.file = pathOffset ? reinterpret_cast<const char*>(request + pathOffset) : "";
        }
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// With the help file beside setup ("SET32" + language + ".HLP") the Help
// buttons stay and call WinHelpA with it; without it they are removed.
TEST_F(SetupTest, HelpButtonsOnlyWithTheHelpFile) {
    writeScript(fullScript());
    {
        SetupRun run(folder.file("setup.exe"));
        HWND page = run.waitForDialog(page::TargetEdit);
        ASSERT_TRUE(page);
        EXPECT_FALSE(GetDlgItem(page, kHelp));
        cancelSetup(run, page);
    }
    folder.write("SET32DEU.HLP", "");
    WNDCLASSA c = {};
    c.lpfnWndProc = HelpViewerStandIn;
    c.hInstance = GetModuleHandleA(NULL);
    c.lpszClassName = "MS_WINHELP";
    RegisterClassA(&c);
    HWND viewer = CreateWindowA("MS_WINHELP", "", 0, 0, 0, 0, 0, NULL, NULL, c.hInstance, NULL);
    ASSERT_TRUE(viewer);
    {
        SetupRun run(folder.file("setup.exe"));
        HWND page = run.waitForDialog(page::TargetEdit);
        ASSERT_TRUE(page);
        ASSERT_TRUE(GetDlgItem(page, kHelp));
        SetupRun::click(page, kHelp);
        DWORD start = GetTickCount();
        while (lastHelp.command == 0 && GetTickCount() - start < 20000) SetupRun::serveMessages(50);
        EXPECT_EQ(lastHelp.command, static_cast<UINT>(HELP_CONTEXT));
        EXPECT_EQ(lastHelp.context, 8000);
        EXPECT_EQ(lastHelp.file, folder.file("SET32DEU.HLP"));
        cancelSetup(run, page);
    }
    DestroyWindow(viewer);
}

// Back: terms and setup type go back to the target page, modules to the
// setup type.  Back on the terms page and Next again: the "ExecAtStart" run of
// the second showing makes the existing target folder the working folder, so
// the terms are then read from there.
TEST_F(SetupTest, BackFromEachPage) {
    writeScript(fullScript());
    folder.write("nutzungsbedingungen.txt", "aus dem Setup-Ordner");
    CreateDirectoryA(folder.file("Ziel").c_str(), NULL);
    CreateDirectoryA(target().c_str(), NULL);
    folder.write("Ziel\\Anwendung\\nutzungsbedingungen.txt", "aus dem Zielordner");
    SetupRun run(folder.file("setup.exe"));

    HWND page = goToPage(run, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(SetupRun::itemText(page, 1001), "aus dem Setup-Ordner");
    SetupRun::click(page, kBack);
    page = run.waitForDialog(page::TargetEdit);
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForFileText(record(), "atstart " + target() + "\n"));
    SetupRun::click(page, kNext);
    page = run.waitForDialog(page::TermsAccept);
    ASSERT_TRUE(page);
    EXPECT_EQ(SetupRun::itemText(page, 1001), "aus dem Zielordner");

    page = passTermsPage(run, page);
    ASSERT_TRUE(page);
    SetupRun::click(page, kBack);
    ASSERT_TRUE(page = run.waitForDialog(page::TargetEdit));
    SetupRun::click(page, kNext);
    ASSERT_TRUE(page = run.waitForDialog(page::TermsAccept));
    page = passTermsPage(run, page);
    ASSERT_TRUE(page);
    SetupRun::selectListItem(page, page::TypeList, 1);
    SetupRun::click(page, kNext);
    page = run.waitForDialog(page::ModuleAnchor, {page::TypeList});
    ASSERT_TRUE(page);
    SetupRun::click(page, kBack);
    EXPECT_TRUE(run.waitForDialog(page::TypeList));
}

// Cancel on the target, setup-type and module pages asks first: No keeps the
// page, Yes ends setup after its shut-down steps (exit code 1).  The terms
// page ends at once.
TEST_F(SetupTest, CancelAtEachPage) {
    writeScript(fullScript());
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        DeleteFileA(record().c_str());
        SetupRun run(folder.file("setup.exe"));
        HWND page = goToPage(run, index);
        ASSERT_TRUE(page);
        SetupRun::click(page, kCancel);
        if (index == 1) {
            EXPECT_EQ(run.waitExit(), 1);
            continue;
        }
        HWND question = run.waitForMessageBox(kQuitQuestion);
        ASSERT_TRUE(question);
        SetupRun::click(question, kNo);
        ASSERT_TRUE(run.waitGone(question));
        EXPECT_TRUE(IsWindowVisible(page));
        cancelSetup(run, page);
    }
}

TEST_F(SetupTest, TermsWithoutFileCanStillBeAccepted) {
    writeScript(baseScript());
    SetupRun run(folder.file("setup.exe"));
    HWND page = goToPage(run, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(SetupRun::itemText(page, 1001), "");
    acceptTerms(page);
    // No "Types" and no "ModulesDeu": straight on to copying and the end.
    confirmEnd(run);
}

// Terms longer than the box, one line per paragraph as the box wraps them:
// the page opens at the first line with nothing selected, also when it is
// shown a second time after Back.
TEST_F(SetupTest, TermsOpenAtTheTopWithNothingSelected) {
    writeScript(baseScript());
    const std::string firstLine = "Lizenzbedingungen der Testanwendung";
    std::string terms = firstLine + "\r\n\r\n";
    const char* paragraphs[] = {
        "Die Testanwendung darf auf jedem Rechner installiert werden, den Sie für Ihre eigene Arbeit benutzen. "
        "Eine Weitergabe an Dritte ist nur mit dem unveränderten Installationsmedium erlaubt.",
        "Die Anwendung schreibt Einstellungen in angeschlossene Geräte. Prüfen Sie jede Einstellung, bevor Sie "
        "ein Gerät mit voller Leistung betreiben, und bewahren Sie eine Sicherung Ihrer Dateien auf.",
        "Ihre Dateien gehören Ihnen. Die Deinstallation entfernt die Anwendung und ihre Einstellungen, "
        "nie die Dateien, die Sie mit ihr gespeichert haben.",
        "Die Anwendung wird ohne Gewähr geliefert, soweit das Gesetz es zulässt. Für Schäden an Geräten, die "
        "durch ungeprüfte Einstellungen entstehen, wird keine Haftung übernommen.",
        "Es gilt das Recht des Landes, in dem Sie die Anwendung erworben haben. Sollte eine dieser Bedingungen "
        "unwirksam sein, bleiben die übrigen davon unberührt.",
    };
    for (const char* paragraph : paragraphs) terms += std::string(paragraph) + "\r\n\r\n";
    folder.write("nutzungsbedingungen.txt", terms);
    SetupRun run(folder.file("setup.exe"));
    HWND page = goToPage(run, 1);
    ASSERT_TRUE(page);
    ASSERT_EQ(SetupRun::itemText(page, 1001), terms);
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        SetupRun::EditView view = SetupRun::editView(page, 1001);
        EXPECT_EQ(view.firstVisibleLine, 0);
        EXPECT_EQ(view.firstVisibleText, firstLine);
        EXPECT_FALSE(view.selected);
        if (showing == 1) {
            Screenshot(page, "page_terms_long");
            SetupRun::click(page, kBack);
            ASSERT_TRUE(run.waitGone(page));
            page = passTargetPage(run, run.waitForDialog(page::TargetEdit), target());
            ASSERT_TRUE(page);
        }
    }
    acceptTerms(page);
    confirmEnd(run);
}

struct LanguageCase {
    const char* sLanguage;
    bool driverBeside;
    const char* nextText;
};

TEST_F(SetupTest, LanguageFromDriverOrOwnGermanTexts) {
    const LanguageCase cases[] = {
        {"ENU", true, "&Next >"},    // ENU reads as ENG: SET32ENG.DLL
        {"DEU", true, "&Next >"},    // no SET32DEU.DLL: SET32ENG.DLL beside setup
        {"ENU", false, "&Weiter >"}, // no driver at all: setup's own German
    };
    writeScript(baseScript());
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(std::string(c.sLanguage) + (c.driverBeside ? " with driver" : " without driver"));
        WriteProfileStringA("Intl", "sLanguage", c.sLanguage);
        DeleteFileA(folder.file("SET32ENG.DLL").c_str());
        if (c.driverBeside) {
            ASSERT_TRUE(CopyInto(kEnglishDriver, folder.path(), "SET32ENG.DLL"));
        }
        SetupRun run(folder.file("setup.exe"));
        HWND page = run.waitForDialog(page::TargetEdit);
        ASSERT_TRUE(page);
        EXPECT_EQ(SetupRun::itemText(page, kNext), c.nextText);
        cancelSetup(run, page, "");
    }
}

// A layout section named by the page's first text sizes the page, moves a
// control and adds one with its own text; "dialogdeu.windowpos" 0,0 puts the
// page at the top left of the screen; the caption "dialogdeu.caption" takes
// the script value.
TEST_F(SetupTest, LayoutSectionMovesAndRewordsControls) {
    writeScript(baseScript("windowpos=0,0\n") +
                "[Types]\nStandard=type.standard\n[type.standard]\ndescription=x\n"
                "[\"Wahl des Setup-Typs\"]\n"
                "SIZE=0,0,0,0,400,230\n"
                "\"CONTROL< Zurück\",0,button,0,10,196,42,16\n"
                "\"CONTROLZusatztext\",-3,static,0,117,150,100,10\n");
    SetupRun run(folder.file("setup.exe"));
    HWND page = goToPage(run, 2);
    ASSERT_TRUE(page);
    Screenshot(page, "page_setup_type_with_layout");
    EXPECT_EQ(SetupRun::text(page), "Testanwendung Setup");
    RECT window;
    GetWindowRect(page, &window);
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 0);

    RECT back = SetupRun::itemRect(page, GetDlgItem(page, kBack));
    RECT next = SetupRun::itemRect(page, GetDlgItem(page, kNext));
    // Back moved from x 209 to x 10 dialog units; Next stays at 251.
    EXPECT_NEAR(back.left * 251.0 / next.left, 10.0, 1.0);
    EXPECT_EQ(back.top, next.top);
    // The page is 400 dialog units wide now (it was 350).
    EXPECT_NEAR((window.right - window.left) * 251.0 / next.left, 400.0, 4.0);
    HWND added = SetupRun::childByText(page, "Zusatztext");
    ASSERT_TRUE(added);
    RECT addedRect = SetupRun::itemRect(page, added);
    EXPECT_NEAR(addedRect.left * 251.0 / next.left, 117.0, 2.0);
    EXPECT_GT(addedRect.right, addedRect.left);
}

TEST_F(SetupTest, ConflictingProgramQuestion) {
    const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QvSetupTestConflict";
    // The uninstaller lies in a folder with a blank, unquoted in the command;
    // a program at the path's first word must not be started in its place.
    std::string oldFolder = folder.file("Alte Anwendung");
    CreateDirectoryA(oldFolder.c_str(), NULL);
    ASSERT_TRUE(CopyInto(kRecorder, oldFolder, "uninst.exe"));
    ASSERT_TRUE(CopyInto(kRecorder, folder.path(), "Alte.exe"));
    std::string command = oldFolder + "\\uninst.exe " + record() + " uninstall";
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kKey, &key), ERROR_SUCCESS);
    RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>("Alte Anwendung"), 15);
    RegCloseKey(key);
    writeScript(baseScript() + "[Collisions]\nQvSetupTestConflict\n");

    {  // No: the installation goes on.
        SetupRun run(folder.file("setup.exe"));
        HWND box = run.waitForMessageBox("\"Alte Anwendung\" ist auf diesem Rechner installiert");
        ASSERT_TRUE(box);
        EXPECT_NE(SetupRun::messageText(box).find("Möchten Sie \"Alte Anwendung\" entfernen?"), std::string::npos);
        Screenshot(box, "conflict_question");
        SetupRun::click(box, kNo);
        HWND page = run.waitForDialog(page::TargetEdit);
        ASSERT_TRUE(page);
        cancelSetup(run, page);
    }
    {  // Yes: the uninstaller starts and setup ends without its shut-down steps.
        SetupRun run(folder.file("setup.exe"));
        HWND box = run.waitForMessageBox("\"Alte Anwendung\" ist auf diesem Rechner installiert");
        ASSERT_TRUE(box);
        SetupRun::click(box, kYes);
        EXPECT_EQ(run.waitExit(), 0);
        EXPECT_TRUE(WaitForFileText(record(), "uninstall "));
    }
    {  // Yes, but the uninstaller is gone: setup says so and ends with a code
       // that is not 0, so a caller can tell.
        std::string missing = oldFolder + "\\entfernt\\uninst.exe /x";
        HKEY again;
        ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, kKey, &again), ERROR_SUCCESS);
        RegSetValueExA(again, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                       static_cast<DWORD>(missing.size() + 1));
        RegCloseKey(again);
        SetupRun run(folder.file("setup.exe"));
        HWND box = run.waitForMessageBox("\"Alte Anwendung\" ist auf diesem Rechner installiert");
        ASSERT_TRUE(box);
        SetupRun::click(box, kYes);
        HWND failed = run.waitForMessageBox("Das Deinstallationsprogramm von \"Alte Anwendung\" kann nicht gestartet");
        ASSERT_TRUE(failed);
        EXPECT_NE(SetupRun::messageText(failed).find(missing), std::string::npos);
        SetupRun::click(failed, IDOK);
        EXPECT_EQ(run.waitExit(), 2);
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
}

// The sound plays on its own thread from the start; setup waits for it after
// the "Exec" programs and before its closing message.
TEST_F(SetupTest, SoundEndsBeforeTheClosingMessage) {
    ASSERT_TRUE(CopyInto(kSoundLibrary, folder.path(), "sonafix.dll"));
    folder.write("klang.ogg", "event:" + eventName());
    writeScript(baseScript() + "[morlin]\nsoundfile=" + folder.file("klang.ogg") + "\n[Exec]\n" + recorderLine("exec"));
    SetupRun run(folder.file("setup.exe"));
    std::string soundLog = folder.file("klang.ogg.log");
    ASSERT_TRUE(WaitForFileText(soundLog, "play 0x20000"));
    HWND page = goToPage(run, 1);
    ASSERT_TRUE(page);
    acceptTerms(page);

    // The Exec program has run; the closing message waits for the sound.
    ASSERT_TRUE(WaitForFileText(record(), "exec "));
    EXPECT_FALSE(run.waitForMessageBox(kDone, 300));
    EXPECT_EQ(WinTempDir::read(soundLog).find("end"), std::string::npos);
    SetEvent(event);
    HWND done = run.waitForMessageBox(kDone);
    ASSERT_TRUE(done);
    EXPECT_NE(WinTempDir::read(soundLog).find("end"), std::string::npos);
    SetupRun::click(done, IDOK);
    EXPECT_EQ(run.waitExit(), 1);
}

// A need that no drive meets: warning 435 with the configured figures in
// whole KB, and its OK goes back to the target page.
TEST_F(SetupTest, TooLittleSpaceWarnsAndGoesBackToTheTargetPage) {
    writeScript(baseScript() + "[needed.space]\nminspace=1600000000000\n");
    SetupRun run(folder.file("setup.exe"));
    HWND page = run.waitForDialog(page::TargetEdit);
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitForFileText(record(), "atstart"));
    SetupRun::setItemText(page, page::TargetEdit, target());
    SetupRun::click(page, kNext);
    HWND box = run.waitForMessageBox("Zu wenig Platenkapazität im angegebenen Ziellaufwerk");
    ASSERT_TRUE(box);
    EXPECT_NE(SetupRun::messageText(box).find("1562500000 KByte im Zielverzeichnis und 391 KByte im Windows-Verzeichnis"),
              std::string::npos)
        << SetupRun::messageText(box);
    EXPECT_EQ(SetupRun::text(box), "Installationsfehler");
    Screenshot(box, "too_little_space");
    SetupRun::click(box, IDOK);
    page = run.waitForDialog(page::TargetEdit);
    ASSERT_TRUE(page);
    EXPECT_FALSE(run.waitForDialog(page::TermsAccept, {}, 0));
    EXPECT_FALSE(FolderExists(target()));
    cancelSetup(run, page);
}

// The final steps: the "RunDll" lines (an export that logs through
// "LOGACTION" with setup's main window, a missing module: 490, a missing
// export: 491); a file in use that is replaced only at the next restart
// brings question 489, answered No; then message 438, and only after it the
// programs of "ExecAfterMessage".
TEST_F(SetupTest, FinalStepsRunDllTheRestartQuestionAndProgramsAfterTheMessage) {
    const std::string missingModule = folder.file("fehlt.dll");
    writeScript(baseScript() +
                "[disks]\n1=.,\"Diskette 1\"\n[app.copy.appstuff]\n#files,$(APPPATH)\n"
                "[files]\n1:liesmich.txt,\"Liesmich\",10\n"
                "[RunDll]\n"
                "\"" + kRunDllModule + "\",LogInstalledFile,\"$(APPPATH)\\zusatz.dat\"\n"
                "\"" + missingModule + "\",LogInstalledFile,x\n"
                "\"" + kRunDllModule + "\",Fehlt,x\n"
                "[ExecAfterMessage]\n" + recorderLine("after"));
    // The installed copy is held open: setup can replace it only at the restart.
    ASSERT_TRUE(CreateDirectoryA(folder.file("Ziel").c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryA(target().c_str(), NULL));
    folder.write("Ziel\\Anwendung\\liesmich.txt", "alte Fassung");
    folder.write("liesmich.txt", "neue Fassung");
    HANDLE held = CreateFileA((target() + "\\liesmich.txt").c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    SetupRun run(folder.file("setup.exe"));
    HWND page = goToPage(run, 1);
    ASSERT_TRUE(page);
    acceptTerms(page);

    HWND box = run.waitForMessageBox("[RunDll] : DLL");
    ASSERT_TRUE(box);
    EXPECT_EQ(SetupRun::messageText(box), "[RunDll] : DLL \"" + missingModule + "\" nicht gefunden");
    SetupRun::click(box, IDOK);
    box = run.waitForMessageBox("[RunDll] : Prozedur");
    ASSERT_TRUE(box);
    EXPECT_EQ(SetupRun::messageText(box), "[RunDll] : Prozedur \"Fehlt\" nicht in \"" + kRunDllModule + "\" gefunden");
    SetupRun::click(box, IDOK);

    HWND restart = run.waitForMessageBox("neu gestartet werden");
    ASSERT_TRUE(restart);
    Screenshot(restart, "restart_question");
    SetupRun::click(restart, kNo);

    HWND done = run.waitForMessageBox(kDone);
    ASSERT_TRUE(done);
    EXPECT_EQ(WinTempDir::read(record()).find("after"), std::string::npos);
    SetupRun::click(done, IDOK);
    EXPECT_TRUE(WaitForFileText(record(), "after "));
    EXPECT_EQ(run.waitExit(), 1);
    CloseHandle(held);

    std::string log = WinTempDir::read(target() + "\\morlin.log");
    EXPECT_NE(log.find("\r\nB" + target() + "\\zusatz.dat\r\n"), std::string::npos) << log;
}

// "Morlin.DeferStart" holds setup back after its main window is up, before
// anything else: the target page comes that many milliseconds later at the
// earliest (less the 50 ms steps in which the test looks for windows).
TEST_F(SetupTest, DeferStartHoldsTheWizardBack) {
    writeScript(baseScript() + "[Morlin]\nDeferStart=1500\n");
    SetupRun run(folder.file("setup.exe"));
    ASSERT_TRUE(run.waitForMainWindow());
    DWORD shown = GetTickCount();
    HWND page = run.waitForDialog(page::TargetEdit);
    ASSERT_TRUE(page);
    EXPECT_GE(GetTickCount() - shown, 1400u);
    cancelSetup(run, page);
}

// An update and a repair cut short over one installation keep the removal
// log of the first run and add theirs: sweepout then leaves nothing of any
// run, neither the files and folders only the first run installed nor those
// of the cut-short run.
TEST_F(SetupTest, SweepoutRemovesEveryRunOverOneInstallation) {
    const std::string key = "Software\\QuorvantisTests\\SetupRuns";
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    const std::string common = baseScript() + "[disks]\n1=.,\"Diskette 1\"\n[app.unsetup.regkey]\nHKEY_CURRENT_USER\\" + key + "\n";
    const std::string runs[] = {
        // The first installation.
        common + "[app.copy.appstuff]\n#files,$(APPPATH)\n#hilfe,$(APPPATH)\\Hilfe\n"
                 "[files]\n1:liesmich.txt\n1:alt.txt\n[hilfe]\n1:hilfe.txt\n"
                 "[REGISTRY]\nHKEY_CURRENT_USER\\" + key + "\\Ordner=$(APPPATH)\n",
        // An update that no longer has some of the first run's files.
        common + "[app.copy.appstuff]\n#files,$(APPPATH)\n[files]\n1:liesmich.txt\n1:neu.txt\n"
                 "[REGISTRY]\nHKEY_CURRENT_USER\\" + key + "\\Ordner=$(APPPATH)\n"
                 "HKEY_CURRENT_USER\\" + key + "\\Version=2\n",
        // A repair that ends at a missing file, after a new folder and file.
        common + "[app.copy.appstuff]\n#files,$(APPPATH)\n#dritte,$(APPPATH)\\Dritte\n"
                 "[files]\n1:liesmich.txt\n[dritte]\n1:drei.txt\n1:fehlt.txt\n1:nie.txt\n",
    };
    for (const char* name : {"liesmich.txt", "alt.txt", "hilfe.txt", "neu.txt", "drei.txt", "nie.txt"})
        folder.write(name, std::string("Inhalt von ") + name);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        writeScript(runs[i]);
        DeleteFileA(record().c_str());
        SetupRun run(folder.file("setup.exe"));
        HWND page = goToPage(run, 1);
        ASSERT_TRUE(page);
        acceptTerms(page);
        if (i < 2) {
            confirmEnd(run);
            continue;
        }
        HWND disk = run.waitForDialog(kDiskPath, {page::TargetEdit});
        ASSERT_TRUE(disk);
        SetupRun::click(disk, IDCANCEL);
        HWND error = run.waitForDialog(kCopyErrorRetry, {page::ProgressBar});
        ASSERT_TRUE(error);
        SetupRun::click(error, kCopyErrorEnd);
        EXPECT_EQ(run.waitExit(), 0);
    }
    ASSERT_TRUE(FolderExists(target() + "\\Hilfe"));
    ASSERT_TRUE(WinTempDir::exists(target() + "\\Dritte\\drei.txt"));
    EXPECT_EQ(WinTempDir::read(target() + "\\morlin.log").find("JTestanwendung\r\n"), 0u);

    RunSweepout(kSweepoutExe, target() + "\\morlin.log");
    EXPECT_FALSE(FolderExists(folder.file("Ziel"))) << "left: " << WinTempDir::read(target() + "\\morlin.log");
    HKEY left;
    EXPECT_NE(RegOpenKeyA(HKEY_CURRENT_USER, key.c_str(), &left), ERROR_SUCCESS);
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

TEST_F(SetupTest, MissingScriptIsReported) {
    SetupRun run(folder.file("setup.exe"));
    HWND box = run.waitForMessageBox("APPSETUP.INF");
    ASSERT_TRUE(box);
    SetupRun::click(box, IDOK);
    HWND general = run.waitForMessageBox("could not be propperly initialized");
    ASSERT_TRUE(general);
    SetupRun::click(general, IDOK);
    EXPECT_EQ(run.waitExit(), 0);
}

}  // namespace
