// The live face's actions with an amplifier of 300 setups against the same
// actions with one of 10, each against the amplifier simulator over the real
// serial port: connect, an activation, one delay edit, a bypass, an Update
// with nothing to send and Reset all.  Every action is timed from the user's
// click until the window has handled every message it caused (repaints
// included).  Rounds alternate the two amplifiers; the medians are printed
// with their ratio and with the number of commands each action sent (from
// the simulator's log): the exchanges are what grows with the setups where an
// action must talk to each of them (connect reads every name, Reset all
// clears every name).
//
// Usage: live_benchmark.exe [rounds]   (default 3)
#include "ampsim_fixture.h"
#include "bench_support.h"
#include "app.h"
#include "frame.h"
#include "ids.h"
#include "messages.h"
#include "panel.h"

#include <wx/combobox.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CApp);

namespace {

const char* const kActions[] = {"connect", "activation", "delay edit", "bypass", "update, nothing to send",
                                "reset all"};

// The commands in a piece of the simulator's log: the carriage returns the
// configurator sent.  Each is one exchange with the amplifier, which the link
// waits for in polls of 50 ms.
int commandsIn(const std::string& log)
{
    int commands = 0;
    for (const LogLine& line : logLines(log)) {
        if (!line.fromPc)
            continue;
        for (size_t at = line.text.find("<0D>"); at != std::string::npos; at = line.text.find("<0D>", at + 4))
            ++commands;
    }
    return commands;
}

struct Sample
{
    double total;
    int commands;
};

class Round
{
public:
    Round(int setups, std::map<std::string, std::vector<Sample>>& samples) : setups_(setups), samples_(samples) {}

    bool run()
    {
        const std::string model = setups_ == 300 ? "V0151" : "V0150";
        const std::string state = std::string(QV_WINEPREFIX_UNIX) + "/bench-live-" + model + ".state";
        {
            std::ofstream out("Z:" + state);
            out << "active 1\nchannel 1 in 280 out 0 mute n\n";
            for (int i = 1; i <= setups_; ++i)
                out << "setup " << i << " 0000 0000 Room" << i << "\n";
        }
        AmpSimFixture sim("--firmware 310 --model " + model + " --state " + state);
        if (!sim.running()) {
            std::fprintf(stderr, "live_benchmark: %s\n", sim.error().c_str());
            return false;
        }
        logFile_ = sim.windowsFile("log");

        wxGetApp().draftDocument.reset();
        wxGetApp().liveDocument.reset();
        CFrame* frame = new CFrame();
        frame->Show();
        settle();
        CPanel* panel = frame->panel;

        panel->m_portCombo->ChangeValue(sim.port());
        measure("connect", [&] { click(panel, ID_LIVE_CONNECT); });
        // The heartbeat would probe the amplifier at random points of the
        // measurements; it is the same for both amplifiers and left out.
        frame->receiveTimer.Stop();
        if (!frame->isPortOpen() || panel->m_liveList->GetItemCount() != setups_) {
            std::fprintf(stderr, "live_benchmark: the connection to %s failed\n", sim.port().c_str());
            frame->Destroy();
            return false;
        }

        panel->m_liveList->SetItemState(4, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        settle();
        measure("activation", [&] { click(panel, ID_LIVE_ENABLE_SETUP); });

        wxTextCtrl* box = panel->m_liveDelayInput[0];
        box->ChangeValue("1.5");
        measure("delay edit", [&] {
            wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
            enter.SetEventObject(box);
            box->GetEventHandler()->ProcessEvent(enter);
        });

        measure("bypass", [&] { click(panel, ID_LIVE_BYPASS); });
        measure("update, nothing to send", [&] { frame->doUpload(true); });
        measure("reset all", [&] { click(panel, ID_LIVE_RESET_ALL); });

        frame->closeConnection();
        frame->Destroy();
        settle();
        return true;
    }

private:
    static void settle()
    {
        wxTheApp->Yield(false);
        wxTheApp->ProcessIdle();
    }

    static void click(CPanel* panel, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(panel->FindWindow(id));
        panel->GetEventHandler()->ProcessEvent(event);
    }

    template <typename Action>
    void measure(const char* name, Action action)
    {
        settle();
        const size_t logBefore = AmpSimFixture::readAll(logFile_).size();
        const double start = seconds();
        action();
        settle();
        const double total = seconds() - start;
        const std::string log = AmpSimFixture::readAll(logFile_);
        samples_[name].push_back({total, commandsIn(log.substr(std::min(logBefore, log.size())))});
    }

    int setups_;
    std::map<std::string, std::vector<Sample>>& samples_;
    std::string logFile_;
};

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    wxApp::SetInstance(new CApp);
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 2;
    wxGetApp().setIdentity();
    // No confirmation dialogs; Reset all still asks its own question: Yes.
    wxGetApp().confirmDialogs = false;
    setMessageHook([](const wxString& text, long) {
        if (!text.StartsWith("WARNING"))
            std::fprintf(stderr, "live_benchmark: message: %s\n", static_cast<const char*>(text.utf8_str()));
        return int(wxYES);
    });

    std::map<std::string, std::vector<Sample>> few, many;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which amplifier goes first, so that neither always
        // meets a busier or quieter machine.
        const bool manyFirst = r % 2 == 1;
        for (int pass = 0; pass < 2; ++pass) {
            const bool isMany = (pass == 0) == manyFirst;
            Round round(isMany ? 300 : 10, isMany ? many : few);
            if (!round.run())
                return 1;
        }
    }

    std::printf("%-26s %9s %9s %7s   %s\n", "live action (medians)", "10 [s]", "300 [s]", "ratio",
                "commands 10 / 300");
    double worst = 0;
    for (const char* action : kActions) {
        std::vector<double> t10, t300;
        int c10 = 0, c300 = 0;
        for (const Sample& s : few[action]) {
            t10.push_back(s.total);
            c10 = s.commands;
        }
        for (const Sample& s : many[action]) {
            t300.push_back(s.total);
            c300 = s.commands;
        }
        const double ratio = median(t300) / std::max(1e-6, median(t10));
        worst = std::max(worst, ratio);
        std::printf("%-26s %9.3f %9.3f %7.2f   %d / %d\n", action, median(t10), median(t300), ratio, c10, c300);
    }
    std::printf("largest ratio 300 / 10 setups: %.2f (target 1.20)\n", worst);
    return 0;
}
