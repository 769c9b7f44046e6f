/*
 * Wraps the Win32 security calls for SIDs and access lists. The SIDs from the two New functions,
 * and the list NewAccessList returns, are LocalAlloc memory that the caller frees with LocalFree.
 * ApplyAccessList sets a list on a path, and OrdinaryUsersMayWrite reads a path's list and tests
 * it with AllowsOrdinaryUsersToWrite.
 */
#include "access_rights.h"

#include <aclapi.h>
#include <string.h>

#include "platform.h"  // IsDirectory

PSID NewWellKnownSid(WELL_KNOWN_SID_TYPE type)
{
    // SECURITY_MAX_SID_SIZE fits any SID, so one allocation suffices, and the block keeps that
    // full size.
    DWORD size = SECURITY_MAX_SID_SIZE;
    PSID sid = LocalAlloc(LPTR, size);
    if (sid && !CreateWellKnownSid(type, NULL, sid, &size)) {
        LocalFree(sid);
        sid = NULL;
    }
    return sid;
}

PSID NewCurrentUserSid()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return NULL;
    // Sized for TOKEN_USER plus the largest SID, so one call succeeds; the SID points into this
    // buffer, so it is copied out before the buffer ends.
    char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    PSID sid = NULL;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        PSID user = ((TOKEN_USER*)buffer)->User.Sid;
        DWORD length = GetLengthSid(user);
        sid = LocalAlloc(LPTR, length);
        if (sid && !CopySid(length, sid, user)) {
            LocalFree(sid);
            sid = NULL;
        }
    }
    CloseHandle(token);
    return sid;
}

PACL NewAccessList(PACL base, const AccessEntry* entries, int count)
{
    enum { MaxEntries = 8 };
    // The stack array holds at most 8 entries; a negative or larger count, or an entry without a
    // SID, gives NULL before anything is allocated.
    if (count < 0 || count > MaxEntries)
        return NULL;
    EXPLICIT_ACCESSA access[MaxEntries];
    memset(access, 0, sizeof access);
    for (int i = 0; i < count; ++i) {
        if (!entries[i].who)
            return NULL;
        access[i].grfAccessPermissions = entries[i].mask;
        access[i].grfAccessMode = GRANT_ACCESS;
        access[i].grfInheritance = entries[i].inheritance;
        access[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        access[i].Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
        access[i].Trustee.ptstrName = (LPSTR)entries[i].who;
    }
    PACL list = NULL;
    if (SetEntriesInAclA((ULONG)count, access, base, &list) != ERROR_SUCCESS)
        return NULL;
    return list;
}

int ApplyAccessList(const char* path, PACL list, int isProtected)
{
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
    what |= isProtected ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
    return SetNamedSecurityInfoA((LPSTR)path, SE_FILE_OBJECT, what, NULL, NULL, list, NULL) == ERROR_SUCCESS;
}

int AllowsOrdinaryUsersToWrite(PACL list, int isFolder)
{
    if (!list)
        return 1;
    const WELL_KNOWN_SID_TYPE ordinary[] = {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid};
    DWORD writeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                        GENERIC_ALL;
    if (isFolder)
        writeRights |= FILE_DELETE_CHILD;
    // Deny entries and other entry types are passed over; an allowed entry with a write right for
    // one of the three groups decides.
    for (DWORD i = 0; i < list->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = NULL;
        if (!GetAce(list, i, (void**)&ace) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        if (ace->Header.AceFlags & INHERIT_ONLY_ACE)  // applies to what the folder holds, not to it
            continue;
        if (!(ace->Mask & writeRights))
            continue;
        // SidStart is the first DWORD of the SID stored inside the entry, so its address is the
        // SID itself.
        for (WELL_KNOWN_SID_TYPE type : ordinary)
            if (IsWellKnownSid(&ace->SidStart, type))
                return 1;
    }
    return 0;
}

int OrdinaryUsersMayWrite(const char* path)
{
    PACL list = NULL;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (GetNamedSecurityInfoA((LPSTR)path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &list, NULL,
                              &descriptor) != ERROR_SUCCESS)
        return 1;
    int result = AllowsOrdinaryUsersToWrite(list, IsDirectory(path));
    // The list points into the descriptor, so the descriptor is freed only after the test.
    LocalFree(descriptor);
    return result;
}
