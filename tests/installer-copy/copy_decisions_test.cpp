// The decisions of the copy engine for one file: dates x versions x overwrite
// flags x the user's answers x a missing, present, read-only or in-use target.
// Each row checks the questions asked, the file afterwards, the result code,
// the exact removal-log line and whether a restart is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common_state.h"
#include "copy_engine.h"
#include "copy_test_support.h"
#include "removal_log.h"
#include "setup_state.h"
#include "text.h"

namespace {

enum Target { Missing, Present, ReadOnly, InUse };
enum Date { Older = -1, Same = 0, Newer = 1 };  // the source's date against the target's
enum After { SourceFile, TargetFile };

struct Row
{
    const char* name;
    int sourceVersion;  // 1..3, or 0 for a file without a version resource
    int targetVersion;
    Date date;
    Target target;
    const char* flags;  // field 4 of the file line
    std::vector<int> answers;      // to the message boxes, in order
    std::vector<int> endAnswers;   // to the question whether to end setup (string 432)
    // Expected:
    std::vector<const char*> asked;  // "older" (461), "newer" (448), "conflict" (600)
    After after;
    int result;
    char logType;  // 0: no line
    bool restart;
};

const Row kRows[] = {
    // Target missing: installed whatever the flags.
    {"missing", 2, 0, Newer, Missing, "", {}, {}, {}, SourceFile, 0, 'B', false},
    {"missing, never", 2, 0, Newer, Missing, "$(OVERWRITENEVER)", {}, {}, {}, SourceFile, 0, 'B', false},
    {"missing, ask", 2, 0, Older, Missing, "$(OVERWRITEASK)", {}, {}, {}, SourceFile, 0, 'B', false},
    // By date.
    {"newer date, newer version", 2, 1, Newer, Present, "", {}, {}, {}, SourceFile, 0, 'B', false},
    {"same date, same version", 2, 2, Same, Present, "", {}, {}, {}, SourceFile, 0, 'B', false},
    {"older date, yes", 2, 1, Older, Present, "", {IDYES}, {}, {"older"}, SourceFile, 0, 'B', false},
    {"older date, no", 2, 1, Older, Present, "", {IDNO}, {}, {"older"}, TargetFile, 0, 'A', false},
    {"older date, cancel, end", 2, 1, Older, Present, "", {IDCANCEL}, {1}, {"older"}, TargetFile, 1, 0, false},
    {"older date, cancel, go on, no", 2, 1, Older, Present, "", {IDCANCEL, IDNO}, {0}, {"older", "older"},
     TargetFile, 0, 'A', false},
    {"older date, no version, no", 0, 0, Older, Present, "", {IDNO}, {}, {"older"}, TargetFile, 0, 'A', false},
    {"newer date, no version", 0, 0, Newer, Present, "", {}, {}, {}, SourceFile, 0, 'B', false},
    {"never, newer date", 2, 1, Newer, Present, "$(OVERWRITENEVER)", {}, {}, {}, TargetFile, 0, 'A', false},
    {"ask, newer date, yes", 2, 1, Newer, Present, "$(OVERWRITEASK)", {IDYES}, {}, {"newer"}, SourceFile, 0, 'B',
     false},
    {"ask, same date, no", 2, 1, Same, Present, "$(OVERWRITEASK)", {IDNO}, {}, {"newer"}, TargetFile, 0, 'A', false},
    {"always, older date, older version", 1, 2, Older, Present, "$(OVERWRITEALWAYS)", {}, {}, {}, SourceFile, 0, 'B',
     false},
    // By version.
    {"newer date, older version, yes", 1, 2, Newer, Present, "", {IDYES}, {}, {"conflict"}, SourceFile, 0, 'B',
     false},
    {"newer date, older version, no", 1, 2, Newer, Present, "", {IDNO}, {}, {"conflict"}, TargetFile, 0, 'B', false},
    {"ver, older date, newer version", 3, 2, Older, Present, "$(VER)", {}, {}, {}, SourceFile, 0, 'B', false},
    {"ver, newer date, older version", 1, 3, Newer, Present, "$(VER)", {}, {}, {}, TargetFile, 0, 'B', false},
    {"ver, same version", 2, 2, Older, Present, "$(VER)", {}, {}, {}, SourceFile, 0, 'B', false},
    {"ver and never, older version", 1, 3, Newer, Present, "$(VER)$(OVERWRITENEVER)", {}, {}, {}, TargetFile, 0,
     'B', false},
    // Read-only: replaced like a file in use, at once.
    {"read-only, newer", 2, 1, Newer, ReadOnly, "", {}, {}, {}, SourceFile, 0, 'B', false},
    {"read-only, never", 2, 1, Newer, ReadOnly, "$(OVERWRITENEVER)", {}, {}, {}, TargetFile, 0, 'A', false},
    // In use by another process: still there for the flags and the question;
    // a replacement waits for the restart.
    {"in use, newer", 2, 1, Newer, InUse, "", {}, {}, {}, TargetFile, 0, 'B', true},
    {"in use, older date, no", 2, 1, Older, InUse, "", {IDNO}, {}, {"older"}, TargetFile, 0, 'A', false},
    {"in use, older date, yes", 2, 1, Older, InUse, "", {IDYES}, {}, {"older"}, TargetFile, 0, 'B', true},
    {"in use, never", 2, 1, Newer, InUse, "$(OVERWRITENEVER)", {}, {}, {}, TargetFile, 0, 'A', false},
    {"in use, ask, no", 2, 1, Newer, InUse, "$(OVERWRITEASK)", {IDNO}, {}, {"newer"}, TargetFile, 0, 'A', false},
};

std::string VersionFile(int version, const char* which)
{
    return version ? WinTempDir::read(Fixture("version" + std::to_string(version) + ".dll"))
                   : std::string("ohne Version: ") + which + "\r\n";
}

const char* Classify(const Shown& box)
{
    if (box.caption == "Problem beim installieren einer Datei")
        return "conflict";
    if (box.caption == "Setup..." && box.text.find("\xe4lter") != std::string::npos)
        return "older";
    if (box.caption == "Setup...")
        return "newer";
    return "?";
}

// The files of a folder, temporary names cut to their three-letter prefix,
// sorted with the installed file first.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        names.push_back(name == "modul.dll" ? name : name.substr(0, 3));
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return (a == "modul.dll") != (b == "modul.dll") ? a == "modul.dll" : a < b;
    });
    return names;
}

int NoUser(int type, int, char*)
{
    return type == CopyCbError ? 0 : 1;
}

// The two files of one decision in a fresh temporary folder: src\modul.dll,
// last written in sourceYear, and ziel\modul.dll from 2021 (unless missing,
// read-only when asked), both on 15 June at 12:30.
struct FilePair
{
    WinTempDir temp;
    const std::string sourceFolder = temp.file("src"), targetFolder = temp.file("ziel");
    const std::string source = sourceFolder + "\\modul.dll", target = targetFolder + "\\modul.dll";

    FilePair(const std::string& sourceBytes, int sourceYear, Target state, const std::string& targetBytes)
    {
        CreateDirectoryA(sourceFolder.c_str(), NULL);
        CreateDirectoryA(targetFolder.c_str(), NULL);
        WriteBytes(source, sourceBytes);
        SetWriteTime(source, sourceYear, 6, 15, 12, 30);
        if (state != Missing) {
            WriteBytes(target, targetBytes);
            SetWriteTime(target, 2021, 6, 15, 12, 30);
            if (state == ReadOnly)
                SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
        }
    }
};

} // namespace

TEST(CopyDecisions, Table)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string sourceBytes = VersionFile(row.sourceVersion, "neu");
        const std::string targetBytes = VersionFile(row.targetVersion, "alt");
        FilePair pair(sourceBytes, 2021 + row.date, row.target, targetBytes);
        const std::string &source = pair.source, &target = pair.target, &targetFolder = pair.targetFolder;
        std::unique_ptr<HeldFile> held;
        if (row.target == InUse) {
            held.reset(new HeldFile(target));
            ASSERT_TRUE(held->ok());
        }

        BoxScript boxes;
        for (int a : row.answers)
            boxes.answer(a);
        Ui.clear();
        for (int a : row.endAnswers)
            Ui.yesNoAnswers.push_back(a);
        AbortFlag = 0;
        RestartNeeded = 0;
        AllocLogBuffer();
        CurrentFileFlags = ParseFileFlags(row.flags);

        int result = InstallSingleFile(source.c_str(), targetFolder.c_str(), NoUser);

        held.reset();
        EXPECT_EQ(result, row.result);
        std::vector<std::string> asked, expected(row.asked.begin(), row.asked.end());
        for (const Shown& box : boxes.shown())
            asked.push_back(Classify(box));
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(WinTempDir::read(target), row.after == SourceFile ? sourceBytes : targetBytes);
        // A replacement that waits for the restart is logged before the file,
        // so that a removal before the restart takes it too.
        std::string log = BufferedLog();
        if (row.restart) {
            const std::string waiting = "B" + targetFolder + "\\ins";
            EXPECT_EQ(log.compare(0, waiting.size(), waiting), 0) << log;
            size_t end = log.find(".tmp\r\n");
            ASSERT_NE(end, std::string::npos) << log;
            EXPECT_TRUE(WinTempDir::exists(log.substr(1, end + 3))) << log;
            log.erase(0, end + 6);
        }
        EXPECT_EQ(log, row.logType ? std::string(1, row.logType) + target + "\r\n" : std::string());
        EXPECT_EQ(RestartNeeded != 0, row.restart);
        EXPECT_EQ(AbortFlag != 0, row.result == 1);
        EXPECT_EQ(Ui.yesNoAsked.size(), row.endAnswers.size());
        // No temporary copy is left behind, except the new file that waits for
        // the restart ("ins"); the old read-only file that the swap moved
        // aside ("dll") is deleted at once, as nothing holds it.
        std::vector<std::string> expectedFiles;
        if (row.target != Missing || row.result == 0)
            expectedFiles.push_back("modul.dll");
        if (row.restart)
            expectedFiles.push_back("ins");
        EXPECT_EQ(FilesIn(targetFolder), expectedFiles);
        CloseLog();
    }
}

// The texts of the questions: the date question with the target path and both
// dates as stored (UTC); the version question with both paths, their dates,
// one sentence per conflict and the closing sentence.
TEST(CopyDecisions, QuestionTexts)
{
    WinTempDir temp;
    const std::string source = temp.file("modul.dll"), targetFolder = temp.file("ziel");
    CreateDirectoryA(targetFolder.c_str(), NULL);
    const std::string target = targetFolder + "\\modul.dll";
    CopyFixture("version1.dll", source);
    CopyFixture("version2.dll", target);
    SetWriteTime(source, 2020, 3, 4, 5, 6);
    SetWriteTime(target, 2021, 11, 12, 13, 47);
    AllocLogBuffer();

    BoxScript boxes;
    boxes.answer(IDYES);  // older: install anyway
    boxes.answer(IDNO);   // the version conflict: keep
    CurrentFileFlags = 0;
    EXPECT_EQ(InstallSingleFile(source.c_str(), targetFolder.c_str(), NoUser), 0);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Die neu zu installierende Datei " + target +
                                         " vom 4.3.2020 5:6 ist \xe4lter als die bereits vorhandene Datei vom "
                                         "12.11.2021 13:47. Soll sie \xfc" "berschrieben werden");
    EXPECT_EQ(boxes.shown()[0].type, (UINT)(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(boxes.shown()[1].text, "Neue Datei " + source + " vom 4.03.2020 5:06\nBestehende Datei " + target +
                                         " vom 12.11.2021 13:47\n\n[602][603][601]");
    EXPECT_EQ(boxes.shown()[1].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
    CloseLog();
}

// What the version installation of this platform answers, as the decisions
// above rely on it: an older source is a mismatch with a temporary copy left
// (its name given with a leading backslash under Wine), a newer or equal one
// goes in, a read-only target is write-protected, a target held open is a
// sharing violation with nothing copied.
TEST(CopyDecisions, VersionInstallationResults)
{
    struct Case { const char* name; int source; int target; Target state; DWORD bits; DWORD mask; };
    const Case cases[] = {
        {"newer", 2, 1, Present, 0, 0xffffffff},
        {"equal", 2, 2, Present, 0, 0xffffffff},
        {"older", 1, 2, Present, VIF_MISMATCH | VIF_SRCOLD | VIF_TEMPFILE, VIF_MISMATCH | VIF_SRCOLD | VIF_TEMPFILE},
        {"read-only", 2, 1, ReadOnly, VIF_WRITEPROT, VIF_WRITEPROT | VIF_TEMPFILE},
        {"in use", 2, 1, InUse, VIF_SHARINGVIOLATION, VIF_SHARINGVIOLATION | VIF_TEMPFILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinTempDir temp;
        char sourceFolder[MAX_PATH], targetFolder[MAX_PATH];
        lstrcpynA(sourceFolder, temp.file("src").c_str(), MAX_PATH);
        lstrcpynA(targetFolder, temp.file("ziel").c_str(), MAX_PATH);
        CreateDirectoryA(sourceFolder, NULL);
        CreateDirectoryA(targetFolder, NULL);
        CopyFixture("version" + std::to_string(c.source) + ".dll", std::string(sourceFolder) + "\\modul.dll");
        const std::string target = std::string(targetFolder) + "\\modul.dll";
        CopyFixture("version" + std::to_string(c.target) + ".dll", target);
        if (c.state == ReadOnly)
            SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
        std::unique_ptr<HeldFile> held;
        if (c.state == InUse)
            held.reset(new HeldFile(target));

        char name[] = "modul.dll";
        char current[MAX_PATH] = "", dest[MAX_PATH] = "", tempName[MAX_PATH] = "";
        UINT currentLength = MAX_PATH, destLength = MAX_PATH, tempLength = MAX_PATH;
        VerFindFileA(0, name, NULL, targetFolder, current, &currentLength, dest, &destLength);
        EXPECT_TRUE(EqualNoCase(current, targetFolder)) << current;
        DWORD bits = VerInstallFileA(VIFF_DONTDELETEOLD, name, name, sourceFolder, dest, current,
                                     tempName, &tempLength);
        held.reset();
        EXPECT_EQ(bits & c.mask, c.bits) << std::hex << bits;
        if (bits & VIF_TEMPFILE) {
            std::string name = tempName[0] == '\\' ? tempName + 1 : tempName;
            EXPECT_TRUE(WinTempDir::exists(std::string(dest) + "\\" + name)) << tempName;
        }
        EXPECT_EQ(CompareFileVersions(target.c_str(), (std::string(sourceFolder) + "\\modul.dll").c_str()),
                  c.bits == 0 ? 0 : (c.source < c.target ? 1 : -1));
    }
}

// Self-registration follows a clean installation only: a new file and one
// swapped in at once for a read-only target are registered; a file left
// unchanged after a declined version conflict is logged as installed
// (flagged) but not registered.
TEST(CopyDecisions, SelfRegistrationAfterACleanInstall)
{
    struct Case { const char* name; int sourceVersion; int targetVersion; Target target; std::vector<int> answers;
                  bool registered; };
    const Case cases[] = {
        {"new file", 2, 0, Missing, {}, true},
        {"read-only target swapped", 2, 1, ReadOnly, {}, true},
        {"declined conflict", 1, 2, Present, {IDNO}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilePair pair(VersionFile(c.sourceVersion, "neu"), 2022, c.target, VersionFile(c.targetVersion, "alt"));
        const std::string &source = pair.source, &target = pair.target, &targetFolder = pair.targetFolder;
        BoxScript boxes;
        for (int a : c.answers)
            boxes.answer(a);
        Ui.clear();
        AbortFlag = 0;
        RestartNeeded = 0;
        AllocLogBuffer();
        CurrentFileFlags = ParseFileFlags("$(DLLSELFREGISTER)");

        EXPECT_EQ(InstallSingleFile(source.c_str(), targetFolder.c_str(), NoUser), 0);
        EXPECT_EQ(BufferedLog(), "R" + target + "\r\n");
        EXPECT_EQ(RestartNeeded, 0);
        std::vector<std::string> expected;
        if (c.registered)
            expected.push_back(target);
        EXPECT_EQ(Ui.registered, expected);
        CloseLog();
    }
}
