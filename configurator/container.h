// The index of setup containers: the file name of every container found below
// a container folder, in lower case, mapped to the container's full path, so
// that a configuration moved to another machine finds its containers again by
// name alone.  Scans only ever add or replace entries.
#pragma once

#include <wx/hashmap.h>
#include <wx/string.h>

WX_DECLARE_STRING_HASH_MAP(wxString, CStringHashMap);

class CContainer : public CStringHashMap
{
public:
    CContainer();

    // Adds every "*.qds" file below `root` (hidden files and folders included;
    // folder links and junctions are not followed).
    // Of two containers with the same name the one modified later stays; with
    // equal times, the one listed first (a folder's own files before those of
    // its subfolders).
    void scanDirectory(const wxString& root);

    // The full path indexed for the file-name part of `name` (a bare name or a
    // path, in any letter case), or none.  The entry itself: a later scan may
    // replace its path, so callers copy what they keep.
    const wxString* findFile(const wxString& name) const;

private:
    void addFile(const wxString& path);
    void scanFolder(const wxString& folder);
};
