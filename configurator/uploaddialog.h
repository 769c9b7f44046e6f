// The modeless dialog of an upload run: the progress dialog that carries the
// upload itself (CSetupUpload), the setup container codec, and the serial
// port's yielder, through which a pending write keeps the interface alive and
// learns of a cancel request.
#pragma once

#include "progressdialog.h"
#include "setupcodec.h"
#include "setupupload.h"

#include <wx/timer.h>

class CFrame;

class CUploadDialog : public CProgressDialog, public CSetupUpload
{
public:
    // Shows itself at once, without blocking; the main window's link, port
    // and documents carry the run.
    CUploadDialog(CFrame* parent, unsigned int fileCount, bool onlyModified);
    ~CUploadDialog() override;

    // wxSerYielder
    bool getCancelled() const override { return cancelled; }
    void Yield() override;

    // The container codec (setupcodec.h).
    unsigned short calculateCRC(const wxString& text, bool& upper) { return ::calculateCRC(text, upper); }
    bool parseContents(const wxString& text, bool& upper, unsigned char*& bytes, unsigned int& length)
    {
        return ::parseContents(text, upper, bytes, length);
    }
    wxString convertMAscii85(bool upper, const unsigned char* bytes, unsigned int length)
    {
        return ::convertMAscii85(upper, bytes, length);
    }

    wxTimer m_timer; // never started

private:
    void showTarget(const wxString& firstLine, const wxString& secondLine) override;
    void showProgress(int percent) override { setProgress(percent); }
    wxWindow* messageParent() override { return this; }

    void OnTimer(wxTimerEvent& event);

    wxDECLARE_EVENT_TABLE();
};
