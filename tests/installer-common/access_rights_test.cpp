// The test whether an access list lets ordinary users change a file or a
// folder, on lists built in the test.
#include "access_rights.h"

#include <gtest/gtest.h>

namespace {

TEST(AccessRights, WriteRightsOfOrdinaryUsersAreFound)
{
    const struct {
        WELL_KNOWN_SID_TYPE who;
        DWORD mask;
        DWORD inheritance;
        int isFolder;
        int writable;
    } cases[] = {
        {WinWorldSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, 0, 0, 0},
        {WinWorldSid, FILE_WRITE_DATA, 0, 0, 1},
        {WinBuiltinUsersSid, FILE_APPEND_DATA, 0, 0, 1},  // on a folder: add subfolders
        {WinAuthenticatedUserSid, DELETE, 0, 0, 1},
        {WinBuiltinUsersSid, ACCESS_MODIFY, 0, 1, 1},
        {WinBuiltinUsersSid, FILE_DELETE_CHILD, 0, 1, 1},  // a folder's files can be replaced
        {WinBuiltinUsersSid, FILE_DELETE_CHILD, 0, 0, 0},
        {WinBuiltinUsersSid, WRITE_DAC, 0, 0, 1},
        {WinBuiltinUsersSid, GENERIC_ALL, 0, 0, 1},
        // Inherited by what a folder holds, not the folder's own right.
        {WinBuiltinUsersSid, FILE_WRITE_DATA, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE, 1, 0},
        {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, 0, 1, 0},
        {WinLocalSystemSid, FILE_ALL_ACCESS, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.who << " " << std::hex << c.mask << " folder " << c.isFolder);
        PSID who = NewWellKnownSid(c.who);
        ASSERT_TRUE(who);
        AccessEntry entry = {who, c.mask, c.inheritance};
        PACL list = NewAccessList(NULL, &entry, 1);
        ASSERT_TRUE(list);
        EXPECT_EQ(AllowsOrdinaryUsersToWrite(list, c.isFolder), c.writable);
        LocalFree(list);
        LocalFree(who);
    }
    EXPECT_EQ(AllowsOrdinaryUsersToWrite(NULL, 0), 1);  // no list: everyone may do everything
}

}  // namespace
