// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/string.h>

class TempDir
{
public:
    TempDir()
    {
        // CreateTempFileName makes an empty file with a unique name. Deleting that file and making
        // a folder at the same path gives this test a folder nobody else has.
        wxString base = wxFileName::CreateTempFileName("qvt");
        wxRemoveFile(base);
        wxFileName::Mkdir(base, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        path_ = base;
    }
    ~TempDir() { wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const wxString& path() const { return path_; }
    // The name is joined with a backslash, so every path made here is a Windows one.
    wxString file(const wxString& name) const { return path_ + "\\" + name; }

private:
    wxString path_;
};
