#include "container.h"

#include "app.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <windows.h>

namespace {

// The last-modification time of `path`; an invalid time when it cannot be read
// (the toolkit's log reports why).
wxDateTime modificationTime(const wxString& path)
{
    wxDateTime modified;
    if (!wxFileName(path).GetTimes(nullptr, &modified, nullptr))
        return wxDateTime();
    return modified;
}

// Whether `candidate` was modified strictly later than `stored`.  A time that
// cannot be read counts as earlier than every readable time.
bool modifiedLater(const wxString& candidate, const wxString& stored)
{
    const wxDateTime candidateTime = modificationTime(candidate);
    if (!candidateTime.IsValid())
        return false;
    const wxDateTime storedTime = modificationTime(stored);
    return !storedTime.IsValid() || candidateTime.IsLaterThan(storedTime);
}

// Whether `folder` is a folder link or a junction (a reparse point): the scan
// does not follow them, since one that leads back into the tree it lies in
// would make the walk endless.  Wine shows a Unix symbolic link to a folder
// the same way, so Wine's drive Z: (the whole Unix tree) is safe to scan too.
bool isFolderLink(const wxString& folder)
{
    const DWORD attributes = GetFileAttributesW(folder.wc_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace

CContainer::CContainer()
    : CStringHashMap(100)
{
}

void CContainer::scanDirectory(const wxString& root)
{
    wxBusyCursor busy;
    scanFolder(root);
}

void CContainer::scanFolder(const wxString& folder)
{
    // The toolkit's own recursive listing walks the subfolders before a
    // folder's own files; the index lists a folder's own files first, so that
    // of two equal containers the one nearer the root stays.  (The folder
    // handle is closed before the walk goes deeper.)
    const wxString prefix = folder.EndsWith("\\") || folder.EndsWith("/") ? folder : folder + "\\";
    wxArrayString subfolders;
    {
        wxDir dir(folder);
        if (!dir.IsOpened())
            return; // the toolkit's log has reported the folder
        wxString name;
        for (bool more = dir.GetFirst(&name, "*.qds", wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
            addFile(prefix + name);
        for (bool more = dir.GetFirst(&name, wxString(), wxDIR_DIRS | wxDIR_HIDDEN); more; more = dir.GetNext(&name)) {
            if (!isFolderLink(prefix + name))
                subfolders.push_back(prefix + name);
        }
    }
    for (const wxString& subfolder : subfolders)
        scanFolder(subfolder);
}

void CContainer::addFile(const wxString& path)
{
    const wxString key = CApp::fileNameFromPath(path).Lower();
    iterator stored = find(key);
    if (stored == end())
        (*this)[key] = path;
    else if (modifiedLater(path, stored->second))
        stored->second = path;
}

const wxString* CContainer::findFile(const wxString& name) const
{
    const const_iterator found = find(CApp::fileNameFromPath(name).Lower());
    return found == end() ? nullptr : &found->second;
}
