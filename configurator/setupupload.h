// The upload of the draft's DSP setups into the amplifier's setup memory: the
// order of the run (active setup, its activation, delays and temperature,
// then the other setups), the reading of each container, the "dldsetup"
// handshake for each of its two parts, the chunked transfer, the end byte and
// the CRC trailer.
//
// It talks to the amplifier through the link primitives (CAmpLink) and writes
// the parts' bytes straight to the port, so it runs against a scripted port
// and a virtual clock in the tests.  The upload dialog (CUploadDialog) is the
// one real subclass: it shows the lines and the gauge and is the port's
// yielder while a setup is sent.
#pragma once

#include "amplink.h"
#include "amplinkhost.h"
#include "linkclock.h"
#include "serport.h"

#include <wx/string.h>

// <windows.h> defines Yield() away (see serport.h).
#ifdef Yield
#undef Yield
#endif

class CDocument;
class wxWindow;

class CSetupUpload : public wxSerYielder
{
public:
    // The draft's setups below its number of setups that have a container.
    static unsigned int countSetupFiles(const CDocument& draft);
    // Whether the draft's active setup can be activated: none (-1), or one of
    // its first min(numberOfDspSetups, 1000) slots.  Otherwise shows why the
    // upload cannot start (nothing is sent) and gives false.
    static bool checkActiveSetup(const CDocument& draft, wxWindow* parent);
    // The first byte of a part text that cannot go out as plain text (below
    // firmware 300 a part is sent raw, ended by ETX): anything but printable
    // ASCII, tab, CR and LF.  wxString::npos when every byte can.
    static size_t firstUnsendableByte(const wxString& text);

    // The run once the dialog exists: the active setup first, then its
    // activation ("dspoff" without one), the channel delays and (firmware 300
    // on) the delay temperature, then the other setups in slot order until one
    // fails or the user cancels.  The host's live panel is told of each setup
    // sent, and shows the amplifier as the run has left it before the run's
    // closing message.  Delays that cannot be converted to ticks are not
    // sent, and are named in that one message.
    void sendSetups(CAmpLinkHost& host);

    // One container into setup `index` (0-based), with the live document kept
    // in step.  True when the setup was sent (or skipped by Update) and the
    // user has not cancelled.
    bool upload(const wxString& filename, int index);
    // One part of a setup: handshake, transfer, end byte and (firmware 250 on)
    // the CRC trailer, then the amplifier's ACK.
    bool uploadSubFile(const wxString& text, unsigned short crc, const wxString& filename, int index);
    // Writes a text in chunks, checking after each that the amplifier stayed
    // silent, with progress and event processing after each chunk.
    bool uploadDirect(const wxString& text, const wxString& filename);
    // A part in MAscii85 form (firmware 300 on), written with uploadDirect.
    bool uploadMAscii85(const wxString& text, const wxString& filename);
    // The MAscii85 text of a part text: its bytes, padded, then encoded.
    static wxString mascii85Text(const wxString& text);
    // The amplifier's name of a setup; after a cancel request nothing is sent.
    bool setName(int index, const wchar_t* name);

    unsigned int fileCount; // setups with a container, counted as the run starts
    int fileIndex;          // container parts done so far: the progress base
    bool onlyModified;      // Update: setups the amplifier already holds are skipped

protected:
    // portYielder: the port's yielder slot, pointed at this object while a
    // setup is sent.
    CSetupUpload(CAmpLink& link, wxIOBase& port, wxSerYielder** portYielder, CLinkClock& clock, CDocument& live,
                 CDocument& draft, unsigned int fileCount, bool onlyModified);
    ~CSetupUpload() = default;

    // What the run shows: the container and target lines, the gauge (0 to
    // 100), and the window its messages belong to.
    virtual void showTarget(const wxString& firstLine, const wxString& secondLine) = 0;
    virtual void showProgress(int percent) = 0;
    virtual wxWindow* messageParent() = 0;

private:
    // The steps of sendSetups() while the clock keeps the windows painted;
    // gives the delays not sent, one line each.
    wxString runSetups(CAmpLinkHost& host);
    // Steps of upload() between attaching and detaching the yielder.
    bool sendContainer(const wxString& filename, int index);

    CAmpLink& link;
    wxIOBase& port;
    wxSerYielder** portYielder;
    CLinkClock& clock;
    CDocument& live;
    CDocument& draft;
};
