/*
 * Takes a snapshot of the C: drive and of the HKLM and HKCU registry trees as a map from entry
 * names to the text they hold, and compares two such snapshots. WalkFolder and WalkKey recurse and
 * fill the same PrefixSnapshot. Small files get a content digest and registry values get typed
 * text. SnapshotDifferences drops every entry that a WineChurn rule or an extra pattern matches,
 * using the case-blind '*' matcher, then lists what was added, removed or changed.
 */
#include "prefix_snapshot.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Files up to this size are compared by content, so one that was changed and
// changed back (an INI file) counts as unchanged; larger ones (the system's
// modules) by size and time of last write.
const unsigned long long kDigestLimit = 64 * 1024;

std::string ContentDigest(const std::string& path)
{
    // The sharing flags let files that other processes hold open still be read. A file that cannot
    // be opened yields "unreadable", which counts as a change against a real digest.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return "unreadable";
    unsigned long long hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    BYTE buffer[16384];
    DWORD got = 0;
    // Reading ends at end of file, when got is 0, or at a read error. Either way the hash covers
    // the bytes read so far.
    while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0)
        for (DWORD i = 0; i < got; ++i)
            hash = (hash ^ buffer[i]) * 1099511628211ull;
    CloseHandle(file);
    char text[24];
    // Sixteen hex digits, zero-padded, for the 64-bit hash.
    snprintf(text, sizeof text, "%016llx", hash);
    return text;
}

void WalkFolder(const std::string& folder, PrefixSnapshot& snapshot)
{
    WIN32_FIND_DATAA found;
    // For "C:" the search pattern becomes "C:\*", so every path starts with "C:\".
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string path = folder + "\\" + name;
        // This check comes before the directory check, so a linked folder is recorded and never
        // descended into.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // Wine shows a Unix symbolic link as a reparse point; the user's
            // Desktop, Documents and the like lead into the Linux home folder.
            snapshot.entries["link " + path] = "";
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            snapshot.entries["folder " + path] = "";
            WalkFolder(path, snapshot);
        } else {
            // The two 32-bit halves are joined into one 64-bit size. The write time is joined the
            // same way from its FILETIME halves.
            unsigned long long size = (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
            unsigned long long written =
                (static_cast<unsigned long long>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                found.ftLastWriteTime.dwLowDateTime;
            snapshot.entries["file " + path] =
                "size " + std::to_string(size) +
                (size <= kDigestLimit ? ", content " + ContentDigest(path) : ", written " + std::to_string(written));
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::string Hex(const BYTE* data, DWORD size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < size; ++i) {
        // Each byte becomes two lowercase digits, high nibble first, e.g. 0xAB gives "ab".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string ValueText(DWORD type, const BYTE* data, DWORD size)
{
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        std::string text(reinterpret_cast<const char*>(data), size);
        // Trailing NULs are dropped, so the same text stored with or without its terminator
        // compares equal.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        return (type == REG_SZ ? "sz:" : "expand:") + text;
    }
    case REG_MULTI_SZ: {
        std::string text(reinterpret_cast<const char*>(data), size);
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        // Inner NULs separate the strings, e.g. "a\0b\0\0" gives "multi:a|b".
        std::replace(text.begin(), text.end(), '\0', '|');
        return "multi:" + text;
    }
    case REG_DWORD:
        // A DWORD or QWORD of unexpected size falls through to the hex form below, as every other
        // type does.
        if (size == 4)
            return "dword:" + std::to_string(*reinterpret_cast<const DWORD*>(data));
        break;
    case REG_QWORD:
        if (size == 8)
            return "qword:" + std::to_string(*reinterpret_cast<const unsigned long long*>(data));
        break;
    }
    return "type " + std::to_string(type) + ":" + Hex(data, size);
}

void WalkKey(HKEY root, const std::string& rootName, const std::string& path, PrefixSnapshot& snapshot)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // The root itself is named by rootName alone, e.g. "HKLM"; a subkey becomes "HKLM\Software".
    const std::string name = path.empty() ? rootName : rootName + "\\" + path;
    snapshot.entries["key " + name] = "";

    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestValueName = 0, longestData = 0;
    RegQueryInfoKeyA(key, NULL, NULL, NULL, &subkeys, &longestSubkey, NULL, &values, &longestValueName,
                     &longestData, NULL, NULL);
    // The buffers get the longest name and data that the key reported plus 2 bytes of spare room.
    std::vector<char> valueName(longestValueName + 2);
    std::vector<BYTE> data(longestData + 2);
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(valueName.size()), dataSize = static_cast<DWORD>(data.size()), type = 0;
        LONG result = RegEnumValueA(key, i, valueName.data(), &nameSize, NULL, &type, data.data(), &dataSize);
        if (result == ERROR_MORE_DATA) {
            // A value that grew since the key was asked: ask again with room.
            valueName.resize(valueName.size() * 2 + 256);
            data.resize(data.size() * 2 + 4096);
            // Retries the same index. At index 0 the unsigned decrement wraps and the loop's
            // increment brings it back to 0.
            --i;
            continue;
        }
        if (result != ERROR_SUCCESS)
            break;
        // The value name follows a '|', and the default value has an empty name, so it ends in
        // "|".
        snapshot.entries["value " + name + "|" + std::string(valueName.data(), nameSize)] =
            ValueText(type, data.data(), dataSize);
    }
    // Child names are collected first and the key is closed before recursing, so each open handle
    // covers only one level.
    std::vector<std::string> children;
    std::vector<char> child(longestSubkey + 2);
    for (DWORD i = 0;; ++i) {
        DWORD size = static_cast<DWORD>(child.size());
        LONG result = RegEnumKeyExA(key, i, child.data(), &size, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA) {
            child.resize(child.size() * 2 + 256);
            --i;
            continue;
        }
        if (result != ERROR_SUCCESS)
            break;
        children.emplace_back(child.data(), size);
    }
    RegCloseKey(key);
    for (const std::string& c : children)
        WalkKey(root, rootName, path.empty() ? c : path + "\\" + c, snapshot);
}

// Case-blind match in which '*' takes any run of characters, backslashes included. For example,
// "key hklm\a*" against "key HKLM\A\B": the star first takes nothing, the 'B' mismatches, and the
// match backtracks until the star takes "\B". A text that runs out early matches only if the rest
// of the pattern is all stars.
bool Matches(const char* pattern, const char* text)
{
    // Iterative wildcard match with back-tracking to the last '*'.
    const char* star = NULL;
    const char* resume = NULL;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (std::tolower(static_cast<unsigned char>(*pattern)) ==
                   std::tolower(static_cast<unsigned char>(*text))) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            // The last '*' takes one more character of the text, and matching restarts just after
            // it.
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

}  // namespace

bool SnapshotPatternMatches(const std::string& pattern, const std::string& entry)
{
    return Matches(pattern.c_str(), entry.c_str());
}

PrefixSnapshot TakePrefixSnapshot()
{
    PrefixSnapshot snapshot;
    // Walk order does not matter, because the map keeps its entries sorted by name.
    WalkFolder("C:", snapshot);
    WalkKey(HKEY_LOCAL_MACHINE, "HKLM", "", snapshot);
    WalkKey(HKEY_CURRENT_USER, "HKCU", "", snapshot);
    return snapshot;
}

const std::vector<ChurnRule>& WineChurn()
{
    // Each pattern names both the keys and their values ("* " takes the kind).
    static const std::vector<ChurnRule> rules = {
        {"* HKLM\\System\\CurrentControlSet\\Control\\Video*",
         "the display driver registers its adapters anew whenever a Wine session opens its first window"},
        {"* HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Control\\Video*",
         "the display driver's current modes, written with its adapters"},
        {"key HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\System",
         "the parent keys of the display driver's current modes"},
        {"key HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet",
         "the parent keys of the display driver's current modes"},
        {"key HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Control",
         "the parent keys of the display driver's current modes"},
        {"* HKLM\\Hardware\\DEVICEMAP\\VIDEO*", "the display driver's device map, volatile, made with its adapters"},
        {"* HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses\\*",
         "the device interfaces of the display adapter and monitor, registered with them"},
        {"* HKLM\\System\\CurrentControlSet\\Control\\Class\\{4D36E968-E325-11CE-BFC1-08002BE10318}*",
         "the display adapter's driver entry, dated anew with the adapters"},
        {"* HKLM\\System\\CurrentControlSet\\Control\\Class\\{4D36E96E-E325-11CE-BFC1-08002BE10318}*",
         "the monitor's driver class, rewritten with the adapters"},
        {"* HKCU\\Software\\Wine\\Temporary System Parameters\\*",
         "the session's copy of the display, mouse and colour settings, made at its first window"},
        {"value HKLM\\System\\CurrentControlSet\\Control\\ServiceCurrent|",
         "the service manager counts its starts here, as Windows does at each boot"},
    };
    // The list is built once on first call and shared by every comparison.
    return rules;
}

std::vector<std::string> SnapshotDifferences(const PrefixSnapshot& before, const PrefixSnapshot& after,
                                             const std::vector<std::string>& alsoIgnore)
{
    // An entry is ignored if it is matched by any rule, whether from WineChurn or from alsoIgnore.
    auto ignored = [&](const std::string& entry) {
        for (const ChurnRule& rule : WineChurn())
            if (Matches(rule.pattern, entry.c_str()))
                return true;
        for (const std::string& pattern : alsoIgnore)
            if (Matches(pattern.c_str(), entry.c_str()))
                return true;
        return false;
    };
    std::vector<std::string> differences;
    for (const auto& [entry, held] : before.entries) {
        if (ignored(entry))
            continue;
        auto now = after.entries.find(entry);
        if (now == after.entries.end())
            differences.push_back("removed " + entry + (held.empty() ? "" : ": " + held));
        else if (now->second != held)
            differences.push_back("changed " + entry + ": " + held + " -> " + now->second);
    }
    // Adds every entry that only the after snapshot has.
    for (const auto& [entry, held] : after.entries)
        if (!ignored(entry) && before.entries.find(entry) == before.entries.end())
            differences.push_back("added " + entry + (held.empty() ? "" : ": " + held));
    // Sorting groups the lines by their first word, "added" before "changed" before "removed", and
    // each group in name order.
    std::sort(differences.begin(), differences.end());
    return differences;
}
