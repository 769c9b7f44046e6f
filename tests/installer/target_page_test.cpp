// The target page's rules that need no window: the path it proposes from a
// folder and the folder name, and the guard against updating an installation
// that "data.noupdate" forbids.
#include "script_fixture.h"
#include "wizard.h"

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

}  // namespace
