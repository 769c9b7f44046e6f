// The amplifier link: the serial text protocol between the configurator and
// the amplifier.  Commands are written as UTF-8 lines ending in CR; the
// amplifier repeats each line and, from firmware 250 on, ends every reply with
// ACK.  Replies are awaited synchronously by polling the non-blocking port with
// short sleeps.  The link reads the connected amplifier into the live document
// and carries the user's live changes to it.
//
// It sees only the port (wxIOBase), a clock, and the host window (status bar,
// busy cursor, live panel, heartbeat timer), so it runs against a scripted
// port and a virtual clock in the tests.  The main window offers the same
// operations under the same names and calls through to them.
#pragma once

#include "amplinkhost.h"
#include "linkclock.h"
#include "serport.h"

#include <wx/string.h>

#include <string>

class CDocument;

class CAmpLink
{
public:
    // Firmware versions at which the protocol changes.
    static const int fwAcknowledge = 250; // replies end with ACK; names readable
    static const int fwCurrent = 300;     // bulk setup names, power state
    static const int fwNewest = 399;      // newest firmware this program knows

    static const int probeTimeoutMs = 499;
    // The bulk read of the setup names gives up after this long.
    static const int bulkNamesTimeoutMs = 20000;
    // A reply still arriving after its time limit is over once the line has
    // been quiet this long.
    static const int drainQuietMs = 1000;
    // The longest line of the bulk name reply: a name of 80 characters (the
    // upload cuts names to that) of up to 4 UTF-8 bytes each, a tab, four
    // hexadecimal digits, a tab, four more and CR.
    static const int longestNameLineBytes = 80 * 4 + 11;
    static const int heartbeatMs = 500;

    // "n", CR, ETX and seven CR: sent twice after the port is opened, to bring
    // the amplifier out of whatever exchange it was left in.
    static const char resetSequence[10];

    CAmpLink(wxIOBase& port, CAmpLinkHost& host, CLinkClock& clock, CDocument& live, CDocument& draft);
    CAmpLink(const CAmpLink&) = delete;
    CAmpLink& operator=(const CAmpLink&) = delete;

    // --- Primitives -------------------------------------------------------
    // Collects one reply and appends it to `reply`.  Below firmware 250: waits
    // `ms`, reads once.  From 250: polls every 50 ms for up to ms + 4999 ms
    // until an ACK has come; `reply` gets the text before it, or becomes
    // "Timeout waiting for ACK" (false) when none came.  A read error or a
    // reply that is not UTF-8 gives false.
    bool getResponse(wxString& reply, int ms);
    // Collects one reply and compares it with `expected` exactly; shows the
    // mismatch message (exclamation) when it differs.
    bool expectResponse(const wxString& expected, int ms);
    // Writes `command` as UTF-8 and gives expectResponse(expected, ms); shows
    // "Error writing to the serial port" when the write is incomplete.
    bool sendAndExpect(const wxString& command, const wxString& expected, int ms);
    // The presence probe: an invalid command must be answered with
    // "Wrong command !" and CR within 500 ms.
    bool receiveAttached();

    // --- Connection -------------------------------------------------------
    // One attempt: 0 an amplifier answers at this rate, 1 the port cannot be
    // opened or set up, 2 it is open but nothing answers.
    int openConnection(const wxString& portName, wxBaud baud);
    // The whole connection road for the port in the live panel's port box:
    // open at 57600 (9600 as fall-back), read the amplifier into the live
    // document, bring the draft in line.  True when the port is open at the end.
    bool openConnection();
    void closeConnection();
    // One heartbeat tick: probes the amplifier and disconnects silently when
    // it does not answer.  Does nothing during an upload or while another
    // exchange holds the link (a tick can come from a message box's loop).
    void heartbeat(bool uploadBusy);
    // True while an exchange or the connection road holds the link.
    bool isBusy() const { return busyDepth > 0; }

    // --- Read commands (the configurator passes the live document) --------
    bool receiveStatus(CDocument& doc);
    bool receiveGetnameA(CDocument& doc);
    bool receiveDelays(CDocument& doc);
    bool receivePwr(CDocument& doc);
    bool receiveMutes(CDocument& doc);

    // --- Set commands (the live document changes only on a confirmed echo) -
    void sendAmpname(const wxString& name);
    bool sendDelayres();
    bool sendDelayTemperature(double celsius);
    void sendDelay(int channel, bool output, double metres);
    bool sendSetName(int setup, const wchar_t* name);
    void sendPwr(bool on);
    void sendMute(int channel, bool mute);
    bool sendDspon(int setup);

    // The rate of the latest open attempt (the upload sizes its chunks by it).
    wxBaud connectionBaud;

private:
    class Busy;
    friend class Busy;

    // Reads whatever is waiting and drops it, so stale bytes of an earlier
    // exchange never count as the reply to the next command.
    void discardInput();
    // discardInput(), then writes the bytes; the port's result.
    int writeCommand(const char* bytes, size_t size);
    int writeCommand(const std::string& bytes) { return writeCommand(bytes.data(), bytes.size()); }
    // One read of up to `size` bytes, appended to `to` without the 0xFF
    // bytes; the read's result.
    int readAppend(std::string& to, unsigned size);
    // How the wait for an acknowledged reply ended.
    enum class Collected { acknowledged, timedOut, readFailed };
    // One reply's bytes by the rules of the live firmware, as getResponse
    // collects them (below 250 one read after `ms`, always "acknowledged").
    Collected collectReply(int ms, std::string& bytes);
    // From firmware 250: polls until an ACK has come or ms + 4999 ms have
    // passed; a read error ends the wait at once.  `text` gets the bytes
    // before the first ACK, or all that came when none did.
    Collected collectAcknowledged(int ms, std::string& text);
    // One raw read after a fixed pause, for the replies that are compared as
    // bytes ("status", "version", "getnsu", "dldsetup6").
    std::string rawReply(const char* command, unsigned pauseMs, bool* readFailed);

    // How the bulk read of the setup names ended: every name read; failed
    // (the command unknown, a write failed, a line that is not a name); or
    // cut off by its time limit, while the amplifier may still be sending.
    enum class BulkNames { read, failed, timedOut };
    BulkNames readBulkNames(CDocument& doc);
    // Reads and drops the rest of a reply that is still arriving: until its
    // ACK has come, the line has been quiet for drainQuietMs, or the longest
    // reply of `setups` name lines could have come at the connection's rate.
    void drainReply(int setups);

    // The setup names one by one with "getname%03d" (below firmware 300, or
    // when the bulk read failed); a name that is not UTF-8 is read as
    // Windows-1252.
    bool receiveNamesOneByOne(CDocument& doc);
    // A name refused because it carries control characters (message shown).
    static bool refuseControlCharacters(const wxString& name);

    wxIOBase& port;
    CAmpLinkHost& host;
    CLinkClock& clock;
    CDocument& live;
    CDocument& draft;
    int busyDepth;
};
