// ZIP sources: the two passes through the UnZip library, the member folders
// and files in the removal log, self-registration, the overwrite question,
// the library checks, archives that must not be extracted, and an archive
// line of a copy list.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "copy_engine.h"
#include "copy_test_support.h"
#include "removal_log.h"
#include "setup_box.h"
#include "setup_state.h"
#include "text.h"
#include "win_temp_dir.h"
#include "zip_sources.h"

namespace {

// A file made by the fixture script.
std::string Archive(const std::string& name)
{
    std::string path = std::string(QV_ZIP_FIXTURES) + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct Box
{
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
std::vector<Box> Boxes;
std::deque<int> BoxAnswers;

int RecordBox(HWND owner, const char* text, const char* caption, UINT type)
{
    Boxes.push_back({owner, text, caption, type});
    if (BoxAnswers.empty())
        return IDNO;
    int answer = BoxAnswers.front();
    BoxAnswers.pop_front();
    return answer;
}

// Copies the library setup accepts (beside the test program) into a new folder.
bool CopyAcceptedLibrary(const std::string& folder)
{
    char own[MAX_PATH];
    GetModuleFileNameA(NULL, own, sizeof own);
    std::string library = own;
    library = library.substr(0, library.rfind('\\')) + "\\unzip32.dll";
    CreateDirectoryA(folder.c_str(), NULL);
    return CopyFileA(library.c_str(), (folder + "\\unzip32.dll").c_str(), FALSE) != 0;
}

std::vector<int> Percentages;
int CallbackAnswer = 1;

int Progress(int type, int number, char* text)
{
    EXPECT_EQ(type, 2);
    EXPECT_EQ(text, nullptr);
    Percentages.push_back(number);
    return CallbackAnswer;
}

class ZipSource : public ::testing::Test
{
protected:
    WinTempDir temp;
    std::string target;
    std::string logPath;

    void SetUp() override
    {
        target = temp.file("Ziel");
        CreateDirectoryA(target.c_str(), NULL);
        logPath = temp.file("morlin.log");
        AbortFlag = 0;
        CurrentFileFlags = 0;
        Ui.clear();
        Boxes.clear();
        BoxAnswers.clear();
        Percentages.clear();
        CallbackAnswer = 1;
        SetSetupBoxHook(RecordBox);
        AllocLogBuffer();
        DeleteFileA(logPath.c_str());  // a new log: an existing one would be kept and added to
        ASSERT_EQ(OpenLogFile(logPath.c_str()), 1);
    }
    void TearDown() override
    {
        CloseLog();
        SetSetupBoxHook(NULL);
        SetUnzipDllFolder(NULL);
    }

    int Unzip(const std::string& archive) { return UnzipArchive(archive.c_str(), target.c_str(), Progress); }

    // The log's lines so far (the log is closed for reading).
    std::vector<std::string> Log()
    {
        CloseLog();
        std::string text = WinTempDir::read(logPath);
        std::vector<std::string> lines;
        size_t at = 0;
        for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }
};

TEST_F(ZipSource, CreatesMemberFoldersParentsFirstThenExtractsAndLogsEveryFile)
{
    ASSERT_EQ(Unzip(Archive("tree.zip")), 0);

    EXPECT_EQ(WinTempDir::read(target + "\\docs\\sub\\readme.txt"), WinTempDir::read(Archive("work/docs/sub/readme.txt")));
    EXPECT_EQ(WinTempDir::read(target + "\\docs\\raw.dat"), "stored bytes\n");

    std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "G" + target + "\\docs");
    EXPECT_EQ(log[1], "G" + target + "\\docs\\sub");
    std::vector<std::string> files(log.begin() + 2, log.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"B" + target + "\\docs\\raw.dat",
                                               "B" + target + "\\docs\\sub\\readme.txt"}));

    // Several blocks of the deflated member, rising to the whole archive.
    ASSERT_GT(Percentages.size(), 4u);
    EXPECT_TRUE(std::is_sorted(Percentages.begin(), Percentages.end()));
    EXPECT_GE(Percentages.back(), 99);
    EXPECT_LE(Percentages.back(), 100);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ZipSource, ExistingMemberFoldersAreNotLoggedAgain)
{
    CreateDirectoryA((target + "\\docs").c_str(), NULL);
    ASSERT_EQ(Unzip(Archive("tree.zip")), 0);
    std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "G" + target + "\\docs\\sub");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l[0] == 'G'; }), 1);
}

TEST_F(ZipSource, ModuleAskingForSelfRegistrationIsRegisteredAndLoggedSo)
{
    struct Case { DWORD flags; char selfRegistering; char plain; };
    for (const Case& c : {Case{0, 'R', 'B'}, Case{1 /* $(SHARED) */, 'r', 'b'}}) {
        SCOPED_TRACE(c.flags);
        TearDown();
        SetUp();
        CurrentFileFlags = c.flags;
        ASSERT_EQ(Unzip(Archive("modules.zip")), 0);
        EXPECT_EQ(CurrentFileFlags, c.flags);
        EXPECT_EQ(Ui.registered, std::vector<std::string>{target + "\\selfreg.dll"});
        std::vector<std::string> log = Log();
        EXPECT_EQ(log, (std::vector<std::string>{std::string(1, c.selfRegistering) + target + "\\selfreg.dll",
                                                 std::string(1, c.plain) + target + "\\plain.dll"}));
    }
}

TEST_F(ZipSource, ArchiveWithAMemberOutsideTheTargetIsNotExtracted)
{
    EXPECT_EQ(Unzip(Archive("slip.zip")), 29);
    EXPECT_FALSE(WinTempDir::exists(temp.file("evil.txt")));
    EXPECT_FALSE(WinTempDir::exists(target + "\\good.txt"));
    EXPECT_TRUE(Log().empty());
}

// A member whose data fails its check sum fails the archive (29, so the copy
// list shows its copy-error dialog); the member before it is in place and
// logged.
TEST_F(ZipSource, MemberThatFailsItsCheckSumFailsTheArchive)
{
    EXPECT_EQ(Unzip(Archive("crc.zip")), 29);
    EXPECT_EQ(WinTempDir::read(target + "\\good.txt"), "inside\n");
    std::vector<std::string> log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "B" + target + "\\good.txt"), log.end());
    EXPECT_TRUE(Boxes.empty());
}

// Extracts an archive on a thread of its own, waiting at most `seconds`: a
// member that reaches a device instead of a file can block the extraction
// for good, and the test is to fail then, not hang until ctest ends it.
// -1 when the extraction has not ended in time.
int UnzipWithin(const std::string& archive, const std::string& target, DWORD seconds)
{
    struct Job {
        std::string archive, target;
        int result;
    };
    Job* job = new Job{archive, target, -1};
    HANDLE thread = CreateThread(
        NULL, 0,
        [](void* p) -> DWORD {
            Job* j = (Job*)p;
            j->result = UnzipArchive(j->archive.c_str(), j->target.c_str(), Progress);
            return 0;
        },
        job, 0, NULL);
    if (!thread) {
        delete job;
        return -1;
    }
    if (WaitForSingleObject(thread, seconds * 1000) != WAIT_OBJECT_0) {
        TerminateThread(thread, 1);  // the job stays: the thread may still hold it
        CloseHandle(thread);
        return -1;
    }
    CloseHandle(thread);
    int result = job->result;
    delete job;
    return result;
}

// A device name opens the device, not a file in the target folder, whatever
// folder, extension and case it has: such an archive is refused whole,
// before anything is extracted.
TEST_F(ZipSource, ArchiveWithADeviceNamedMemberIsNotExtracted)
{
    struct Case {
        const char* archive;
        const char* member;  // beside good.txt
    };
    const Case cases[] = {
        {"device1.zip", "CON"},          {"device2.zip", "docs/aux.txt"},    {"device3.zip", "lpt9.log"},
        {"device4.zip", "Com1"},         {"device5.zip", "prn .txt"},        {"device6.zip", "CONIN$"},
        {"device7.zip", "sub/conout$.txt"}, {"device8.zip", "Conout$"},      {"device9.zip", "docs/CONIN$.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        int result = UnzipWithin(Archive(c.archive), target, 30);
        if (result == -1) {
            ADD_FAILURE() << "the member \"" << c.member << "\" of " << c.archive
                          << " got through: the extraction is still waiting on the device after 30 s";
            return;  // the extraction's state is that of the stopped thread
        }
        EXPECT_EQ(result, 29) << c.member;
        EXPECT_FALSE(WinTempDir::exists(target + "\\good.txt")) << c.member;
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(ZipSource, NamesThatOnlyBeginLikeADeviceAreFiles)
{
    EXPECT_EQ(Unzip(Archive("names.zip")), 0);
    for (const char* name : {"console.txt", "com10.txt", "nul2.txt", "conin.txt", "conout$1.txt", "auxiliary\\readme.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(WinTempDir::exists(target + "\\" + name));
    }
}

TEST_F(ZipSource, BadOrMissingArchiveFailsCleanly)
{
    for (const char* name : {"broken.zip", "missing.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Unzip(Archive(name)), 29);
    }
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Log().empty());
}

TEST_F(ZipSource, CancelOrQuitStopsTheExtraction)
{
    struct Case { LONG abortBefore; int answer; };
    for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.answer);
        TearDown();
        SetUp();
        AbortFlag = c.abortBefore;
        CallbackAnswer = c.answer;
        EXPECT_EQ(Unzip(Archive("tree.zip")), 29);
        EXPECT_EQ(AbortFlag, 1);
        for (const std::string& line : Log())
            EXPECT_NE(line[0], 'B') << line;
    }
}

TEST_F(ZipSource, OverwriteQuestionKeepsOrReplacesTheFile)
{
    ASSERT_EQ(Unzip(Archive("tree.zip")), 0);
    std::string path = target + "\\docs\\raw.dat";
    char name[] = "\\docs\\raw.dat";
    BoxAnswers = {IDNO, IDYES};

    EXPECT_EQ(UnzipReplace(name), UnzipKeepFile);
    EXPECT_EQ(UnzipReplace(name), UnzipOverwrite);

    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].text, "Die Datei \"" + path + "\" existiert bereits. Soll sie \xfc" "berschrieben werden?");
    EXPECT_EQ(Boxes[0].caption, "setupkve");
    EXPECT_EQ(Boxes[0].type, (UINT)(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(Boxes[0].owner, MainWindow);
    EXPECT_EQ(Ui.status.back(), "4004:nach: " + path);
    std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "A" + path);
    EXPECT_EQ(log.back(), "B" + path);
}

TEST_F(ZipSource, OverwriteQuestionForAPathThatDoesNotFitKeepsTheFileUnlogged)
{
    // Cut, the path would name another file in the question and the log.
    std::string name = "\\" + std::string(300, 'n');
    EXPECT_EQ(UnzipReplace(&name[0]), UnzipKeepFile);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Log().empty());
}

TEST_F(ZipSource, SecondArchiveUsesTheLibraryFoundForTheFirst)
{
    // The library in a folder of the test's own, moved away once it is
    // loaded: a new search would no longer find it.
    std::string folder = temp.file("library");
    ASSERT_TRUE(CopyAcceptedLibrary(folder));
    SetUnzipDllFolder(folder.c_str());
    ASSERT_EQ(Unzip(Archive("tree.zip")), 0);
    ASSERT_TRUE(MoveFileA((folder + "\\unzip32.dll").c_str(), (folder + "\\moved.dll").c_str()));

    EXPECT_EQ(Unzip(Archive("modules.zip")), 0);
    EXPECT_TRUE(WinTempDir::exists(target + "\\plain.dll"));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ZipSource, LibraryThatCannotBeUsedIsReportedEachTime)
{
    const char* wrongVersion =
        "Die unzip32.dll liegt nicht in der richtigen Version vor.\r\n"
        "Vielleicht haben Sie eine DLL dieses Namens\r\n"
        "mit falscher Version in Ihrem Systemordner\n";
    struct Case { std::string folder; const char* text; UINT type; };
    const Case cases[] = {
        {Archive("newer"), wrongVersion, MB_OK},
        {Archive("company"), wrongVersion, MB_OK},
        {Archive("unversioned"), wrongVersion, MB_OK},
        {temp.path(), "Das System kann die unzip32.dll nicht finden", MB_ICONWARNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Boxes.clear();
        SetUnzipDllFolder(c.folder.c_str());
        // The next ZIP source tries again.
        EXPECT_EQ(Unzip(Archive("tree.zip")), 29);
        EXPECT_EQ(Unzip(Archive("tree.zip")), 29);
        ASSERT_EQ(Boxes.size(), 2u);
        for (const Box& box : Boxes) {
            EXPECT_EQ(box.owner, (HWND)NULL);
            EXPECT_EQ(box.text, c.text);
            EXPECT_EQ(box.caption, "setupkv.exe");
            EXPECT_EQ(box.type, c.type);
        }
        EXPECT_FALSE(WinTempDir::exists(target + "\\docs"));
    }
}

TEST_F(ZipSource, LibraryInTheWorkingFolderIsNotLoaded)
{
    // A usable library planted in the working folder, none in setup's folder.
    std::string planted = temp.file("planted");
    std::string empty = temp.file("empty");
    CreateDirectoryA(empty.c_str(), NULL);
    ASSERT_TRUE(CopyAcceptedLibrary(planted));
    ASSERT_TRUE(SetCurrentDirectoryA(planted.c_str()));
    SetUnzipDllFolder(empty.c_str());

    EXPECT_EQ(Unzip(Archive("tree.zip")), 29);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, "Das System kann die unzip32.dll nicht finden");
    SetCurrentDirectoryA(temp.path().c_str());
}

// A copy list whose line names an archive, as the installation runs it.
class ZipCopyList : public ZipSource
{
protected:
    void SetUp() override
    {
        ZipSource::SetUp();
        CopyText(TargetFolder, sizeof TargetFolder, target.c_str());
        ResetCopyEngine();
        std::string disk = Archive("");
        disk.pop_back();
        UseScript(temp.path(), "[disks]\n1=" + disk + ",Diskette 1\n"
                               "[list]\n#parts,$(APPPATH)\\app\n"
                               "[parts]\n1:tree.zip,Handbuch,10,$(SHARED)\n");
    }
};

TEST_F(ZipCopyList, ArchiveLineIsExtractedWithTheLinesFlags)
{
    ASSERT_EQ(InstallCopyList("list", '1'), 1);
    EXPECT_TRUE(WinTempDir::exists(target + "\\app\\docs\\sub\\readme.txt"));
    std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "G" + target + "\\app");
    EXPECT_EQ(log[1], "G" + target + "\\app\\docs");
    EXPECT_EQ(log[2], "G" + target + "\\app\\docs\\sub");
    std::vector<std::string> files(log.begin() + 3, log.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"b" + target + "\\app\\docs\\raw.dat",
                                               "b" + target + "\\app\\docs\\sub\\readme.txt"}));
}

TEST_F(ZipCopyList, FailedArchiveGoesToTheCopyErrorDialog)
{
    UseScript(temp.path(), "[disks]\n1=" + Archive("").substr(0, Archive("").size() - 1) + ",Diskette 1\n"
                           "[list]\n#broken,$(APPPATH)\n"
                           "[broken]\n1:broken.zip,Kaputt\n");
    DialogScript dialogs;
    dialogs.answer(19, 0);  // End
    EXPECT_EQ(InstallCopyList("list", '1'), 0);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_NE(dialogs.shown()[0].second.find("Fehler beim Schreiben"), std::string::npos)
        << dialogs.shown()[0].second;
}

} // namespace
