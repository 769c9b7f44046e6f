// What the amplifier link needs from the window that owns it: the status bar,
// the busy cursor, the live panel's port box and state, and the heartbeat
// timer.  The main window implements it; the unit tests record the calls.
// Messages go through showMessage (messages.h), not through this interface.
#pragma once

#include <wx/string.h>

class CAmpLinkHost
{
public:
    virtual void setStatusText(const wxString& text) = 0;
    virtual void beginBusyCursor() = 0;
    virtual void endBusyCursor() = 0;

    // The text of the live panel's port box (the port to connect to).
    virtual wxString portBoxText() = 0;

    // The live panel: connected or disconnected state, the document face
    // refreshed, one live setup row rewritten, the live list scrolled.
    virtual void setConnected(bool connected) = 0;
    virtual void showDocument(bool reload) = 0;
    virtual void liveFileUploaded(int setup, bool ensureVisible) = 0;
    virtual void scrollLiveToSetup(int setup) = 0;
    // An upload runs: the live panel refreshes its values only, and at the
    // end shows the amplifier as the run has left it, laid out and repainted.
    virtual void beginLiveUpload() = 0;
    virtual void endLiveUpload() = 0;

    // The 500 ms heartbeat timer.
    virtual void startReceiveTimer() = 0;
    virtual void stopReceiveTimer() = 0;

protected:
    ~CAmpLinkHost() = default;
};
