// The index of setup containers, and the search for a container that asks the
// user for a container folder.
#include "app.h"
#include "container.h"
#include "messages.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/dirdlg.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/sstream.h>

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

// Makes `relative` (folders separated by backslashes) below `root`, with the
// given modification time.
wxString makeFile(const wxString& root, const wxString& relative, const wxDateTime& modified)
{
    const wxString path = root + "\\" + relative;
    wxFileName::Mkdir(wxPathOnly(path), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    {
        wxFFile f(path, "wb");
        f.Write("x", 1);
    }
    wxFileName(path).SetTimes(nullptr, &modified, nullptr);
    return path;
}

const wxDateTime kOlder(1, wxDateTime::Mar, 2020, 10, 0, 0);
const wxDateTime kNewer(1, wxDateTime::Mar, 2021, 10, 0, 0);

wxString found(const CContainer& index, const wxString& name)
{
    const wxString* path = index.findFile(name);
    return path ? *path : wxString("<none>");
}

TEST(ContainerIndex, EqualNamesKeepTheLaterModifiedFile)
{
    // Sibling folders come in the file system's order, so both ways round.
    for (const bool firstIsNewer : {false, true}) {
        SCOPED_TRACE(firstIsNewer ? "a newer" : "b newer");
        TempDir root;
        const wxString a = makeFile(root.path(), "a\\Setup.qds", firstIsNewer ? kNewer : kOlder);
        const wxString b = makeFile(root.path(), "b\\setup.QDS", firstIsNewer ? kOlder : kNewer);
        CContainer index;
        index.scanDirectory(root.path());
        EXPECT_EQ(index.size(), 1u);
        EXPECT_EQ(found(index, "setup.qds"), firstIsNewer ? a : b);
    }
}

TEST(ContainerIndex, EqualTimesKeepTheFirstListed)
{
    // A folder's own files are listed before those of its subfolders.
    TempDir root;
    const wxString nearest = makeFile(root.path(), "Setup.qds", kOlder);
    makeFile(root.path(), "deeper\\setup.QDS", kOlder);
    makeFile(root.path(), "deeper\\more\\SETUP.qds", kOlder);
    CContainer index;
    index.scanDirectory(root.path());
    EXPECT_EQ(found(index, "setup.qds"), nearest);
}

TEST(ContainerIndex, LookupByNameInAnyCaseOrByFullPath)
{
    TempDir root;
    const wxString path = makeFile(root.path(), "hall\\Setup.qds", kOlder);
    makeFile(root.path(), "hall\\readme.txt", kOlder);
    makeFile(root.path(), "hall\\Setup.qds.bak", kOlder);
    CContainer index;
    index.scanDirectory(root.path());
    EXPECT_EQ(index.size(), 1u) << "only .qds files";
    for (const char* name : {"SETUP.QDS", "setup.qds", "Setup.qds", "D:\\elsewhere\\Setup.qds", "x/y/sEtUp.qds",
                             "C:setup.qds"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(found(index, name), path);
    }
    EXPECT_EQ(found(index, "setup"), "<none>");
    EXPECT_EQ(found(index, "C:\\setups\\"), "<none>");
}

TEST(ContainerIndex, HiddenFoldersAndFilesAreScanned)
{
    TempDir root;
    const wxString inHidden = makeFile(root.path(), "hid\\inner.qds", kOlder);
    const wxString hiddenFile = makeFile(root.path(), "plain\\hidden.qds", kOlder);
    for (const wxString& path : {root.file("hid"), hiddenFile}) {
        SetFileAttributesW(path.wc_str(), GetFileAttributesW(path.wc_str()) | FILE_ATTRIBUTE_HIDDEN);
        ASSERT_TRUE(GetFileAttributesW(path.wc_str()) & FILE_ATTRIBUTE_HIDDEN) << path;
    }
    // Wine also counts a name that begins with a dot as hidden.
    const wxString dotted = makeFile(root.path(), ".cache\\dotted.qds", kOlder);
    CContainer index;
    index.scanDirectory(root.path());
    EXPECT_EQ(found(index, "inner.qds"), inHidden);
    EXPECT_EQ(found(index, "hidden.qds"), hiddenFile);
    EXPECT_EQ(found(index, "dotted.qds"), dotted);
}

// Folder links and junctions are not followed: a link back up into the tree
// (or Wine's drive Z:, which holds the whole Unix tree) cannot make the walk
// endless, and a link out of the tree adds nothing.
TEST(ContainerIndex, FolderLinksAreNotFollowed)
{
    const wxString tree = wxString(QDS_FIXTURES) + "\\links\\tree";
    ASSERT_TRUE(GetFileAttributesW((tree + "\\inner\\up").wc_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    CContainer index;
    index.scanDirectory(tree);
    EXPECT_EQ(found(index, "own.qds"), tree + "\\inner\\own.qds");
    EXPECT_EQ(found(index, "beyond.qds"), "<none>");
    EXPECT_EQ(index.size(), 1u);
}

TEST(ContainerIndex, ASecondScanAddsToTheFirst)
{
    TempDir first;
    TempDir second;
    const wxString one = makeFile(first.path(), "one.qds", kNewer);
    const wxString shared = makeFile(first.path(), "shared.qds", kOlder);
    const wxString sharedLater = makeFile(second.path(), "sub\\SHARED.qds", kNewer);
    const wxString two = makeFile(second.path(), "two.qds", kOlder);
    CContainer index;
    index.scanDirectory(first.path());
    index.scanDirectory(second.path());
    index.scanDirectory(first.path() + "\\no such folder"); // adds nothing; the log reports it
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(found(index, "one.qds"), one);
    EXPECT_EQ(found(index, "two.qds"), two);
    EXPECT_EQ(found(index, "shared.qds"), sharedLater);
    // Entries stay when their file is gone; a later scan only adds or replaces.
    wxRemoveFile(one);
    index.scanDirectory(first.path());
    EXPECT_EQ(found(index, "one.qds"), one);
    EXPECT_EQ(found(index, "shared.qds"), sharedLater);
}

// Answers the folder chooser: each answer is a folder to choose, or empty for
// Cancel.  Records the chooser's message and start folder.
class FolderChooserAnswers : public wxModalDialogHook
{
public:
    explicit FolderChooserAnswers(std::deque<wxString> answers)
        : answers_(std::move(answers))
    {
        Register();
    }
    ~FolderChooserAnswers() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        wxDirDialog* chooser = wxDynamicCast(dialog, wxDirDialog);
        if (chooser == nullptr || answers_.empty()) {
            ADD_FAILURE() << "unexpected dialog";
            return wxID_CANCEL;
        }
        messages.push_back(chooser->GetMessage());
        startFolders.push_back(chooser->GetPath());
        const wxString answer = answers_.front();
        answers_.pop_front();
        if (answer.empty())
            return wxID_CANCEL;
        chooser->SetPath(answer);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

    std::vector<wxString> messages;
    std::vector<wxString> startFolders;

private:
    std::deque<wxString> answers_;
};

struct Shown
{
    wxString text;
    long style;
};

// The search with its questions answered from a list, a fresh index, and a
// settings store of its own in memory (tests run side by side).
class FindQdsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app().setupIndex = new CContainer;
        app().programDirectory = "C:\\Program Files\\Quorvantis";
        wxStringInputStream empty("");
        delete wxConfigBase::Set(new wxFileConfig(empty));
        setMessageHook([this](const wxString& text, long style) {
            shown.push_back({text, style});
            if (!(style & wxYES_NO))
                return wxOK;
            if (yesAnswers == 0)
                return wxNO;
            --yesAnswers;
            return wxYES;
        });
    }
    void TearDown() override
    {
        setMessageHook(nullptr);
        delete wxConfigBase::Set(nullptr);
        delete app().setupIndex;
        app().setupIndex = nullptr;
    }
    static CApp& app() { return wxGetApp(); }
    static wxString containerDirectory()
    {
        wxString value = "<none>";
        wxConfigBase::Get()->Read(kSettingContainerDirectory, &value);
        return value;
    }
    int questions() const
    {
        int n = 0;
        for (const Shown& s : shown)
            n += (s.style & wxYES_NO) ? 1 : 0;
        return n;
    }

    std::vector<Shown> shown;
    int yesAnswers = 0;
};

TEST_F(FindQdsFile, NameInTheIndexIsFoundWithoutAsking)
{
    TempDir root;
    const wxString path = makeFile(root.path(), "sub\\Hall.qds", kOlder);
    app().setupIndex->scanDirectory(root.path());
    FolderChooserAnswers chooser({});
    const wxString* result = app().findQdsFile("C:\\old\\place\\HALL.QDS");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, path);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(chooser.messages.empty());
}

TEST_F(FindQdsFile, RefusedFolderIsReportedAndTheQuestionComesAgain)
{
    TempDir root;
    const wxString path = makeFile(root.path(), "Hall.qds", kOlder);
    yesAnswers = 2;
    FolderChooserAnswers chooser({"C:\\WINDOWS", root.path()});
    const wxString* result = app().findQdsFile("hall.qds");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, path);

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "This configuration references the setup file \"hall.qds\".\nYou will now be asked to "
                             "specify the root location of your setup file container. All it's subdiretories will "
                             "be scanned for .qds files");
    EXPECT_EQ(shown[0].style, wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION);
    EXPECT_EQ(shown[1].text, "Directory not accepted, it would take too long.");
    EXPECT_EQ(shown[1].style, wxOK | wxICON_ERROR);
    EXPECT_EQ(shown[2].text, shown[0].text);
    EXPECT_EQ(chooser.messages, (std::vector<wxString>{"Container Directory", "Container Directory"}));
    EXPECT_EQ(chooser.startFolders[0], "C:\\Program Files\\Quorvantis");
    EXPECT_EQ(containerDirectory(), root.path());
}

TEST_F(FindQdsFile, OnlyTheExactRefusedFoldersAreRefused)
{
    struct Case
    {
        const char* folder;
        bool refused;
    };
    // Folders that do not exist here, so an accepted one scans nothing.
    const Case cases[] = {
        {"C:\\", true},
        {"C:\\Programme", true},
        {"C:\\Programm Files", true},
        {"C:\\WINDOWS", true},
        {"c:\\windows\\qv-none", false},
        {"c:\\programme", false},
        {"C:\\Programm files", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        shown.clear();
        yesAnswers = 1; // then No
        FolderChooserAnswers chooser({c.folder});
        EXPECT_EQ(app().findQdsFile("missing.qds"), nullptr);
        ASSERT_EQ(shown.size(), c.refused ? 3u : 2u);
        EXPECT_EQ(shown[1].text == "Directory not accepted, it would take too long.", c.refused);
        EXPECT_EQ(containerDirectory() == c.folder, !c.refused);
    }
}

TEST_F(FindQdsFile, FolderWithoutTheNameLeadsBackToTheQuestion)
{
    TempDir first;
    TempDir second;
    const wxString other = makeFile(first.path(), "other.qds", kOlder);
    const wxString wanted = makeFile(second.path(), "deep\\Wanted.qds", kOlder);
    yesAnswers = 2;
    FolderChooserAnswers chooser({first.path(), second.path()});
    const wxString* result = app().findQdsFile("wanted.qds");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, wanted);
    EXPECT_EQ(questions(), 2);
    // The folder chosen last is stored, and the first folder's containers stay.
    EXPECT_EQ(containerDirectory(), second.path());
    EXPECT_EQ(found(*app().setupIndex, "other.qds"), other);
}

// A setup-file name from a configuration may be of any length: the question
// quotes its start and its end.
TEST_F(FindQdsFile, VeryLongNameIsCutInTheQuestion)
{
    const wxString name = wxString('n', 5 * 1024 * 1024) + "tail.qds";
    FolderChooserAnswers chooser({});
    EXPECT_EQ(app().findQdsFile(name), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_LT(shown[0].text.length(), 400u);
    EXPECT_TRUE(shown[0].text.StartsWith("This configuration references the setup file \"nnnn")) << shown[0].text;
    EXPECT_NE(shown[0].text.Find("...n"), wxNOT_FOUND);
    EXPECT_NE(shown[0].text.Find("tail.qds\".\n"), wxNOT_FOUND);
}

TEST_F(FindQdsFile, NoOrCancelEndsTheSearchWithoutAResult)
{
    TempDir root;
    makeFile(root.path(), "other.qds", kOlder);
    {
        yesAnswers = 0;
        FolderChooserAnswers chooser({});
        EXPECT_EQ(app().findQdsFile("wanted.qds"), nullptr);
        EXPECT_EQ(questions(), 1);
        EXPECT_TRUE(chooser.messages.empty());
    }
    {
        shown.clear();
        yesAnswers = 1;
        FolderChooserAnswers chooser({""});
        EXPECT_EQ(app().findQdsFile("wanted.qds"), nullptr);
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(chooser.messages.size(), 1u);
    }
    {
        // The index keeps what a search scanned, also when it found nothing.
        shown.clear();
        yesAnswers = 1;
        FolderChooserAnswers chooser({root.path()});
        EXPECT_EQ(app().findQdsFile("wanted.qds"), nullptr);
        EXPECT_EQ(questions(), 2);
        EXPECT_NE(app().setupIndex->findFile("other.qds"), nullptr);
    }
    EXPECT_EQ(containerDirectory(), root.path());
}

} // namespace
