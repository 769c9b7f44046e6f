// The target page's rules that need no window: the path it proposes from a
// folder and the folder name, the guard against updating an installation
// that "data.noupdate" forbids, the folder that Windows makes of a typed
// target, and the longest paths that the script forms under it.
#include "language_fixture.h"
#include "script_fixture.h"
#include "target_folder.h"
#include "text.h"
#include "wizard.h"

#include <random>
#include <string>

namespace {

class TargetPage : public ScriptTest
{
};

TEST_F(TargetPage, PathIsFolderBackslashAndNameWithOneBackslashAfterADriveRoot)
{
    const struct {
        const char* folder;
        const char* path;
    } cases[] = {
        {"D:\\", "D:\\Quorvantis"},  // a drive root chosen in the folder picker
        {"C:\\Program Files", "C:\\Program Files\\Quorvantis"},
        {"\\\\server\\share\\", "\\\\server\\share\\Quorvantis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        char path[260];
        EXPECT_EQ(JoinPath(path, sizeof path, c.folder, "Quorvantis"), 1);
        EXPECT_STREQ(path, c.path);
    }
}

// OpenFile misses a path of 128 characters or more; the guard must not.
TEST_F(TargetPage, ForbiddenUpdateIsFoundInAFolderWithALongPath)
{
    load("[data]\nnoupdate=demo.lock\n");
    std::string folder = dir.path();
    while (folder.size() < 180) {
        folder += "\\Unterordner";
        CreateDirectoryA(folder.c_str(), NULL);
    }
    EXPECT_EQ(IsUpdateForbidden(folder.c_str()), 0);
    HANDLE lock = CreateFileA((folder + "\\demo.lock").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    CloseHandle(lock);
    EXPECT_EQ(IsUpdateForbidden(folder.c_str()), 1);
    EXPECT_EQ(IsUpdateForbidden(dir.path().c_str()), 0);  // another folder holds no such file

    load("[data]\ndefdir=Quorvantis\n");  // without the key nothing is forbidden
    EXPECT_EQ(IsUpdateForbidden(folder.c_str()), 0);
}

// Each name loses its trailing blanks and dots, as Windows drops them from a
// folder it creates; everything else of the text stays.
TEST_F(TargetPage, TrailingBlanksAndDotsOfEveryNameAreDropped)
{
    const struct {
        const char* typed;
        const char* folder;
    } cases[] = {
        {"C:\\Programme\\Vanto. ", "C:\\Programme\\Vanto"},
        {"C:\\Programme. \\Vanto", "C:\\Programme\\Vanto"},
        {"C:\\Programme .\\Vanto . . ", "C:\\Programme\\Vanto"},
        {"C:\\Programme\\Vanto...", "C:\\Programme\\Vanto"},
        {"C:/Programme /Vanto.", "C:/Programme/Vanto"},
        {"\\\\server\\freigabe. \\Vanto ", "\\\\server\\freigabe\\Vanto"},
        {"C:\\Vanto. \\", "C:\\Vanto\\"},  // the page then drops the backslash
        // Blanks and dots inside a name, and a name's leading ones, stay.
        {"C:\\Quorvantis Vanto 1.2\\Neu", "C:\\Quorvantis Vanto 1.2\\Neu"},
        {"C:\\.vanto\\ Daten", "C:\\.vanto\\ Daten"},
        {" C:\\Vanto", " C:\\Vanto"},
        // "." and ".." name folders by their place; so do drive roots.
        {"C:\\Programme\\..\\Vanto\\.", "C:\\Programme\\..\\Vanto\\."},
        {"C:\\", "C:\\"},
        {"C:\\Vanto\\\\", "C:\\Vanto\\\\"},
        // A name of blanks and dots only leaves nothing between its
        // backslashes, which Windows reads as one.
        {"C:\\ \\Vanto", "C:\\\\Vanto"},
        {"C:\\Programme\\...", "C:\\Programme\\"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        char path[260];
        CopyText(path, sizeof path, c.typed);
        TrimNameEnds(path);
        EXPECT_STREQ(path, c.folder);
        TrimNameEnds(path);
        EXPECT_STREQ(path, c.folder) << "a second trim changes nothing";
    }
}

// Over generated targets: every name that is not "." or ".." ends in
// neither blank nor dot afterwards, and is the typed name up to its
// trailing blanks and dots; the backslashes stay where they were.
TEST_F(TargetPage, TrimmedNamesAreTheTypedNamesUpToTheirTrailingBlanksAndDots)
{
    std::mt19937 random(24);
    const char alphabet[] = "ab. .\\/";
    for (int round = 0; round < 2000; ++round) {
        std::string typed = "C:\\";
        for (int n = random() % 40; n > 0; --n)
            typed += alphabet[random() % (sizeof alphabet - 1)];
        SCOPED_TRACE(typed);
        char path[260];
        CopyText(path, sizeof path, typed.c_str());
        TrimNameEnds(path);
        std::string expected;
        size_t start = 0;
        while (start <= typed.size()) {
            size_t end = typed.find_first_of("\\/", start);
            if (end == std::string::npos) end = typed.size();
            std::string name = typed.substr(start, end - start);
            if (name != "." && name != "..")
                while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
            expected += name;
            if (end < typed.size()) expected += typed[end];
            start = end + 1;
        }
        ASSERT_EQ(std::string(path), expected);
    }
}

// The longest file and folder that the installation forms under the target
// folder, from each kind of script entry that names one.
class ScriptPaths : public ScriptTest
{
protected:
    void SetUp() override
    {
        LanguageDriver = LoadEnglishDriver();
        CopyText(SourceFolder, sizeof SourceFolder, dir.path().c_str());
        CopyText(TargetFolder, sizeof TargetFolder, kTarget);
    }
    void TearDown() override
    {
        if (LanguageDriver)
            FreeLibrary(LanguageDriver);
        LanguageDriver = NULL;
        SourceFolder[0] = TargetFolder[0] = '\0';
        ScriptTest::TearDown();
    }
    static constexpr const char* kTarget = "D:\\Programme\\Vanto";
};

TEST_F(ScriptPaths, LongestFileAndFolderOfEachKindOfEntry)
{
    // Sources that only a wildcard names, found in the source folder.
    dir.write("x.dat", "x");
    dir.write("eine-beispieldatei-mit-langem-namen.dat", "x");
    CreateDirectoryA(dir.file("ein-ordner-mit-noch-viel-laengerem-namen.dat").c_str(), NULL);
    const std::string disks = "[disks]\n1=.,\"Diskette 1\"\n";
    const struct {
        const char* name;
        std::string script;
        const char* file;    // under the target folder
        const char* folder;  // under the target folder
    } cases[] = {
        {"the removal log alone", "", "\\morlin.log", ""},
        {"the script's log name", "[Morlin]\nlogfile=installationsprotokoll.log\n", "\\installationsprotokoll.log", ""},
        {"file lines of a section in a subfolder",
         disks + "[app.copy.appstuff]\n#files,$(APPPATH)\\Programm\\Daten\n"
                 "[files]\n1:kurz.txt,\"Kurz\",10\n1:quellen\\eine-laengere-datei.txt,\"Lang\",10\n",
         "\\Programm\\Daten\\eine-laengere-datei.txt", "\\Programm\\Daten"},
        {"an optional part", disks + "[app.copy.appstuff]\n?teil,$(APPPATH)\\Teil\n[teil]\n1:optionale-datei.txt\n",
         "\\Teil\\optionale-datei.txt", "\\Teil"},
        {"a source named directly in the language list",
         disks + "[app.copy.deustuff]\n2:hilfe\\handbuch-deutsch.pdf,$(APPPATH)\\Hilfe\n",
         "\\Hilfe\\handbuch-deutsch.pdf", "\\Hilfe"},
        {"every file a wildcard matches, no folder",
         disks + "[app.copy.appstuff]\n#files,$(APPPATH)\n[files]\n1:*.dat,\"Daten\",10\n",
         "\\eine-beispieldatei-mit-langem-namen.dat", ""},
        {"a wildcard whose disk is not there", "[disks]\n1=Q:\\fehlt\n[app.copy.appstuff]\n#files,$(APPPATH)\\Q\n[files]\n1:*.dat\n",
         "\\morlin.log", "\\Q"},
        {"a module's list, also one that only a setup type chooses",
         disks + "[ModulesDeu]\nmodA,\"Modul A\"\n[modA]\n1:a.txt,$(APPPATH)\\A\n"
                 "[Types]\nVoll=type.voll\n[type.voll]\nselectedmodules=modA,modVersteckt\n"
                 "[modVersteckt]\n1:versteckt.txt,$(APPPATH)\\Versteckte-Module\n",
         "\\Versteckte-Module\\versteckt.txt", "\\Versteckte-Module"},
        {"the files and folders of the removal sections",
         "[app.unsetup.files]\n$(APPPATH)\\Einstellungen\\benutzer-einstellungen.ini\n"
         "[app.unsetup.directories]\n$(APPPATH)\\Einstellungen\\Sicherungen-der-Benutzer\n",
         "\\Einstellungen\\benutzer-einstellungen.ini", "\\Einstellungen\\Sicherungen-der-Benutzer"},
        {"targets outside the target folder",
         disks + "[app.copy.appstuff]\n1:eine-sehr-lange-systemdatei-im-windows-ordner.dll,$(WinPath)\\System32\n"
                 "1:eine-datei-in-einem-ordner-gleichen-anfangs.txt,D:\\Programme\\Vanto-Daten\n",
         "\\morlin.log", ""},
        {"a ZIP source, whose members are not known yet",
         disks + "[app.copy.appstuff]\n1:ein-archiv-mit-langem-namen.zip,$(APPPATH)\n", "\\morlin.log", ""},
        {"the common files folder, not made to measure it",
         disks + "[app.copy.appstuff]\n1:gemeinsame-datei-mit-langem-namen.dll,$(commonfiles)\\Vanto\n", "\\morlin.log",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.script);
        ScriptPathLengths longest = LongestScriptPaths();
        EXPECT_EQ(longest.file, strlen(kTarget) + strlen(c.file));
        EXPECT_EQ(longest.folder, strlen(kTarget) + strlen(c.folder));
    }
}

// The room is what the limits leave beside the longest paths: the file
// limit, or the folder limit that leaves GetTempFileNameA room, whichever
// is nearer.
TEST_F(ScriptPaths, RoomIsWhatTheNearerLimitLeaves)
{
    const std::string deep(200, 'o');
    const struct {
        const char* name;
        std::string script;
        int room;
    } cases[] = {
        {"the target folder itself", "", LONGEST_FOLDER_PATH - int(strlen(kTarget))},
        {"a long name of the log", "[Morlin]\nlogfile=protokoll-der-installation.log\n",
         LONGEST_FILE_PATH - int(strlen(kTarget) + strlen("\\protokoll-der-installation.log"))},
        {"a deep folder", "[app.unsetup.directories]\n$(APPPATH)\\" + deep + "\n",
         LONGEST_FOLDER_PATH - int(strlen(kTarget) + 1 + deep.size())},
        {"a file in a folder of 247 characters",
         "[app.copy.appstuff]\n1:x.txt,$(APPPATH)\\" + std::string(247 - strlen(kTarget) - 1, 'f') + "\n",
         LONGEST_FOLDER_PATH - 247},
        {"a file of 260 characters",
         "[app.copy.appstuff]\n1:" + std::string(260 - strlen(kTarget) - 1, 'n') + ",$(APPPATH)\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.script);
        EXPECT_EQ(TargetFolderRoom(), c.room);
    }
}

}  // namespace

