// The Upload of ten setups from the main window against the amplifier
// simulator, which takes the bytes at the line's real rate (--line-rate), at
// firmware 310 and 250.  Each run is timed from the command until the window
// has handled everything it caused, and set against the floor that a program
// keeping to the protocol can reach, computed from what the simulator's log
// shows was sent: the bytes of the parts (with their end byte and trailer) at
// 5760 bytes a second, one 50 ms poll for each other command (the poll for
// the acknowledgement at a part's end overlaps the part), and the pauses the
// protocol demands: 500 ms after an activation, 500 ms after each delay below
// firmware 300 and 1000 ms after each part below firmware 250.
//
// Usage: upload_benchmark.exe SETUPS-FOLDER [rounds [firmware...]]
// (SETUPS-FOLDER holds show1.qds to show10.qds; firmware 310 and 250 unless given)
#include "ampsim_fixture.h"
#include "bench_support.h"
#include "app.h"
#include "frame.h"
#include "messages.h"

#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CApp);

namespace {

struct Floor
{
    double seconds = 0;
    double onTheLine = 0; // from the first byte sent to the last byte logged
    double ackGrid = 0;   // from each part's acknowledgement to the next command
    size_t bulkBytes = 0;
    int commands = 0;
    int parts = 0;
};

// Splits what was sent into parts and commands (each ended by CR) and adds
// up the floor.
Floor floorOf(const std::string& sent, int firmware)
{
    Floor f;
    double pauses = 0;
    size_t pos = 0;
    bool partFollows = false;
    while (pos < sent.size()) {
        if (partFollows) {
            // The part runs to its end byte; from 250 on a trailer of four
            // digits and CR follows.
            size_t end = sent.find('\x03', pos);
            if (end == std::string::npos)
                end = sent.size() - 1;
            end += 1;
            if (firmware >= 250)
                end = std::min(sent.size(), end + 5);
            f.bulkBytes += end - pos;
            ++f.parts;
            if (firmware < 250)
                pauses += 1.0;
            pos = end;
            partFollows = false;
            continue;
        }
        size_t end = sent.find('\r', pos);
        if (end == std::string::npos)
            end = sent.size() - 1;
        const std::string command = sent.substr(pos, end - pos);
        pos = end + 1;
        ++f.commands;
        if (command == "y")
            partFollows = true;
        if (command.compare(0, 5, "dspon") == 0 || command == "dspoff")
            pauses += 0.5;
        if (firmware < 300 && command.compare(0, 5, "delay") == 0 && command.compare(0, 8, "delayres") != 0
            && command.compare(0, 9, "delaytemp") != 0)
            pauses += 0.5;
    }
    f.seconds = f.bulkBytes / 5760.0 + f.commands * 0.05 + pauses;
    return f;
}

bool runOnce(const std::string& setups, int firmware, double* took, Floor* floor)
{
    AmpSimFixture sim("--firmware " + std::to_string(firmware) + " --model V0150 --line-rate");
    if (!sim.running()) {
        std::fprintf(stderr, "upload_benchmark: %s\n", sim.error().c_str());
        return false;
    }
    CDocument& draft = wxGetApp().draftDocument;
    draft.reset();
    wxGetApp().liveDocument.reset();
    draft.model = 1;
    draft.numberOfDspSetups = 10;
    draft.port = sim.port();
    for (int i = 0; i < 10; ++i)
        draft.dspsetup[i].filename = wxString::Format("%s\\show%d.qds", setups, i + 1);
    draft.activedspsetup = 0;
    draft.channel[0].delayXLR = 1.0;

    CFrame* frame = new CFrame();
    frame->Show();
    wxTheApp->Yield(false);
    if (!frame->openConnection()) {
        std::fprintf(stderr, "upload_benchmark: cannot connect to %s\n", sim.port().c_str());
        frame->Destroy();
        return false;
    }
    frame->receiveTimer.Stop();
    wxTheApp->Yield(false);
    wxTheApp->ProcessIdle();
    const size_t logBefore = AmpSimFixture::readAll(sim.windowsFile("log")).size();

    const double start = seconds();
    frame->doUpload(false);
    wxTheApp->Yield(false);
    *took = seconds() - start;

    const std::string log = AmpSimFixture::readAll(sim.windowsFile("log"));
    // The last round's log stays beside the program, to see where time went.
    if (FILE* kept = std::fopen(("upload-" + std::to_string(firmware) + ".log").c_str(), "wb")) {
        std::fwrite(log.data(), 1, log.size(), kept);
        std::fclose(kept);
    }
    const std::string piece = log.substr(std::min(logBefore, log.size()));
    const std::vector<LogLine> lines = logLines(piece);
    *floor = floorOf(AmpSimFixture::sentBytes(piece), firmware);
    if (!lines.empty())
        floor->onTheLine = lines.back().time - lines.front().time;
    // The acknowledgement after a part is read on the next step of the 50 ms
    // poll that started when the part was written: that wait is the protocol's.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].fromPc || lines[i].text.find("<03>") == std::string::npos)
            continue;
        size_t ack = i + 1;
        while (ack < lines.size() && !(lines[ack].fromAmp && lines[ack].text.find("<06>") != std::string::npos))
            ++ack;
        size_t next = ack + 1;
        while (next < lines.size() && !lines[next].fromPc)
            ++next;
        if (next < lines.size())
            floor->ackGrid += lines[next].time - lines[ack].time;
    }
    frame->closeConnection();
    frame->Destroy();
    wxTheApp->ProcessIdle();
    return floor->parts == 20;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: upload_benchmark SETUPS-FOLDER [rounds]\n");
        return 2;
    }
    const std::string setups = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    wxApp::SetInstance(new CApp);
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 2;
    wxGetApp().setIdentity();
    wxGetApp().confirmDialogs = false;
    setMessageHook([](const wxString& text, long) {
        std::fprintf(stderr, "upload_benchmark: message: %s\n", static_cast<const char*>(text.utf8_str()));
        return int(wxOK);
    });

    std::vector<int> firmwares;
    for (int a = 3; a < argc; ++a)
        firmwares.push_back(std::atoi(argv[a]));
    if (firmwares.empty())
        firmwares = {310, 250};
    for (const int firmware : firmwares) {
        std::vector<double> times, ratios, outside, grid, gridless;
        Floor floor;
        for (int r = 0; r < rounds; ++r) {
            double took = 0;
            if (!runOnce(setups, firmware, &took, &floor)) {
                std::fprintf(stderr, "upload_benchmark: the upload at firmware %d did not send 20 parts\n", firmware);
                return 1;
            }
            times.push_back(took);
            ratios.push_back(took / floor.seconds);
            outside.push_back(took - floor.onTheLine);
            grid.push_back(floor.ackGrid);
            gridless.push_back((took - floor.ackGrid) / floor.seconds);
        }
        std::printf("firmware %d: upload %.2f s, floor %.2f s (%zu part bytes, %d commands, %d parts), "
                    "ratio %.3f (median of %d; aim at most 1.07)\n"
                    "  of the upload: %.2f s before its first and after its last byte on the line, %.2f s from the "
                    "parts' acknowledgements to the next step of the 50 ms poll (ratio without that wait %.3f)\n",
                    firmware, median(times), floor.seconds, floor.bulkBytes, floor.commands, floor.parts,
                    median(ratios), rounds, median(outside), median(grid), median(gridless));
    }
    return 0;
}
