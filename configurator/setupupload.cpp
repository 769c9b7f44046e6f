#include "setupupload.h"

#include "app.h"
#include "channel.h"
#include "charsets.h"
#include "document.h"
#include "messages.h"
#include "setupcodec.h"
#include "setupfile.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <string>

namespace {

const char kEndOfText = 0x03;
const int kHandshakeMs = 900;
const int kPauseMs = 1000;

} // namespace

CSetupUpload::CSetupUpload(CAmpLink& link, wxIOBase& port, wxSerYielder** portYielder, CLinkClock& clock,
                           CDocument& live, CDocument& draft, unsigned int fileCount, bool onlyModified)
    : fileCount(fileCount)
    , fileIndex(0)
    , onlyModified(onlyModified)
    , link(link)
    , port(port)
    , portYielder(portYielder)
    , clock(clock)
    , live(live)
    , draft(draft)
{
}

unsigned int CSetupUpload::countSetupFiles(const CDocument& draft)
{
    unsigned int count = 0;
    const int slots = std::min(draft.numberOfDspSetups, static_cast<int>(CDocument::maxDspSetups));
    for (int i = 0; i < slots; ++i)
        if (!draft.dspsetup[i].filename.empty())
            ++count;
    return count;
}

bool CSetupUpload::checkActiveSetup(const CDocument& draft, wxWindow* parent)
{
    const int slots = std::min(draft.numberOfDspSetups, static_cast<int>(CDocument::maxDspSetups));
    const int active = draft.activedspsetup;
    if (active == -1 || (active >= 0 && active < slots))
        return true;
    // An amplifier refuses to activate a setup it does not have, after the
    // setups would already have been sent: nothing is sent at all.
    showMessage(wxString::Format(_("The active DSP setup %d is not one of the %d setups of the amplifier.\n"
                                   "Please choose another active setup, then upload again."),
                                 active + 1, std::max(slots, 0)),
                wxOK | wxICON_ERROR, parent);
    return false;
}

size_t CSetupUpload::firstUnsendableByte(const wxString& text)
{
    size_t at = 0;
    for (wxString::const_iterator i = text.begin(); i != text.end(); ++i, ++at) {
        const wxUniChar c = *i;
        if (!((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n'))
            return at;
    }
    return wxString::npos;
}

void CSetupUpload::sendSetups(CAmpLinkHost& host)
{
    host.beginLiveUpload();
    // The run waits on the amplifier for seconds at a time (handshakes, the
    // pause after each part): its progress stays painted meanwhile.
    clock.keepPainted = true;
    const wxString unconverted = runSetups(host);
    clock.keepPainted = false;
    // The message stands over the live face as the amplifier now is (its
    // active setup, its delay grid), not as it was before the run.
    host.endLiveUpload();
    if (!unconverted.empty())
        showMessage(_("These delays cannot be converted for the amplifier and were not sent:") + unconverted,
                    wxOK | wxICON_EXCLAMATION, messageParent());
}

wxString CSetupUpload::runSetups(CAmpLinkHost& host)
{
    int active = draft.activedspsetup;
    if (active < 0 || active >= CDocument::maxDspSetups)
        active = -1;

    bool ok = true;
    if (active != -1 && !draft.dspsetup[active].filename.empty()) {
        ok = upload(draft.dspsetup[active].filename, active);
        if (ok)
            host.liveFileUploaded(active, true);
    }
    if (ok) {
        ok = link.sendDspon(active);
        if (active != -1)
            host.scrollLiveToSetup(active);
    }
    wxString unconverted; // the delays that have no tick count, one line each
    if (ok && active != -1) {
        // The delays are sent as they are; their results are not checked.
        const int channels = std::min({draft.numberOfChannels, live.numberOfChannels,
                                       static_cast<int>(CDocument::maxChannels)});
        for (int c = 0; c < channels; ++c) {
            for (const bool output : {true, false}) {
                const double metres = output ? draft.channel[c].delayDAY : draft.channel[c].delayXLR;
                if (CChannel::meter2tick(metres, draft.getMeters_per_second(), nullptr))
                    link.sendDelay(c, output, metres);
                else
                    unconverted += "\n" + wxString::Format(_("Channel %d %s"), c + 1, output ? _("output") : _("input"));
            }
        }
        if (live.firmwareVersion >= CAmpLink::fwCurrent)
            ok = link.sendDelayTemperature(draft.temperature);
    }
    const int slots = std::min(draft.numberOfDspSetups, static_cast<int>(CDocument::maxDspSetups));
    for (int i = 0; i < slots && ok; ++i) {
        if (i == active || draft.dspsetup[i].filename.empty())
            continue;
        ok = upload(draft.dspsetup[i].filename, i);
        if (ok)
            host.liveFileUploaded(i, true);
    }
    return unconverted;
}

bool CSetupUpload::upload(const wxString& filename, int index)
{
    if (index < 0 || index >= CDocument::maxDspSetups)
        return false;
    // A long serial write lets the user interface run through this object.
    *portYielder = this;
    const bool done = sendContainer(filename, index);
    *portYielder = nullptr;
    return done && !getCancelled();
}

bool CSetupUpload::sendContainer(const wxString& filename, int index)
{
    const wxString name = CApp::fileNameFromPath(filename);
    QdsContents contents = readSetupContainer(filename);
    // A container missing at its stored path is looked for beside the
    // configuration file (a draft never saved has no folder to look in).
    if (contents.failure == QdsFailure::CannotOpen && !draft.documentFilename.empty())
        contents = readSetupContainer(wxPathOnly(draft.documentFilename) + "\\" + name);

    wxWindow* parent = messageParent();
    switch (contents.failure) {
    case QdsFailure::CannotOpen:
        showMessage(wxString::Format(_("The file %s cannot be opened"), elided(filename)), wxOK | wxICON_ERROR, parent);
        return false;
    case QdsFailure::BadHeader:
        showMessage(wxString::Format(_("The file %s is not a valid DSP Setup file."), elided(filename)), wxOK | wxICON_ERROR,
                    parent);
        return false;
    case QdsFailure::CannotRead:
    case QdsFailure::TooLarge:
        showMessage(wxString::Format(_("Error reading file %s."), elided(filename)), wxOK | wxICON_ERROR, parent);
        return false;
    default:
        break;
    }

    showTarget(wxString::Format(_("Uploading %s"), name), wxString::Format(_("to DSP setup %d"), index + 1));

    bool done = false;
    if (!contents.ok()) {
        // Content errors: the rule's message where it has one, then the
        // count of setup members.
        if (contents.failure == QdsFailure::WrongContent)
            showMessage(wxString::Format(_("Error in setup file: File \"%s\" is wrong content."), elided(contents.member)),
                        wxOK | wxICON_ERROR, parent);
        if (contents.failure == QdsFailure::Damaged || contents.failure == QdsFailure::MemberTooLarge)
            showMessage(wxString::Format(_("Error reading file %s."), elided(filename)), wxOK | wxICON_ERROR, parent);
        else if (contents.failure != QdsFailure::SameRole && contents.setupMembers != 2)
            showMessage(wxString::Format(_("Error in setup \"%s\": It does not have .prog and .data contents as expected."),
                                         elided(name)),
                        wxOK | wxICON_ERROR, parent);
        fileIndex += 2;
    } else {
        CDspSetup& liveSetup = live.dspsetup[index];
        if (onlyModified && liveSetup.crcLower == contents.crcLower && liveSetup.crcUpper == contents.crcUpper
            && liveSetup.filename == name) {
            // Update: the amplifier holds this very setup already.
            fileIndex += 2;
            return true;
        }
        // Below firmware 300 a part goes out as it is, ended by ETX: a control
        // byte in it would end the part early (or steer the line) and send
        // the rest as commands.  Such a setup is refused before any byte of it.
        const int firmware = live.firmwareVersion;
        for (const wxString* part : {&contents.upperText, &contents.lowerText}) {
            const size_t at = firmware < CAmpLink::fwCurrent ? firstUnsendableByte(*part) : wxString::npos;
            if (at == wxString::npos)
                continue;
            // The version as the live face's firmware label shows it.
            showMessage(wxString::Format(_("The setup file %s cannot be sent to an amplifier with firmware V%04d:\n"
                                           "it holds the byte 0x%02X, and before V0300 setups go as plain text "
                                           "only.\nNothing of this setup was sent."),
                                         elided(filename), firmware, static_cast<unsigned>((*part)[at].GetValue())),
                        wxOK | wxICON_ERROR, parent);
            fileIndex += 2;
            return false;
        }
        // The amplifier's name of the setup is cleared first, so a setup whose
        // transfer breaks off is never taken for a complete one.
        setName(index, L"");
        liveSetup.filename.clear();
        const wxString shortName = name.BeforeFirst('.').Left(80);
        if (uploadSubFile(contents.upperText, contents.crcUpper, filename, index)
            && uploadSubFile(contents.lowerText, contents.crcLower, filename, index)) {
            // After a cancel request the name is not sent: the live document
            // then keeps the setup unnamed, as the amplifier has it.
            const bool named = !getCancelled();
            if (setName(index, shortName.wc_str())) {
                liveSetup.crcUpper = contents.crcUpper;
                liveSetup.crcLower = contents.crcLower;
                liveSetup.filename = named ? name : wxString();
                done = true;
            }
        }
    }
    if (!done)
        showMessage(_("WARNING: The upload is incomplete!\nDo not activate it!\nAccidently activating an incompletly "
                      "uploaded DSP Setup would be dangerous for speaker and amplifier!"),
                    wxOK | wxICON_EXCLAMATION, parent);
    return done;
}

bool CSetupUpload::uploadSubFile(const wxString& text, unsigned short crc, const wxString& filename, int index)
{
    const int firmware = live.firmwareVersion;
    const wxString command = wxString::Format("dldsetup%03d\r", index + 1);
    const wxString question = wxString::Format("%sUpdate controller setup no: %03d ? ", command, index + 1);
    bool ok = link.sendAndExpect(command, question, kHandshakeMs)
              && link.sendAndExpect("y\r", "y\rPlease start sending of setup (2 files = data + prog) !\r", kHandshakeMs)
              && (firmware < CAmpLink::fwCurrent ? uploadDirect(text, filename) : uploadMAscii85(text, filename));
    if (ok) {
        port.Write(&kEndOfText, 1);
        if (firmware >= CAmpLink::fwAcknowledge) {
            // The CRC trailer goes out in single bytes; every one must be written.
            const std::string trailer(wxString::Format("%04x\r", static_cast<unsigned>(crc)).ToAscii());
            for (const char byte : trailer)
                ok = port.Write(&byte, 1) == 1 && ok;
        }
    }
    // From firmware 250 the amplifier checks the part and answers ACK alone.
    if (ok && firmware >= CAmpLink::fwAcknowledge)
        return link.expectResponse(wxEmptyString, 100);
    // The amplifier needs the pause after the part has arrived.  A write
    // completes once the driver holds the bytes (under Wine, once a
    // pseudo-terminal's buffer takes them), long before a part of kilobytes
    // has crossed the line: the pause starts when the port has sent it all.
    port.Ioctl(wxSERIAL_IOCTL_DRAIN, nullptr);
    clock.sleep(kPauseMs);
    return ok;
}

bool CSetupUpload::uploadDirect(const wxString& text, const wxString& filename)
{
    // A part text holds one character per container byte (U+0000 to U+00FF)
    // and goes out as those bytes; an MAscii85 text is plain ASCII.
    const wxScopedCharBuffer bytes = text.To8BitData();
    const size_t total = bytes.length();
    bool ok = total > 0 || text.empty(); // a text that has no byte form is not sent
    const size_t chunkSize = link.connectionBaud == 9600 ? 128 : 4096;
    size_t sent = 0;
    while (sent < total && ok) {
        const size_t chunk = std::min(chunkSize, total - sent);
        const int written = port.Write(bytes.data() + sent, static_cast<unsigned>(chunk));
        // The amplifier says nothing while a part arrives: a byte means trouble.
        char first = 0;
        const int n = port.Read(&first, 1);
        if (n == 0) {
            ok = written == static_cast<int>(chunk);
        } else {
            clock.sleep(kPauseMs);
            std::string reply;
            if (n > 0)
                reply += first;
            char more[499];
            const int m = port.Read(more, sizeof more);
            if (m > 0)
                reply.append(more, static_cast<size_t>(m));
            showMessage(wxString::Format(_("Unexpected response \"%s\" from AMP while uploading file %s.\nPlease verify "
                                           "the connection"),
                                         elided(utf8OrWindows1252Text(reply)), elided(filename)),
                        wxOK | wxICON_ERROR, messageParent());
            ok = false;
        }
        sent += chunk;
        const unsigned long long percent =
            (static_cast<unsigned long long>(sent) * 100 / total + static_cast<unsigned>(fileIndex) * 50ull)
            / (fileCount + 1ull);
        showProgress(static_cast<int>(percent));
        Yield();
    }
    ++fileIndex;
    return ok;
}

wxString CSetupUpload::mascii85Text(const wxString& text)
{
    bool upper = false;
    unsigned char* bytes = nullptr;
    unsigned int length = 0;
    parseContents(text, upper, bytes, length);
    const wxString encoded = convertMAscii85(upper, bytes, length);
    delete[] bytes;
    return encoded;
}

bool CSetupUpload::uploadMAscii85(const wxString& text, const wxString& filename)
{
    return uploadDirect(mascii85Text(text), filename);
}

bool CSetupUpload::setName(int index, const wchar_t* name)
{
    if (getCancelled())
        return true;
    return link.sendSetName(index, name);
}
