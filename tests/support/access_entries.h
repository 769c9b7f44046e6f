// The allowed and denied entries of an access list as text, for tests that
// check the lists setup and sweepout build.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

// Each entry as "who:mask:flags|" (mask and flags in hexadecimal, "deny "
// before the mask of a denying entry), who being the name of a well-known
// group or "other"; sorted, since where the system puts an added entry is its
// own affair.
inline std::string AccessEntries(PACL list)
{
    const struct {
        WELL_KNOWN_SID_TYPE type;
        const char* name;
    } kNames[] = {{WinWorldSid, "Everyone"}, {WinBuiltinUsersSid, "Users"},
                  {WinBuiltinAdministratorsSid, "Administrators"}, {WinLocalSystemSid, "SYSTEM"},
                  {WinAuthenticatedUserSid, "Authenticated"}};
    std::vector<std::string> entries;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = NULL;
        if (!GetAce(list, i, (void**)&ace))
            continue;
        std::string who = "other";
        for (const auto& n : kNames)
            if (IsWellKnownSid(&ace->SidStart, n.type))
                who = n.name;
        char entry[96];
        snprintf(entry, sizeof entry, "%s:%s%lx:%x|", who.c_str(),
                 ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE ? "" : "deny ", (unsigned long)ace->Mask,
                 (unsigned)ace->Header.AceFlags);
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& e : entries)
        text += e;
    return text;
}

// One expected entry in the form AccessEntries gives.
inline std::string ExpectedEntry(const char* who, DWORD mask, unsigned flags = 0)
{
    char entry[96];
    snprintf(entry, sizeof entry, "%s:%lx:%x|", who, (unsigned long)mask, flags);
    return entry;
}
