// The system changes of setup: each walker is run over a script of its own in
// a temporary target folder, with the removal log written to a file there;
// registry values stay below HKEY_CURRENT_USER\Software\QvSysTest (and the
// machine key of the same name for "HKEY_ACCESS_USER"), associations use
// extensions of their own that the tests delete again.
#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>
#include <string.h>

#include <string>
#include <vector>

#include "access_entries.h"
#include "access_rights.h"
#include "conditions.h"
#include "language_fixture.h"
#include "self_register.h"
#include "platform.h"
#include "removal_log.h"
#include "script_fixture.h"
#include "setup_box.h"
#include "stages.h"
#include "system_changes.h"
#include "text.h"

namespace {

// Tests run in parallel processes that share one registry: each process has a
// key of its own.
const std::string TestKey = "Software\\QvSysTest" + std::to_string(GetCurrentProcessId());

// Replaces every forward slash with a backslash. This lets a fixture path built with "/" match the
// paths setup puts into message texts and command lines.
std::string Backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Joins QV_SYSTEM_FIXTURES, "/" and the name, then turns all slashes into backslashes.
std::string Fixture(const char* name)
{
    return Backslashed(std::string(QV_SYSTEM_FIXTURES) + "/" + name);
}

// Returns "<missing>" when the file cannot be opened, so a missing log differs from an empty one
// (""). The file is opened with read and write sharing so that a log setup still holds open can be
// read. Reading continues in 4096-byte chunks until ReadFile fails or returns zero bytes.
std::string ReadFileText(const std::string& path)
{
    std::string text;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[4096];
    DWORD got;
    while (ReadFile(h, buffer, sizeof buffer, &got, NULL) && got)
        text.append(buffer, got);
    CloseHandle(h);
    return text;
}

// Any failure gives "<missing>", including a value larger than the 1024-byte buffer. A null name
// reads the key's default value. DWORD values come back as "dword:N", so the script's $DWORD(1)
// compares as "dword:1". Every other type is returned as text.
std::string RegString(HKEY root, const std::string& key, const char* name)
{
    char out[1024];
    DWORD size = sizeof out, type = 0;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_ANY, &type, out, &size) != ERROR_SUCCESS)
        return "<missing>";
    if (type == REG_DWORD)
        return "dword:" + std::to_string(*(DWORD*)out);
    return std::string(out);
}

// RegCreateKeyA also creates any missing parent keys. The stored size counts the terminating zero.
// If the key cannot be made, ASSERT_EQ ends only this helper, not the test.
void SetRegString(HKEY root, const std::string& key, const char* name, const std::string& value)
{
    HKEY k;
    ASSERT_EQ(RegCreateKeyA(root, key.c_str(), &k), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
    RegCloseKey(k);
}

// One message box that setup tried to show: its text, its caption and its style flags.
struct Box {
    std::string text, caption;
    UINT type;
};
// Cleared in SetUp, so each test sees only the boxes it caused itself.
std::vector<Box> Boxes;

// Records the box and answers IDOK without showing anything, so no test waits for a user.
int RecordBox(HWND, const char* text, const char* caption, UINT type)
{
    Boxes.push_back({text, caption, type});
    return IDOK;
}

// A script in a fresh target folder, the log file "morlin.log" there, the
// English language driver and the message boxes recorded.
class SystemTest : public ScriptTest
{
protected:
    // TargetFolder gets the temporary folder, so $(APPPATH) in a script expands to it. The box
    // hook in place before is kept so TearDown can put it back. The log buffer is allocated before
    // the log file is opened, and the association test repeats the same order when it starts a new
    // log.
    void SetUp() override
    {
        LanguageDriver = LoadEnglishDriver();
        ASSERT_TRUE(LanguageDriver);
        CopyText(TargetFolder, sizeof TargetFolder, target.path().c_str());
        Boxes.clear();
        previousBox = SetSetupBoxHook(RecordBox);
        AllocLogBuffer();
        OpenLogFile(logPath().c_str());
    }

    // Undoes SetUp in reverse order. The per-process test key is deleted under both current user
    // and local machine, because HKEY_ACCESS_USER lines write to the machine key when the test
    // runs as administrator.
    void TearDown() override
    {
        CloseLog();
        SetSetupBoxHook(previousBox);
        FreeLibrary(LanguageDriver);
        LanguageDriver = NULL;
        TargetFolder[0] = 0;
        RegDeleteTreeA(HKEY_CURRENT_USER, TestKey.c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, TestKey.c_str());
        ScriptTest::TearDown();
    }

    std::string logPath() const { return target.file("morlin.log"); }
    // The entries written so far, one per line without CR LF.
    std::string logText() const
    {
        // Removes every carriage return, so expectations can join lines with "\n" alone.
        std::string text = ReadFileText(logPath()), out;
        for (char c : text)
            if (c != '\r')
                out += c;
        return out;
    }

    WinTempDir target;
    // The hook that was active before SetUp, restored in TearDown.
    SetupBoxHook previousBox = NULL;
};

// "HKEY_CURRENT_USER\OnlyOne" has only one backslash and "NoBackslash" has none, so both lines are
// skipped and not logged. Each written line is logged with "F" exactly as the script wrote it,
// $(APPPATH) unexpanded. The exceptions are HKEY_ACCESS_USER, which is logged as the root actually
// used, and the lowercase root name, which is logged in upper case.
TEST_F(SystemTest, RegistryLinesWriteValuesAndLogThemAsWritten)
{
    // Setup sends HKEY_ACCESS_USER to the machine root only for an administrator, so the expected
    // root and log text are chosen the same way.
    const bool admin = IsAdministrator();
    const std::string k = TestKey;
    load("[REGISTRY]\n"
         "HKEY_CURRENT_USER\\" + k + "\\Sub\\Path=$(APPPATH)\\bin\n"
         "HKEY_ACCESS_USER\\" + k + "\\Acc\\Count=$DWORD(1)\n"
         "hkey_current_user\\" + k + "\\Sub\\=default\n"
         "HKEY_CURRENT_USER\\OnlyOne=skipped\n"
         "NoBackslash=skipped\n");
    WriteRegistrySection();

    EXPECT_EQ(RegString(HKEY_CURRENT_USER, k + "\\Sub", "Path"), target.path() + "\\bin");
    // A line whose value name is empty ("Sub\=default") writes the key's default value.
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, k + "\\Sub", NULL), "default");
    const char* accessRoot = admin ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    EXPECT_EQ(RegString(admin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, k + "\\Acc", "Count"), "dword:1");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, "OnlyOne", NULL), "<missing>");
    EXPECT_EQ(logText(), "FHKEY_CURRENT_USER\\" + k + "\\Sub\\Path=$(APPPATH)\\bin\n"
                         "F" + std::string(accessRoot) + "\\" + k + "\\Acc\\Count=$DWORD(1)\n"
                         "FHKEY_CURRENT_USER\\" + k + "\\Sub\\=default\n");
}

class AssociationTest : public SystemTest
{
protected:
    void TearDown() override
    {
        // Each test owns its extensions and removes only those: the tests run
        // in parallel processes sharing one registry, so removing another
        // test's keys would pull them away while that test reads them.
        for (const char* key : ownKeys)
            RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
        SystemTest::TearDown();
    }

    // String literals assigned by each test, so the pointers stay valid until TearDown deletes
    // those keys.
    std::vector<const char*> ownKeys;
};

TEST_F(AssociationTest, NewTypeIsWrittenAndExistingValuesAreKept)
{
    // Both extensions and both type keys are listed, including the type the test creates itself,
    // so every key either side touches is removed afterwards.
    ownKeys = {".qvsysa", "qvsysafile", ".qvsysb", "qvsysexisting"};
    SetRegString(HKEY_CLASSES_ROOT, ".qvsysb", NULL, "qvsysexisting");
    SetRegString(HKEY_CLASSES_ROOT, "qvsysexisting", NULL, "Old description");
    // Icons and commands of other programs are often expandable texts.
    HKEY icon;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "qvsysexisting\\DefaultIcon", &icon), ERROR_SUCCESS);
    const char oldIcon[] = "C:\\old\\old.ico";
    // The size is sizeof oldIcon, which includes the terminating zero. Storing the value as
    // REG_EXPAND_SZ checks that a kept value of that type is left untouched.
    RegSetValueExA(icon, NULL, 0, REG_EXPAND_SZ, (const BYTE*)oldIcon, sizeof oldIcon);
    RegCloseKey(icon);
    // Fields in order: extension, description, verb, command, icon and content type. The second
    // line's content type is empty and its icon has no $(APPPATH).
    load("[ASSOCIATIONS]\n"
         "qvsysa,\"Alpha file\",open,\"viewer.exe %1\",$(APPPATH)\\a.ico,text/x-qva\n"
         "qvsysb,\"New description\",print,\"printer.exe %1\",b.ico,\n");
    RegisterAssociations();

    const std::string t = target.path();
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, ".qvsysa", NULL), "qvsysafile");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysafile", NULL), "Alpha file");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysafile", "Content Type"), "text/x-qva");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysafile\\DefaultIcon", NULL), t + "\\a.ico");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysafile\\shell\\open\\Command", NULL), "viewer.exe %1");
    // ".qvsysb" already names a type, so that type's description and icon stay as they were and
    // only the new verb's command is added. That addition is logged as "C" lines, the Command key
    // before the verb key. The new type's values are logged as "F" lines, while the extension key
    // and Content Type get no log entry.
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, ".qvsysb", NULL), "qvsysexisting");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysexisting", NULL), "Old description");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysexisting\\DefaultIcon", NULL), "C:\\old\\old.ico");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysexisting\\shell\\print\\Command", NULL), "printer.exe %1");
    EXPECT_EQ(logText(), "FHKEY_CLASSES_ROOT\\qvsysafile\\=Alpha file\n"
                         "FHKEY_CLASSES_ROOT\\qvsysafile\\DefaultIcon\\=" + t + "\\a.ico\n"
                         "FHKEY_CLASSES_ROOT\\qvsysafile\\shell\\open\\Command\\=viewer.exe %1\n"
                         "CHKEY_CLASSES_ROOT\\qvsysexisting\\shell\\print\\Command\n"
                         "CHKEY_CLASSES_ROOT\\qvsysexisting\\shell\\print\n");

    // A second run changes and logs nothing.
    CloseLog();
    // After CloseLog the buffer is allocated again before the file is reopened, in the same order
    // as SetUp.
    AllocLogBuffer();
    DeleteFileA(logPath().c_str());  // a new log: an existing one would be kept and added to
    OpenLogFile(logPath().c_str());
    RegisterAssociations();
    EXPECT_EQ(logText(), "");
}

// A type that the program opens from its own File menu: its name and icon,
// no verb key and no command, and only those two values in the log.
TEST_F(AssociationTest, TypeWithoutVerbGetsNoCommand)
{
    // The verb and command fields are empty, and the icon field is quoted because its ",0" index
    // holds a comma.
    ownKeys = {".qvsyse", "qvsysefile"};
    load("[ASSOCIATIONS]\n"
         "qvsyse,\"Quorvantis Konfiguration\",,,\"$(APPPATH)\\QuorvantisVanto_1.exe,0\",\n");
    RegisterAssociations();

    const std::string icon = target.path() + "\\QuorvantisVanto_1.exe,0";
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, ".qvsyse", NULL), "qvsysefile");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysefile", NULL), "Quorvantis Konfiguration");
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsysefile\\DefaultIcon", NULL), icon);
    HKEY shell;
    // The shell key must not exist at all, not merely be empty.
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, "qvsysefile\\shell", 0, KEY_READ, &shell), ERROR_SUCCESS);
    EXPECT_EQ(logText(), "FHKEY_CLASSES_ROOT\\qvsysefile\\=Quorvantis Konfiguration\n"
                         "FHKEY_CLASSES_ROOT\\qvsysefile\\DefaultIcon\\=" + icon + "\n");
}

// A key or value name holding ",", "=" or a double quote is logged in double
// quotes (inner quotes doubled), so the uninstaller reads the whole name back;
// plain names are logged as they always were.
TEST_F(AssociationTest, NamesHoldingSeparatorsOrQuotesAreLoggedInQuotes)
{
    ownKeys = {".qvsysc", "qvsyscfile", ".qvsysd", "qvsys,d"};
    const std::string k = TestKey;
    // The extension already names a type whose name holds a comma, but that type key does not
    // exist yet. Its description, icon and command are therefore all written and logged with "F",
    // with the names in quotes.
    SetRegString(HKEY_CLASSES_ROOT, ".qvsysd", NULL, "qvsys,d");
    load("[ASSOCIATIONS]\n"
         "qvsysc,\"Alpha file\",\"print,all\",\"printer.exe %1\",a.ico,\n"
         "qvsysd,Beta,open,viewer.exe,b.ico,\n"
         "[REGISTRY]\n"
         "\"HKEY_CURRENT_USER\\" + k + "\\A=B\\Name\"=1\n"
         "\"HKEY_CURRENT_USER\\" + k + "\\Sub\\Say \"\"hi\"\"\"=2\n");
    RegisterAssociations();
    WriteRegistrySection();

    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, "qvsyscfile\\shell\\print,all\\Command", NULL), "printer.exe %1");
    EXPECT_NE(RegString(HKEY_CURRENT_USER, k + "\\A=B", "Name"), "<missing>");
    // In the script each inner quote is doubled. The value name read back has single quotes: Say
    // ""hi"" becomes Say "hi".
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, k + "\\Sub", "Say \"hi\""), "2");
    EXPECT_EQ(logText(), "FHKEY_CLASSES_ROOT\\qvsyscfile\\=Alpha file\n"
                         "FHKEY_CLASSES_ROOT\\qvsyscfile\\DefaultIcon\\=a.ico\n"
                         "C\"HKEY_CLASSES_ROOT\\qvsyscfile\\shell\\print,all\\Command\"\n"
                         "C\"HKEY_CLASSES_ROOT\\qvsyscfile\\shell\\print,all\"\n"
                         "F\"HKEY_CLASSES_ROOT\\qvsys,d\\\"=Beta\n"
                         "F\"HKEY_CLASSES_ROOT\\qvsys,d\\DefaultIcon\\\"=b.ico\n"
                         "F\"HKEY_CLASSES_ROOT\\qvsys,d\\shell\\open\\Command\\\"=viewer.exe\n"
                         "F\"HKEY_CURRENT_USER\\" + k + "\\A=B\\Name\"=HKEY_CURRENT_USER\\" + k + "\\A=B\\Name\n"
                         "F\"HKEY_CURRENT_USER\\" + k + "\\Sub\\Say \"\"hi\"\"\"=2\n");
}

TEST_F(SystemTest, IniLinesAreLoggedUnexpandedAndWrittenExpanded)
{
    // The second line's file name does not fit: cut, it would be a file
    // "aaa...a.INI" in the target folder.  It is logged and written nowhere.
    const std::string overlong = "$(APPPATH)\\" + std::string(300 - target.path().size(), 'a') + ",Options,Key,1";
    load("[INI]\n"
         "$(APPPATH)\\qvtest,Options,Folder,$(APPPATH)\\data\n" + overlong + "\n");
    WriteIniSection();

    char value[260];
    // Setup appends ".INI" to the script's file name "qvtest", and the value is written with
    // $(APPPATH) expanded.
    GetPrivateProfileStringA("Options", "Folder", "", value, sizeof value, target.file("qvtest.INI").c_str());
    EXPECT_EQ(std::string(value), target.path() + "\\data");
    EXPECT_EQ(logText(), "E$(APPPATH)\\qvtest,Options,Folder,$(APPPATH)\\data\n"
                         "E" + overlong.substr(0, 260) + "\n");  // the entry is cut, not the name
    // Neither a cut nor a full-length "aaa..." file may exist in the target folder.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(target.file("a*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

// The list setup builds keeps every entry there was and adds one Modify entry
// for the users, inherited by what a folder holds; nobody gets full control.
// (Wine keeps no access lists, so the list is checked as built.)
TEST_F(SystemTest, WorldWriteableListAddsOneModifyEntryForTheUsers)
{
    PSID administrators = NewWellKnownSid(WinBuiltinAdministratorsSid);
    PSID everyone = NewWellKnownSid(WinWorldSid);
    const AccessEntry existing[] = {{administrators, FILE_ALL_ACCESS, 0}, {everyone, FILE_GENERIC_READ, 0}};
    PACL base = NewAccessList(NULL, existing, 2);
    ASSERT_TRUE(base);
    const std::string kept = ExpectedEntry("Administrators", FILE_ALL_ACCESS) + ExpectedEntry("Everyone", FILE_GENERIC_READ);
    const struct {
        int isFolder;
        unsigned flags;
    } cases[] = {{1, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isFolder);
        // Each call builds a new list freed with LocalFree. Base is reused for the second case,
        // and the kept entries are expected again, so building does not alter it.
        PACL list = BuildWorldAccessList(base, c.isFolder);
        ASSERT_TRUE(list);
        EXPECT_EQ(AccessEntries(list), kept + ExpectedEntry("Users", ACCESS_MODIFY, c.flags));
        LocalFree(list);
    }
    LocalFree(base);
    LocalFree(administrators);
    LocalFree(everyone);
}

TEST_F(SystemTest, WorldWriteablePathIsNotOpenedToEveryone)
{
    target.write("shared.dat", "x");
    CreateDirectoryA(target.file("data").c_str(), NULL);
    load("[worldwriteable]\n$(APPPATH)\\shared.dat\n$(APPPATH)\\data\n");
    MakeWorldWriteable();

    // Wine makes a file's Unix mode of its list and reports that mode as
    // entries: everyone (the other users of the machine) gets no write right.
    for (const char* name : {"shared.dat", "data"}) {
        SCOPED_TRACE(name);
        PACL list = NULL;
        PSECURITY_DESCRIPTOR descriptor = NULL;
        ASSERT_EQ(GetNamedSecurityInfoA((LPSTR)target.file(name).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        NULL, NULL, &list, NULL, &descriptor),
                  (DWORD)ERROR_SUCCESS);
        std::string entries = AccessEntries(list);
        // A null list (a descriptor without one) skips the loop, and only entries for the world
        // SID are checked for write bits.
        for (DWORD i = 0; list && i < list->AceCount; ++i) {
            ACCESS_ALLOWED_ACE* ace = NULL;
            if (GetAce(list, i, (void**)&ace) && IsWellKnownSid(&ace->SidStart, WinWorldSid)) {
                EXPECT_EQ(ace->Mask & (FILE_WRITE_DATA | GENERIC_ALL | GENERIC_WRITE), 0u) << entries;
            }
        }
        LocalFree(descriptor);
    }
    // Making paths world-writeable adds nothing to the removal log.
    EXPECT_EQ(logText(), "");
}

// The folders every program runs from are never opened to the users.
TEST_F(SystemTest, WorldWriteableRefusesRootsAndTheFoldersOfWindows)
{
    // The program files folder starts as "C:\Program Files" and is replaced by the registry value
    // when that value can be read.
    char windows[MAX_PATH], system[MAX_PATH], programs[MAX_PATH] = "C:\\Program Files";
    GetWindowsDirectoryA(windows, sizeof windows);
    GetSystemDirectoryA(system, sizeof system);
    DWORD size = sizeof programs;
    RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                 RRF_RT_REG_SZ, NULL, programs, &size);
    // Refused are drive roots with and without a backslash, a network share, the Windows folder
    // with and without a trailing backslash, the system folder, the program files folder, a path
    // that climbs back to it with "..", and a bare relative name.
    const std::string kRefused[] = {"C:\\", "C:", "D:\\", "\\\\server\\share", windows,
                                    std::string(windows) + "\\", system, programs,
                                    std::string(programs) + "\\Quorvantis\\..", "Quorvantis"};
    for (const auto& p : kRefused) {
        SCOPED_TRACE(p);
        EXPECT_EQ(IsWorldAccessRefused(p.c_str()), 1);
    }
    // A subfolder of program files and the temporary folder are both accepted.
    EXPECT_EQ(IsWorldAccessRefused((std::string(programs) + "\\Quorvantis").c_str()), 0);
    EXPECT_EQ(IsWorldAccessRefused(target.path().c_str()), 0);

    // A folder taken for the Windows folder is left as it was.
    const std::string fakeWindows = target.file("Windows");
    CreateDirectoryA(fakeWindows.c_str(), NULL);
    // The override is removed before the second call, so the temporary folder is no longer taken
    // for the Windows folder and is accepted.
    OverrideWindowsFolderForTest(fakeWindows.c_str());
    EXPECT_EQ(SetWorldAccess(fakeWindows.c_str()), 0);
    OverrideWindowsFolderForTest(NULL);
    EXPECT_EQ(SetWorldAccess(target.path().c_str()), 1);
}

// Shell folders and the Internet Explorer version come from keys of the test's
// own, standing for the machine and the user.
class ShortcutTest : public SystemTest
{
protected:
    // The machine and user roots are keys below the test's own key. Machine values carry the
    // "common " prefix, giving "common programs" and "common desktop", while user values are plain
    // "programs" and "desktop". Pointing the Windows folder at the target keeps every fallback
    // path inside the temporary folder. app.exe is created empty so that links have an existing
    // target.
    void SetUp() override
    {
        SystemTest::SetUp();
        RegCreateKeyA(HKEY_CURRENT_USER, (TestKey + "\\machine").c_str(), &machine);
        RegCreateKeyA(HKEY_CURRENT_USER, (TestKey + "\\user").c_str(), &user);
        OverrideShellRootsForTest(machine, user);
        OverrideWindowsFolderForTest(target.path().c_str());
        CreateDirectoryA(target.file("programs").c_str(), NULL);
        CreateDirectoryA(target.file("desk").c_str(), NULL);
        for (HKEY root : {machine, user}) {
            const char* prefix = root == machine ? "common " : "";
            SetRegString(root, ShellFolders, (std::string(prefix) + "programs").c_str(), target.file("programs"));
            SetRegString(root, ShellFolders, (std::string(prefix) + "desktop").c_str(), target.file("desk"));
        }
        target.write("app.exe", "");
    }

    void TearDown() override
    {
        // The overrides are removed before their keys are closed, so setup never holds a closed
        // key.
        OverrideShellRootsForTest(NULL, NULL);
        OverrideWindowsFolderForTest(NULL);
        RegCloseKey(machine);
        RegCloseKey(user);
        SystemTest::TearDown();
    }

    void setInternetExplorer(const char* version)
    {
        SetRegString(machine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version", version);
    }

    // What a saved shortcut holds: target|arguments|working folder|icon,index|description.
    static std::string readLink(const std::string& path)
    {
        CoInitialize(NULL);
        std::string result = "<unreadable>";
        IShellLinkA* link = NULL;
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link))) {
            IPersistFile* file = NULL;
            WCHAR wide[MAX_PATH];
            MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
            if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file)) && SUCCEEDED(file->Load(wide, 0))) {
                char target[MAX_PATH] = "", args[MAX_PATH] = "", dir[MAX_PATH] = "", icon[MAX_PATH] = "", desc[MAX_PATH] = "";
                int index = 0;
                link->GetPath(target, MAX_PATH, NULL, SLGP_RAWPATH);
                link->GetArguments(args, MAX_PATH);
                link->GetWorkingDirectory(dir, MAX_PATH);
                link->GetIconLocation(icon, MAX_PATH, &index);
                link->GetDescription(desc, MAX_PATH);
                result = std::string(target) + "|" + args + "|" + dir + "|" + icon + "," + std::to_string(index) + "|" + desc;
            }
            if (file)
                file->Release();
            link->Release();
        }
        CoUninitialize();
        return result;
    }

    // Relative to the overridden roots, so it reads and writes only the test's keys.
    static constexpr const char* ShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    HKEY machine = NULL, user = NULL;
};

// The group list names three sections. MyGroup is made below the programs folder, and DESKTOP and
// quicklaunch go to their own folders. The App fields map, by the expectation below, to name,
// target, icon, icon index, working folder, arguments and description.
const char GroupScript[] =
    "[progman.groups]\n"
    "MyGroup\n"
    "DESKTOP\n"
    "quicklaunch\n"
    "[MyGroup]\n"
    "App,$(APPPATH)\\app.exe,$(APPPATH)\\app.ico,2,$(APPPATH)\\work,-x,\"My app\"\n"
    "Plain,$(APPPATH)\\app.exe\n"
    "[DESKTOP]\n"
    "Desk,$(APPPATH)\\app.exe\n"
    "[quicklaunch]\n"
    "Quick,$(APPPATH)\\app.exe\n";

TEST_F(ShortcutTest, GroupsGetFoldersAndShortcutsAndOldExplorerHasNoQuickLaunch)
{
    // With version 3.02 the quicklaunch section makes no shortcut and no log entry.
    setInternetExplorer("3.02");
    load(GroupScript);
    CreateShortcutGroups(NULL);

    const std::string t = target.path();
    const std::string group = t + "\\programs\\MyGroup";
    EXPECT_EQ(readLink(group + "\\App.lnk"), t + "\\app.exe|-x|" + t + "\\work|" + t + "\\app.ico,2|My app");
    // Without field 5 the target folder is the working folder.
    EXPECT_EQ(readLink(group + "\\Plain.lnk"), t + "\\app.exe||" + t + "|,0|");
    EXPECT_EQ(readLink(t + "\\desk\\Desk.lnk"), t + "\\app.exe||" + t + "|,0|");
    // The new group folder is logged with "H" and each link with "I". The desktop folder already
    // existed and is not logged.
    EXPECT_EQ(logText(), "H" + group + "\n"
                         "I" + group + "\\App.lnk\n"
                         "I" + group + "\\Plain.lnk\n"
                         "I" + t + "\\desk\\Desk.lnk\n");
}

TEST_F(ShortcutTest, GroupOrShortcutWhosePathDoesNotFitIsSkipped)
{
    // Cut, the group folder or the link would be another file.
    const std::string longName(260 - target.file("programs").size(), 'n');
    load("[progman.groups]\n"
         "MyGroup\n" + longName + "\n"
         "[MyGroup]\n" + longName + ",$(APPPATH)\\app.exe\nShort,$(APPPATH)\\app.exe\n"
         "[" + longName + "]\nOther,$(APPPATH)\\app.exe\n");
    CreateShortcutGroups(NULL);

    const std::string group = target.path() + "\\programs\\MyGroup";
    // The overlong group is skipped together with its Other line. In MyGroup only the overlong
    // link is skipped, and Short is still made.
    EXPECT_EQ(logText(), "H" + group + "\nI" + group + "\\Short.lnk\n");
    WIN32_FIND_DATAA found;
    // Looks for any "n..." entry both beside the group and inside it, so neither a cut group
    // folder nor a cut link survives.
    HANDLE search = FindFirstFileA(target.file("programs\\n*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        search = FindFirstFileA((group + "\\n*").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);

    ShortcutInfo info = {};
    CopyText(info.target, sizeof info.target, target.file("app.exe").c_str());
    const std::string tooLong = target.path() + "\\" + std::string(300, 'l') + ".lnk";
    // A link path of over 300 characters is refused with a negative result.
    EXPECT_LT(CreateShellLink(tooLong.c_str(), &info), 0);
}

// A shell folder that can't be read, or names a drive root, takes no group
// or shortcut: they would land in the root of the current drive.
TEST_F(ShortcutTest, GroupsWhoseShellFolderIsMissingOrADriveRootAreSkipped)
{
    // Both roots lose their programs value, and both desktops name the drive root.
    for (HKEY root : {machine, user}) {
        const char* prefix = root == machine ? "common " : "";
        RegDeleteKeyValueA(root, ShellFolders, (std::string(prefix) + "programs").c_str());
        SetRegString(root, ShellFolders, (std::string(prefix) + "desktop").c_str(), "C:\\");
    }
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    SetCurrentDirectoryA(target.path().c_str());  // a drive whose root can be written
    load("[progman.groups]\n"
         "QvRootGroup\nstartup\ndesktop\n"
         "[QvRootGroup]\nQvRootProbe1,$(APPPATH)\\app.exe\n"
         "[startup]\nQvRootProbe2,$(APPPATH)\\app.exe\n"
         "[desktop]\nQvRootProbe3,$(APPPATH)\\app.exe\n");
    CreateShortcutGroups(NULL);
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(logText(), "");
    // Checks that nothing landed at the drive root, then removes anything that did, so a failing
    // run leaves no files behind.
    for (const char* left : {"C:\\QvRootGroup", "C:\\QvRootProbe2.lnk", "C:\\QvRootProbe3.lnk"}) {
        SCOPED_TRACE(left);
        EXPECT_FALSE(WinTempDir::exists(left));
        DeleteFileA(left);
    }
    DeleteFileA("C:\\QvRootGroup\\QvRootProbe1.lnk");
    RemoveDirectoryA("C:\\QvRootGroup");
}

TEST_F(ShortcutTest, QuickLaunchFolderIsMadeBelowApplicationData)
{
    // With version 6 the Quick Launch folder is made below the user's AppData value. Only the link
    // is logged, not the folders made on the way.
    setInternetExplorer("6.0.2900");
    SetRegString(user, ShellFolders, "AppData", target.file("appdata"));
    load("[progman.groups]\nquicklaunch\n[quicklaunch]\nQuick,$(APPPATH)\\app.exe\n");
    CreateShortcutGroups(NULL);

    const std::string link = target.path() + "\\appdata\\Microsoft\\Internet Explorer\\Quick Launch\\Quick.lnk";
    EXPECT_NE(readLink(link), "<unreadable>");
    EXPECT_EQ(logText(), "I" + link + "\n");
}

TEST_F(ShortcutTest, ApplicationDataFolderIsFoundOrMadeAndRecorded)
{
    struct Case {
        const char* desktop;  // NULL: no Desktop value
        std::string expected;
    };
    const std::string t = target.path();
    // Without a Desktop value the folder goes into the Windows folder, which is the target here.
    // For "C:\Users\me\Desktop" it goes beside the desktop. For "C:\x" the last backslash comes
    // too early, so the Windows folder is used again.
    const Case cases[] = {
        {NULL, t + "\\Anwendungsdaten"},                               // the Windows folder
        {"C:\\Users\\me\\Desktop", "C:\\Users\\me\\Anwendungsdaten"},  // beside the desktop
        {"C:\\x", t + "\\Anwendungsdaten"},                            // '\' too early
    };
    // The parent folder must exist so that the folder beside the desktop can be made.
    CreateDirectoryA("C:\\Users\\me", NULL);
    for (const Case& c : cases) {
        HKEY k;
        // Both values are deleted in each round, so the AppData value recorded by the previous
        // case is not found and reused.
        RegCreateKeyA(user, ShellFolders, &k);
        RegDeleteValueA(k, "AppData");
        RegDeleteValueA(k, "Desktop");
        RegCloseKey(k);
        if (c.desktop)
            SetRegString(user, ShellFolders, "Desktop", c.desktop);
        // Starting with "x" makes sure a call that writes nothing fails the comparison.
        char out[260] = "x";
        EXPECT_EQ(GetAppDataFolder(out, sizeof out), 1) << c.expected;
        EXPECT_EQ(std::string(out), c.expected);
        // The folder found is written back as the AppData value and also created.
        EXPECT_EQ(RegString(user, ShellFolders, "AppData"), c.expected);
        EXPECT_TRUE(IsDirectory(c.expected.c_str()));
    }
    // This folder lies outside the temporary folder and is removed by hand.
    RemoveDirectoryA("C:\\Users\\me\\Anwendungsdaten");
}

// ---- Self-registration --------------------------------------------------------

class SelfRegisterTest : public SystemTest
{
protected:
    void TearDown() override
    {
        // Clears the variables the tests set, so a later test in this process does not inherit
        // them.
        SetEnvironmentVariableA("QV_SELFREG_MARKER", NULL);
        SetEnvironmentVariableA("QV_SELFREG_FAIL", NULL);
        OverrideWindowsFolderForTest(NULL);
        SystemTest::TearDown();
    }
};

TEST_F(SelfRegisterTest, RegistrationExportIsCalledAndItsFailureShown)
{
    const std::string module = Fixture("selfreg.dll");
    // The marker names a file that should exist once registration has run. A success shows no box.
    SetEnvironmentVariableA("QV_SELFREG_MARKER", target.file("registered").c_str());
    SelfRegisterDll(module.c_str());
    EXPECT_NE(ReadFileText(target.file("registered")), "<missing>");
    EXPECT_TRUE(Boxes.empty());

    // With QV_SELFREG_FAIL set, the one box names the module and the returned code, with caption
    // "Setup..." and the error icon.
    SetEnvironmentVariableA("QV_SELFREG_FAIL", "1");
    SelfRegisterDll(module.c_str());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "The DllRegisterServer function of the OCX " + module + " returned the error code 0x80004005.");
    EXPECT_EQ(Boxes[0].caption, "Setup...");
    EXPECT_EQ(Boxes[0].type, (UINT)MB_ICONERROR);
}

TEST_F(SelfRegisterTest, ModuleWithoutExportOrMissingIsReported)
{
    const std::string noExport = Fixture("noreg.dll");
    SelfRegisterDll(noExport.c_str());
    const std::string missing = target.file("missing.ocx");
    SelfRegisterDll(missing.c_str());
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].text, "The OCX file does not offer the entry point needed for OCX registration.");
    // Without the export, the box caption is the module path, not "Setup...".
    EXPECT_EQ(Boxes[0].caption, noExport);
    EXPECT_EQ(Boxes[1].text, "Setup could not find or load the OCX file \"" + missing + "\" to be registered. The error code is 126.");
    EXPECT_EQ(Boxes[1].caption, "Setup...");
}

TEST_F(SelfRegisterTest, ModuleOfOtherFormatGoesToTheRegistrationProgramWhenThereIsOne)
{
    const std::string module = target.write("other.ocx", "not a module of this process");
    // These preconditions ensure the file really fails to load with ERROR_BAD_EXE_FORMAT, the case
    // that sends it to the registration program.
    ASSERT_EQ(LoadLibraryA(module.c_str()), (HMODULE)NULL);
    ASSERT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT);
    OverrideWindowsFolderForTest(target.path().c_str());

    // No registration program: nothing happens.
    SelfRegisterDll(module.c_str());

    CreateDirectoryA(target.file("SysWOW64").c_str(), NULL);
    const std::string program = target.file("SysWOW64\\regsvr32.exe");
    // The copied program records its command line in "regsvr32.args" beside it. The expected line
    // is the quoted program, /s and the quoted module.
    ASSERT_TRUE(CopyFileA(Fixture("fake_regsvr32.exe").c_str(), program.c_str(), FALSE));
    SelfRegisterDll(module.c_str());
    EXPECT_EQ(ReadFileText(target.file("SysWOW64\\regsvr32.args")), "\"" + program + "\" /s \"" + module + "\"");
    // Neither call showed a box, including the first one made while no registration program
    // existed.
    EXPECT_TRUE(Boxes.empty());
}

// While setup waits for the registration program its windows keep painting:
// a message waiting when the wait starts is taken from the queue meanwhile.
TEST_F(SelfRegisterTest, WaitForTheRegistrationProgramKeepsMessagesFlowing)
{
    const std::string module = target.write("other.ocx", "not a module of this process");
    OverrideWindowsFolderForTest(target.path().c_str());
    CreateDirectoryA(target.file("SysWOW64").c_str(), NULL);
    ASSERT_TRUE(CopyFileA(Fixture("fake_regsvr32.exe").c_str(), target.file("SysWOW64\\regsvr32.exe").c_str(), FALSE));
    MSG waiting;
    // Removes any leftover WM_APP + 7, so only the message posted here is counted.
    while (PeekMessageA(&waiting, NULL, WM_APP + 7, WM_APP + 7, PM_REMOVE)) {
    }
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP + 7, 0, 0));
    SelfRegisterDll(module.c_str());
    EXPECT_NE(ReadFileText(target.file("SysWOW64\\regsvr32.args")), "<missing>");
    // The posted message has left the queue, so the wait took messages while it ran.
    EXPECT_FALSE(PeekMessageA(&waiting, NULL, WM_APP + 7, WM_APP + 7, PM_REMOVE));
}

// ---- Restart ------------------------------------------------------------------

UINT ExitFlags;
int ExitCalls;
// Records the flags and counts the call, then reports success without restarting the machine.
BOOL WINAPI RecordExit(UINT flags, DWORD)
{
    ExitFlags = flags;
    ++ExitCalls;
    return TRUE;
}

TEST(RestartTest, RebootAsksWindowsToRestart)
{
    // The previous procedure is restored before the checks, so a failing check cannot leave the
    // recorder in place.
    ExitWindowsProc previous = SetExitWindowsProcForTest(RecordExit);
    ExitCalls = 0;
    EXPECT_TRUE(RebootSystem());
    SetExitWindowsProcForTest(previous);
    EXPECT_EQ(ExitCalls, 1);
    EXPECT_EQ(ExitFlags, (UINT)EWX_REBOOT);
}

// The fixture's user root makes RunOnce a key below the test's own key. Values "0" and "2" are
// taken, so "1" is the first free value. It receives the running program's path in quotes, and the
// others stay as they were.
TEST_F(ShortcutTest, RestartAfterRebootLeavesSetupInTheFirstFreeRunOnceValue)
{
    const std::string runOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    SetRegString(user, runOnce, "0", "other.exe");
    SetRegString(user, runOnce, "2", "third.exe");
    ExitWindowsProc previous = SetExitWindowsProcForTest(RecordExit);
    ExitCalls = 0;
    EXPECT_TRUE(RestartAfterReboot());
    SetExitWindowsProcForTest(previous);

    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, sizeof self);
    EXPECT_EQ(RegString(user, runOnce, "0"), "other.exe");
    EXPECT_EQ(RegString(user, runOnce, "1"), "\"" + std::string(self) + "\"");
    EXPECT_EQ(RegString(user, runOnce, "2"), "third.exe");
    EXPECT_EQ(ExitCalls, 1);
    EXPECT_EQ(ExitFlags, (UINT)EWX_REBOOT);

    // No free value among "0" to "99": nothing is written.
    for (int i = 0; i < 100; ++i)
        SetRegString(user, runOnce, std::to_string(i).c_str(), "x");
    // With "0" to "99" all taken, the call returns 0 and "100" is not written.
    EXPECT_EQ(AddRunOnceEntry("setup.exe"), 0);
    EXPECT_EQ(RegString(user, runOnce, "100"), "<missing>");
}

}  // namespace
