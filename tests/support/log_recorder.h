// Records what reaches the toolkit's log while it lives: the errors and the
// warnings, which the program would show in message boxes of their own.
#pragma once

#include <wx/log.h>

#include <vector>

class LogRecorder : public wxLog
{
public:
    LogRecorder()
        : previous_(wxLog::SetActiveTarget(this))
    {
    }
    ~LogRecorder() override { wxLog::SetActiveTarget(previous_); }

    std::vector<wxString> errors;
    std::vector<wxString> warnings;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Error)
            errors.push_back(msg);
        else if (level == wxLOG_Warning)
            warnings.push_back(msg);
    }

private:
    wxLog* previous_;
};
