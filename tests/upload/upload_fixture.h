// The upload over the scripted link: an amplifier that also takes setup parts
// (silent while a part arrives, ACK after its trailer), setup containers
// written into a temporary folder, and the upload with a recording view.
#pragma once

#include "link_fixture.h"
#include "qdsformat.h"
#include "setupcodec.h"
#include "setupupload.h"
#include "temp_dir.h"

#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The amplifier's side of an upload behind the scripted port; every other
// command goes to the FakeAmp's table.
class UploadAmp
{
public:
    UploadAmp(ScriptedPort& port, FakeAmp& amp) : port(port), amp(amp)
    {
        port.onWrite = [this](const std::string& bytes) { receive(bytes); };
    }

    struct Part
    {
        int setup;           // 1-based, from the "dldsetup" command
        std::string bytes;   // as written, without the end byte
        std::string trailer; // the CRC trailer without its CR (from firmware 250)
    };

    void receive(const std::string& bytes)
    {
        if (mode == Mode::Part) {
            const size_t end = bytes.find('\x03');
            current.bytes += bytes.substr(0, end);
            if (!talkDuringPart.empty() && end == std::string::npos) {
                port.arrive(talkDuringPart);
                talkDuringPart.clear();
            }
            if (end != std::string::npos) {
                if (amp.firmware >= 250) {
                    mode = Mode::Trailer;
                } else {
                    parts.push_back(current);
                    mode = Mode::Command;
                }
            }
            return;
        }
        if (mode == Mode::Trailer) {
            current.trailer += bytes;
            if (!current.trailer.empty() && current.trailer.back() == '\r') {
                current.trailer.pop_back();
                parts.push_back(current);
                mode = Mode::Command;
                port.arrive((wrongChecksum ? std::string("Wrong checksum !\r") : std::string()) + ack(), amp.latencyMs);
            }
            return;
        }
        commands.push_back(bytes);
        if (bytes.compare(0, 8, "dldsetup") == 0 && bytes.size() == 12 && silent) {
            // no answer at all
        } else if (bytes.compare(0, 8, "dldsetup") == 0 && bytes.size() == 12) {
            question = std::stoi(bytes.substr(8, 3));
            port.arrive(bytes + "Update controller setup no: " + bytes.substr(8, 3) + " ? " + ack(), amp.latencyMs);
        } else if (bytes == "y\r" && question != 0) {
            current = Part{question, std::string(), std::string()};
            question = 0;
            mode = Mode::Part;
            port.arrive("y\rPlease start sending of setup (2 files = data + prog) !\r" + ack(), amp.latencyMs);
        } else {
            amp.answer(bytes);
        }
    }

    // Back to waiting for commands, with nothing received.
    void reset()
    {
        mode = Mode::Command;
        question = 0;
        commands.clear();
        parts.clear();
        talkDuringPart.clear();
        wrongChecksum = false;
        silent = false;
    }

    // The command lines received, without the parts.
    std::vector<std::string> commands;
    std::vector<Part> parts;
    // Faults: bytes the amplifier sends after the first chunk of a part; a
    // checksum refused.
    std::string talkDuringPart;
    bool wrongChecksum = false;
    bool silent = false; // "dldsetup" gets no answer

private:
    enum class Mode { Command, Part, Trailer };
    std::string ack() const { return amp.firmware >= 250 ? std::string(1, '\x06') : std::string(); }

    ScriptedPort& port;
    FakeAmp& amp;
    Mode mode = Mode::Command;
    int question = 0;
    Part current;
};

// The upload as the dialog runs it, with what the dialog would show recorded.
class RecordingUpload final : public CSetupUpload
{
public:
    RecordingUpload(CAmpLink& link, ScriptedPort& port, VirtualClock& clock, CDocument& live, CDocument& draft,
                    unsigned int fileCount, bool onlyModified)
        : CSetupUpload(link, port, &portYielder, clock, live, draft, fileCount, onlyModified)
    {
    }

    bool getCancelled() const override { return cancelled; }
    void Yield() override
    {
        ++yields;
        yieldedAttached = yieldedAttached && portYielder == this;
        if (onYield)
            onYield();
    }

    wxSerYielder* portYielder = nullptr;
    bool cancelled = false;
    int yields = 0;
    bool yieldedAttached = true; // every yield came while the port's yielder was this upload
    std::function<void()> onYield;
    std::vector<wxString> targets; // "first line|second line"
    std::vector<int> progress;

protected:
    void showTarget(const wxString& first, const wxString& second) override { targets.push_back(first + "|" + second); }
    void showProgress(int percent) override { progress.push_back(percent); }
    wxWindow* messageParent() override { return nullptr; }
};

// A part text of `count` tokens "0x..," (or "0X..," for the upper part): five
// bytes each.
inline wxString partText(int count, bool upper, int seed = 0)
{
    wxString text;
    for (int i = 0; i < count; ++i)
        text += wxString::Format(upper ? "0X%02X," : "0x%02x,", (i * 7 + seed) & 0xFF);
    return text;
}

// A setup container with these members (name and text) at `path`.
inline bool writeContainer(const wxString& path, const std::vector<std::pair<wxString, wxString>>& members)
{
    wxMemoryOutputStream memory;
    {
        wxZipOutputStream zip(memory);
        for (const auto& m : members) {
            zip.PutNextEntry(m.first);
            const wxScopedCharBuffer bytes = m.second.To8BitData();
            zip.Write(bytes.data(), bytes.length());
        }
        if (!zip.Close())
            return false;
    }
    std::string file(qds::kHeader, qds::kHeaderSize);
    std::string archive(memory.GetLength(), '\0');
    memory.CopyTo(&archive[0], archive.size());
    qds::scramble(reinterpret_cast<unsigned char*>(&archive[0]), archive.size());
    file += archive;
    wxFileOutputStream out(path);
    return out.IsOk() && out.WriteAll(file.data(), file.size()) && out.Close();
}

// What the amplifier must receive for a part: the text's bytes below firmware
// 300, its MAscii85 form from 300 on.
inline std::string expectedPartBytes(const wxString& text, int firmware)
{
    if (firmware < 300) {
        const wxScopedCharBuffer b = text.To8BitData();
        return std::string(b.data(), b.length());
    }
    return std::string(CSetupUpload::mascii85Text(text).ToAscii());
}

class UploadTest : public LinkTest
{
protected:
    UploadTest() : uploadAmp(port, amp) {}

    void SetUp() override
    {
        LinkTest::SetUp();
        uploadAmp.reset();
        connectedAt(310);
        live.numberOfChannels = 4;
        draft.numberOfChannels = 4;
        draft.numberOfDspSetups = 10;
        live.numberOfDspSetups = 10;
        link.connectionBaud = 57600;
    }

    // A valid container "<stem>.qds" in the test folder, with parts of
    // `tokens` tokens each; gives its path.
    wxString container(const wxString& stem, int tokens = 40, int seed = 0)
    {
        const wxString path = folder.file(stem + ".qds");
        EXPECT_TRUE(writeContainer(path, {{stem + ".prog", partText(tokens, true, seed)},
                                          {stem + ".data", partText(tokens, false, seed + 1)}}));
        return path;
    }

    // A new case inside a table test: documents, amplifier and messages afresh.
    void nextCase()
    {
        SetUp();
        messages.clear();
        amp.replies.clear();
        amp.silent.clear();
    }

    RecordingUpload& start(unsigned int fileCount, bool onlyModified = false)
    {
        upload.reset(new RecordingUpload(link, port, clock, live, draft, fileCount, onlyModified));
        return *upload;
    }

    // The command lines sent, with the CR dropped.
    std::vector<std::string> commands() const
    {
        std::vector<std::string> out;
        for (std::string c : uploadAmp.commands) {
            if (!c.empty() && c.back() == '\r')
                c.pop_back();
            out.push_back(c);
        }
        return out;
    }

    std::vector<wxString> messageTexts() const
    {
        std::vector<wxString> out;
        for (const auto& m : messages)
            out.push_back(m.text);
        return out;
    }

    UploadAmp uploadAmp;
    TempDir folder;
    std::unique_ptr<RecordingUpload> upload;
};
