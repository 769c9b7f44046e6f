// Access lists of files and folders: the lists setup and sweepout build (the
// removal log, a folder opened to the users, sweepout's private folder) and
// the test whether ordinary users may change a file or a folder.
#pragma once

#include <windows.h>

// Modify: read, write, execute and delete; not the right to change the access
// list or the owner.
enum { ACCESS_MODIFY = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE };

// One allowed entry: who (a SID), what (an access mask) and how it is
// inherited (OBJECT_INHERIT_ACE, CONTAINER_INHERIT_ACE or 0).
struct AccessEntry {
    PSID who;
    DWORD mask;
    DWORD inheritance;
};

// A well-known SID (WinBuiltinUsersSid, WinBuiltinAdministratorsSid, ...) or
// the SID of the user running this process, in LocalAlloc memory; NULL when it
// can't be had.
PSID NewWellKnownSid(WELL_KNOWN_SID_TYPE type);
PSID NewCurrentUserSid();

// An access list holding the entries of `base` (none when NULL) followed by
// `entries`, each granted in addition to what its SID already has; LocalAlloc
// memory, NULL on failure.
PACL NewAccessList(PACL base, const AccessEntry* entries, int count);

// Sets the access list of a file or folder.  With `isProtected` the list is
// the whole of it (nothing inherited from the parent folder); otherwise the
// inherited entries stay as they are.  1 when set.
int ApplyAccessList(const char* path, PACL list, int isProtected);

// 1 when the list lets Everyone, Users or Authenticated Users write, append,
// delete or add files (for a folder also delete what it holds), or change the
// list or the owner; a missing list (full access for everyone) counts too.
int AllowsOrdinaryUsersToWrite(PACL list, int isFolder);

// The same test for an existing file or folder; 1 also when its access list
// can't be read.
int OrdinaryUsersMayWrite(const char* path);
