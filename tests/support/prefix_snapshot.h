// What an installation can leave behind in the Wine prefix, caught in a
// snapshot, and the comparison of two snapshots with Wine's own churn left out.
//
// Use, in a Windows test program (the prefix is the one the program runs in):
//
//     PrefixSnapshot before = TakePrefixSnapshot();
//     ... install, then remove ...
//     PrefixSnapshot after = TakePrefixSnapshot();
//     EXPECT_EQ(SnapshotDifferences(before, after), std::vector<std::string>{});
//
// A snapshot holds every folder, file and folder link of drive C: and every
// key and value below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER (so also
// HKEY_CLASSES_ROOT).  A file is held with its size and, up to 64 KB, a
// digest of its content (a file changed and changed back counts as
// unchanged), a larger one with its time of last write; a value with its type
// and data.  Links, such as the user's folders that Wine links into the Linux
// home folder, are recorded but not followed.  Taking one costs a few seconds
// under Wine (most of it the machine's registry).
//
// Each entry is named by a kind and a path, the form that differences and
// patterns use:
//     "folder C:\Program Files\App"      "file C:\Program Files\App\app.exe"
//     "link C:\users\me\Desktop"         "key HKLM\Software\App"
//     "value HKLM\Software\App|Folder"   (the default value: "...\App|")
//
// SnapshotDifferences lists, sorted, one line per entry that differs:
//     "added <entry>: <what>", "removed <entry>: <what>",
//     "changed <entry>: <before> -> <after>"
// leaving out every entry that a pattern of WineChurn() or of `alsoIgnore`
// matches.  A pattern is an entry name in which '*' stands for any run of
// characters (backslashes included); case does not count.
//
// A test that runs in a prefix other programs share also sees their work; run
// it in a prefix of its own (qv_add_windows_test's OWN_PREFIX) or name what
// they do in `alsoIgnore`.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PrefixSnapshot {
    // Entry name -> what it holds ("" for folders, links and keys).
    std::map<std::string, std::string> entries;
};

// One piece of Wine's own churn: what changes in a prefix whatever a program
// does, and why.
struct ChurnRule {
    const char* pattern;
    const char* why;
};

PrefixSnapshot TakePrefixSnapshot();

// The named list of Wine's churn that every comparison leaves out.
const std::vector<ChurnRule>& WineChurn();

std::vector<std::string> SnapshotDifferences(const PrefixSnapshot& before, const PrefixSnapshot& after,
                                             const std::vector<std::string>& alsoIgnore = {});

// Whether `entry` matches `pattern` ('*' any run of characters, no case).
bool SnapshotPatternMatches(const std::string& pattern, const std::string& entry);
