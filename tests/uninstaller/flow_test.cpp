// The uninstaller's flow in process: the log path of the command line, the
// application name from the log, the "APPNAME" placeholder, the language
// choice, the in-use test of the pre-scan and the close request to the tray
// tool.
#include "uninstaller_fixture.h"

#include <string.h>

#include "flow.h"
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
