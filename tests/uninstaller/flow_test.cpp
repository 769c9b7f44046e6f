// The uninstaller's flow in process: the log path of the command line, the
// application name from the log, the "APPNAME" placeholder, the language
// choice, the in-use test of the pre-scan and the close request to the tray
// tool.
#include "uninstaller_fixture.h"

#include <stdio.h>
#include <string.h>

#include "access_rights.h"
#include "flow.h"
#include "platform.h"
#include "shared_ui.h"
#include "text.h"
#include "sweepout_resources.h"

namespace {

TEST(LogPathTest, ArgumentGivesTheLogPath) {
    struct Case {
        const char* argument;
        const char* path;
    };
    const Case kCases[] = {
        {"", "morlin.log"},
        {"\"C:\\Program Files\\App\\morlin.log\"", "C:\\Program Files\\App\\morlin.log"},
        {"\"C:\\Program Files\\App\\morlin.log\" trailing", "C:\\Program Files\\App\\morlin.log"},
        {"\"C:\\open quote\\morlin.log", "C:\\open quote\\morlin.log"},
        {"C:\\Program Files\\App\\morlin.log", "C:\\Program Files\\App\\morlin.log"},
        {"\"\"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.argument);
        char path[TEXT_BUFFER_SIZE];
        ASSERT_EQ(LogPathFromArgument(c.argument, path, sizeof path), 1);
        EXPECT_STREQ(path, c.path);
    }
    // A path that does not fit is refused, never cut.
    std::string longPath = "C:\\" + std::string(300, 'x');
    char path[TEXT_BUFFER_SIZE];
    EXPECT_EQ(LogPathFromArgument(longPath.c_str(), path, sizeof path), 0);
    EXPECT_EQ(LogPathFromArgument(("\"" + longPath + "\"").c_str(), path, sizeof path), 0);
}

TEST(AppNameTest, NameComesFromTheFirstLine) {
    struct Case {
        std::string log;
        std::string name;
    };
    const Case kCases[] = {
        {"JQuorvantis Vanto\r\nGC:\\x\r\n", "Quorvantis Vanto"},
        {"J\r\nGC:\\x\r\n", ""},
        {"JName\nB", "Name"},
        {"JNoLineEnd", "Anwendung"},
        {"GC:\\x\r\nJName\r\n", ""},
        {"", ""},
        {"J" + std::string(300, 'n') + "\r\n", std::string(255, 'n')},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.log.substr(0, 40));
        char name[APP_NAME_SIZE + 1];
        memset(name, '#', sizeof name);
        AppNameFromLog(c.log.c_str(), name, APP_NAME_SIZE);
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(name[APP_NAME_SIZE], '#');  // guard byte after the buffer
    }
}

TEST(PlaceholderTest, AppNameReplacesEveryPlaceholder) {
    struct Case {
        const char* text;
        const char* name;
        const char* result;
        int replaced;
    };
    const Case kCases[] = {
        {"APPNAME entfernen", "Vanto", "Vanto entfernen", 1},
        {"APPNAME und APPNAME", "Vanto", "Vanto und Vanto", 1},
        {"Dies wird das Programm \"APPNAME\" entfernen.", "", "Dies wird das Programm \"\" entfernen.", 1},
        {"OK", "Vanto", "OK", 0},
        // A name holding the placeholder is inserted once: no endless replacing.
        {"APPNAME!", "My APPNAME", "My APPNAME!", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        char text[4096];
        strcpy(text, c.text);
        EXPECT_EQ(ReplaceAppNameInText(text, sizeof text, c.name), c.replaced);
        EXPECT_STREQ(text, c.result);
    }
    // A replacement that would not fit is left out; the buffer is never overrun.
    char small[17 + 1];
    memset(small, '#', sizeof small);
    strcpy(small, "APPNAME APPNAME");
    std::string name(8, 'n');
    ReplaceAppNameInText(small, 17, name.c_str());
    EXPECT_STREQ(small, "nnnnnnnn APPNAME");
    EXPECT_EQ(small[17], '#');
}

class LanguageTest : public UninstallerTest {
protected:
    void SetUp() override {
        UninstallerTest::SetUp();
        GetProfileStringA("Intl", "sLanguage", "", saved_, sizeof saved_);
    }
    void TearDown() override {
        WriteProfileStringA("Intl", "sLanguage", saved_[0] ? saved_ : NULL);
        UninstallerTest::TearDown();
    }
    char saved_[32];
};

TEST_F(LanguageTest, LanguageCodeChoosesTheStringBlock) {
    struct Case {
        const char* setting;  // NULL: no setting
        UINT base;
        const char* code;
        const char* message;
    };
    const Case kCases[] = {
        {NULL, 0, "ENG", "Can't find the morlin.log-file required for unsetup"},
        {"ENG", 0, "ENG", "Can't find the morlin.log-file required for unsetup"},
        {"ENU", 0, "ENG", "Can't find the morlin.log-file required for unsetup"},
        {"DEU", 256, "DEU", "UNSETUP kann die notwendige MORLIN.LOG-Datei nicht finden"},
        {"deu", 256, "DEU", "UNSETUP kann die notwendige MORLIN.LOG-Datei nicht finden"},
        {"FRA", 0, "ENG", "Can't find the morlin.log-file required for unsetup"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.setting ? c.setting : "(none)");
        WriteProfileStringA("Intl", "sLanguage", c.setting);
        SelectLanguage();
        EXPECT_EQ(LanguageBase, c.base);
        EXPECT_STREQ(LanguageCode, c.code);
        RecordedBoxes().clear();
        ShowStringMessage(IDS_LOG_MISSING, IDS_LOG_MISSING_CAPTION, MB_ICONHAND);
        ASSERT_EQ(RecordedBoxes().size(), 1u);
        EXPECT_EQ(RecordedBoxes()[0].text, c.message);
    }
    WriteProfileStringA("Intl", "sLanguage", "DEU");
    SelectLanguage();
    RecordedBoxes().clear();
    ShowStringMessage(IDS_NO_UNREGISTER, IDS_UNREGISTER_CAPTION, MB_ICONHAND);
    EXPECT_EQ(RecordedBoxes()[0].caption, "Löschen bestätigen");
}

TEST_F(UninstallerTest, FileOpenedWithoutSharingIsInUse) {
    std::string held = makeFile("held.dll");
    std::string free = makeFile("free.dll");
    std::string log = "JApp\r\nB" + free + "\r\nB" + dir_.file("missing.dll") + "\r\nI" + held + "\r\n";
    EXPECT_EQ(AnyLoggedFileInUse(log.c_str()), 0);
    HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(AnyLoggedFileInUse(log.c_str()), 1);
    CloseHandle(h);
}

// The in-use test covers every file of a large product: a file held open at
// the end of a log of 10,000 files (1.3 MB of names) is found.
TEST_F(UninstallerTest, FileInUseAtTheEndOfALargeLogIsFound) {
    std::string log = "JApp\r\n";
    char name[64];
    for (int i = 0; i < 10000; ++i) {
        snprintf(name, sizeof name, "\\Ordner %03d mit den Dateien\\Datei %05d aus dem Produkt.dat", i / 20, i);
        log += "B" + dir_.path() + "\\Quorvantis Vanto" + name + "\r\n";
    }
    // The held file's name is as long as the others: a shorter one could
    // still slip into the last bytes of a list that has no room for them.
    makeFolder("Quorvantis Vanto");
    makeFolder("Quorvantis Vanto\\Ordner 500 mit den Dateien");
    std::string held = makeFile("Quorvantis Vanto\\Ordner 500 mit den Dateien\\Datei 10000 aus dem Produkt.dat");
    log += "B" + held + "\r\n";
    ASSERT_GT(log.size(), 1000000u);
    EXPECT_EQ(AnyLoggedFileInUse(log.c_str()), 0);
    HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(AnyLoggedFileInUse(log.c_str()), 1);
    CloseHandle(h);
}

TEST_F(UninstallerTest, SharedFileThatStaysIsNotTestedForUse) {
    std::string shared = makeFile("shared.dll");
    setSharedCount(shared, 3);
    HANDLE h = CreateFileA(shared.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string log = "b" + shared + "\r\n";
    EXPECT_EQ(AnyLoggedFileInUse(log.c_str()), 0);
    // The pre-scan only looks: the count is unchanged.
    EXPECT_EQ(sharedCount(shared), 3);
    setSharedCount(shared, 1);
    EXPECT_EQ(AnyLoggedFileInUse(log.c_str()), 1);
    CloseHandle(h);
}

// Takes every waiting message of this kind; true when there was one.
bool TakeWaiting(UINT message) {
    MSG waiting;
    bool found = false;
    while (PeekMessageA(&waiting, NULL, message, message, PM_REMOVE)) found = true;
    return found;
}

// A service of the test's own, running its stand-in program, started and
// running when the test begins; stopped and deleted afterwards.
class ServiceTest : public UninstallerTest {
protected:
    void SetUp() override {
        UninstallerTest::SetUp();
        name_ = "QuorvantisTestService" + std::to_string(GetCurrentProcessId());
        manager_ = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
        ASSERT_TRUE(manager_);
        std::string program = "\"" + WinPath(QV_SERVICE_STANDIN) + "\"";
        service_ = CreateServiceA(manager_, name_.c_str(), name_.c_str(), SERVICE_ALL_ACCESS,
                                  SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                  program.c_str(), NULL, NULL, NULL, NULL, NULL);
        ASSERT_TRUE(service_) << GetLastError();
        ASSERT_TRUE(StartServiceA(service_, 0, NULL)) << GetLastError();
        ASSERT_TRUE(reaches(SERVICE_RUNNING));
    }
    void TearDown() override {
        if (service_) {
            SERVICE_STATUS status;
            ControlService(service_, SERVICE_CONTROL_STOP, &status);
            reaches(SERVICE_STOPPED);
            DeleteService(service_);
            CloseServiceHandle(service_);
        }
        if (manager_) CloseServiceHandle(manager_);
        UninstallerTest::TearDown();
    }
    // Waits, at most 10 s, until the service reports the state; the service
    // manager gives no event for it, so its state is asked again and again.
    bool reaches(DWORD state) {
        for (int i = 0; i < 200; ++i) {
            if (this->state() == state) return true;
            Sleep(50);
        }
        return false;
    }
    DWORD state() {
        SERVICE_STATUS status = {};
        return QueryServiceStatus(service_, &status) ? status.dwCurrentState : 0;
    }
    std::string name_;
    SC_HANDLE manager_ = NULL;
    SC_HANDLE service_ = NULL;
};

// The in-use question promises that the installation stays as it was: on No
// the services the pre-scan stopped run again; a service that was stopped
// before stays stopped.
TEST_F(ServiceTest, ServicesStoppedBeforeTheInUseQuestionRunAgainOnNo) {
    std::string held = makeFile("held.dll");
    HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string log = "JApp\r\nK" + name_ + "\r\nB" + held + "\r\n";
    EXPECT_EQ(ConfirmRemoval(log.c_str()), 0);  // the recorded box answers No
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_EQ(RecordedBoxes()[0].caption, "K-View uninstaller");
    EXPECT_TRUE(reaches(SERVICE_RUNNING));

    SERVICE_STATUS status;
    ASSERT_TRUE(ControlService(service_, SERVICE_CONTROL_STOP, &status));
    ASSERT_TRUE(reaches(SERVICE_STOPPED));
    EXPECT_EQ(ConfirmRemoval(log.c_str()), 0);
    EXPECT_EQ(state(), (DWORD)SERVICE_STOPPED);  // a start would show at once as pending
    CloseHandle(h);
}

// While a service stops, the progress dialog keeps painting: a message
// waiting when the stop begins is taken from the queue meanwhile.
TEST_F(ServiceTest, StoppingAServiceKeepsMessagesFlowing) {
    TakeWaiting(WM_APP + 7);
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 7, 0, 0));
    EXPECT_EQ(RemoveLoggedService(name_.c_str(), 0), 1);
    EXPECT_FALSE(TakeWaiting(WM_APP + 7));
}

// The same while the registration program of the other bitness unregisters
// a module.
TEST_F(UninstallerTest, WaitForTheRegistrationProgramKeepsMessagesFlowing) {
    std::string module = dir_.write("other.ocx", "not a module of this process");
    CreateDirectoryA(dir_.file("SysWOW64").c_str(), NULL);
    ASSERT_TRUE(CopyFileA(WinPath(QV_FAKE_REGSVR32).c_str(), dir_.file("SysWOW64\\regsvr32.exe").c_str(), FALSE));
    OverrideWindowsFolderForTest(dir_.path().c_str());
    TakeWaiting(WM_APP + 7);
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 7, 0, 0));
    UnregisterServerDll(module.c_str());
    OverrideWindowsFolderForTest(NULL);
    EXPECT_EQ(WinTempDir::read(dir_.file("SysWOW64\\regsvr32.args")),
              "\"" + dir_.file("SysWOW64\\regsvr32.exe") + "\" /s /u \"" + module + "\"");
    EXPECT_FALSE(TakeWaiting(WM_APP + 7));
}

// The sound library beside the log runs inside the uninstaller: it is loaded
// only when ordinary users can neither change it nor put another in its
// folder.  Otherwise there is no sound.
TEST_F(UninstallerTest, SoundLibraryThatUsersCanChangeIsNotLoaded) {
    PSID everyone = NewWellKnownSid(WinWorldSid);
    AccessEntry full = {everyone, FILE_ALL_ACCESS, 0};
    PACL open = NewAccessList(NULL, &full, 1);
    ASSERT_TRUE(open);
    const struct {
        const char* folder;
        bool openFolder, openLibrary, plays;
    } cases[] = {{"safe", false, false, true}, {"open", true, false, false}, {"changeable", false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string folder = makeFolder(c.folder);
        std::string library = folder + "\\sonafix.dll";
        ASSERT_TRUE(CopyFileA(WinPath(QV_SONAFIX_DLL).c_str(), library.c_str(), FALSE));
        std::string sound = dir_.write(std::string(c.folder) + "\\uninstall.ogg", "0");
        if (c.openLibrary) {
            ASSERT_TRUE(ApplyAccessList(library.c_str(), open, 0));
        }
        if (c.openFolder) {
            ASSERT_TRUE(ApplyAccessList(folder.c_str(), open, 0));
        }
        ASSERT_EQ(OrdinaryUsersMayWrite(folder.c_str()) || OrdinaryUsersMayWrite(library.c_str()), !c.plays);
        char* path = static_cast<char*>(LocalAlloc(LMEM_FIXED, sound.size() + 1));
        memcpy(path, sound.c_str(), sound.size() + 1);
        UninstallSoundThreadProc(path);
        WaitForSoundEnd();  // frees the library
        EXPECT_EQ(WinTempDir::read(sound + ".log"), c.plays ? "play 0x20000\nend\n" : "<missing>");
    }
    LocalFree(open);
    LocalFree(everyone);
}

TEST(TrayToolTest, WindowThatClosesOnRequestIsGone) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;  // WM_CLOSE destroys the window
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = TrayToolClass;
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND tool = CreateWindowA(TrayToolClass, "", WS_POPUP, 0, 0, 1, 1, NULL, NULL, wc.hInstance, NULL);
    ASSERT_TRUE(tool);
    EXPECT_EQ(CloseTrayToolWindow(TrayToolClass), 1);
    EXPECT_FALSE(IsWindow(tool));
    EXPECT_EQ(CloseTrayToolWindow(TrayToolClass), 1);
    UnregisterClassA(TrayToolClass, wc.hInstance);
}

}  // namespace
