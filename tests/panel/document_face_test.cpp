// The draft face: its refresh from the draft, the setup list and its filter,
// the setup actions, and the typed values, driven through the panel's events.
#include "ids.h"
#include "panel_fixture.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>

namespace {

const char kNoFile[] = "[No Setup file choosen yet]";

class DocumentFace : public PanelTest
{
protected:
    CDocument& draft = wxGetApp().draftDocument;

    // Slots with these files, then the face refreshed.
    void giveFiles(std::initializer_list<std::pair<int, const char*>> files)
    {
        for (const auto& f : files)
            draft.dspsetup[f.first].filename = f.second;
        panel->showDocument(false);
    }
};

TEST_F(DocumentFace, NewWindowShowsTheResetDraftBypassed)
{
    EXPECT_EQ(rows(panel->m_list), (std::vector<wxString>{" 1 [No Setup file choosen yet]", " 2 [No Setup file choosen yet]",
                                                         " 3 [No Setup file choosen yet]", " 4 [No Setup file choosen yet]",
                                                         " 5 [No Setup file choosen yet]"}));
    EXPECT_TRUE(covered(panel->m_bypassInfo, panel->m_delayInput[0], panel->m_delayOutput[3]));
    EXPECT_EQ(panel->m_bypassInfo->GetLabel(), "Delays are not availably while the DSP is bypassed");
    EXPECT_FALSE(panel->m_delayInput[0]->IsShown());
    EXPECT_FALSE(panel->m_bypassButton->IsEnabled());
    EXPECT_EQ(panel->m_temperature->GetValue(), "19");
    EXPECT_EQ(panel->m_delayOutput[2]->GetValue(), "0.00");
    ASSERT_EQ(panel->m_modelChoice->GetCount(), 3u);
    EXPECT_EQ(panel->m_modelChoice->GetString(0), "    5 DSP Setups");
    EXPECT_EQ(panel->m_modelChoice->GetString(2), "300 DSP Setups");
    EXPECT_TRUE(panel->m_modelChoice->IsEnabled());
    // Mute controls and the power supply are never shown; the amplifier area
    // waits for a connection.
    for (int c = 0; c < 4; ++c) {
        EXPECT_FALSE(panel->m_mute[c]->IsShown());
        EXPECT_FALSE(panel->m_liveMute[c]->IsShown());
    }
    EXPECT_FALSE(panel->m_powerButton->IsShown());
    EXPECT_FALSE(panel->m_liveList->IsShown());
    EXPECT_TRUE(panel->m_connectionButton->IsEnabled());
    EXPECT_EQ(panel->m_firmwareLabel->GetLabel(), "");

    // The text stays over the grid when the window changes size.
    frame->SetSize(frame->GetSize() + wxSize(200, 100));
    panel->Layout();
    EXPECT_TRUE(covered(panel->m_bypassInfo, panel->m_delayInput[0], panel->m_delayOutput[3]));
}

TEST_F(DocumentFace, FilterShowsMatchingSlotsByTheirNumbers)
{
    draft.numberOfDspSetups = 10;
    giveFiles({{0, "C:\\s\\Intro.qds"}, {3, "C:\\s\\outro.qds"}, {6, "C:\\s\\Band.qds"}});
    EXPECT_EQ(panel->m_list->GetItemCount(), 10);

    panel->m_filter->SetValue("tro ");
    EXPECT_EQ(rows(panel->m_list), (std::vector<wxString>{" 1 Intro.qds", " 4 outro.qds"}));
    EXPECT_EQ(panel->m_list->GetItemData(1), 3u);

    // A filter that takes the empty name keeps the slots without a file.
    panel->m_filter->SetValue(" OR band");
    EXPECT_EQ(panel->m_list->GetItemCount(), 10);
    panel->m_filter->SetValue(":^b");
    EXPECT_EQ(rows(panel->m_list), (std::vector<wxString>{" 7 Band.qds"}));
    panel->m_filter->SetValue(":[");
    EXPECT_EQ(panel->m_list->GetItemCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentFace, EnableResetAndBypassAChosenSetup)
{
    giveFiles({{1, "C:\\s\\a.qds"}});
    select(panel->m_list, {0});
    EXPECT_TRUE(panel->m_setupLoadButton->IsEnabled());
    EXPECT_FALSE(panel->m_setupEnableButton->IsEnabled());
    answers.push_back(wxOK);
    click(ID_DOC_ENABLE_SETUP);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Please choose a setup file and upload before activating a DSP");
    EXPECT_TRUE(messages[0].style & wxICON_EXCLAMATION);
    EXPECT_EQ(draft.activedspsetup, -1);

    select(panel->m_list, {1});
    EXPECT_TRUE(panel->m_setupEnableButton->IsEnabled());
    click(ID_DOC_ENABLE_SETUP);
    EXPECT_EQ(draft.activedspsetup, 1);
    EXPECT_TRUE(draft.modified);
    EXPECT_FALSE(panel->m_bypassInfo->IsShown());
    EXPECT_TRUE(panel->m_delayInput[3]->IsShown() && panel->m_delayInput[3]->IsEnabled());
    EXPECT_TRUE(panel->m_bypassButton->IsEnabled());
    EXPECT_EQ(panel->m_list->GetItemTextColour(1), wxColour(0, 192, 0));
    wxListItem item;
    item.SetId(1);
    item.SetMask(wxLIST_MASK_IMAGE);
    panel->m_list->GetItem(item);
    EXPECT_EQ(item.GetImage(), 1);

    // Two rows, the first with a file: Reset clears it and the draft is
    // bypassed again; Enable stays off with two rows.
    draft.modified = false;
    select(panel->m_list, {1, 2});
    EXPECT_TRUE(panel->m_setupResetButton->IsEnabled());
    EXPECT_FALSE(panel->m_setupEnableButton->IsEnabled());
    click(ID_DOC_RESET_SETUP);
    EXPECT_TRUE(draft.dspsetup[1].filename.empty());
    EXPECT_EQ(draft.activedspsetup, -1);
    EXPECT_TRUE(draft.modified);
    EXPECT_TRUE(panel->m_bypassInfo->IsShown());
    EXPECT_FALSE(panel->m_bypassButton->IsEnabled());

    // Bypass asks first; No changes nothing.
    giveFiles({{4, "C:\\s\\e.qds"}});
    draft.activedspsetup = 4;
    panel->showDocument(false);
    answers = {wxNO, wxYES};
    click(ID_DOC_BYPASS);
    EXPECT_EQ(draft.activedspsetup, 4);
    click(ID_DOC_BYPASS);
    EXPECT_EQ(draft.activedspsetup, -1);
    EXPECT_EQ(messages.back().text, "Do you want to bypass DSP Controller ?\nInput/Output delaying will be suspended.");
}

TEST_F(DocumentFace, ChosenFilesGoToFollowingVisibleRowsInNameOrder)
{
    draft.numberOfDspSetups = 10;
    giveFiles({{2, "C:\\s\\skip.qds"}});
    panel->m_filter->SetValue(":^$"); // only the slots without a file
    select(panel->m_list, {1});
    wxArrayString names;
    for (const char* n : {"b.qds", "A.QDS", "c.qds"})
        names.Add(n);
    EXPECT_TRUE(panel->assignSetupFiles(names, "C:\\f"));
    EXPECT_EQ(draft.dspsetup[1].filename, "C:\\f\\A.QDS");
    EXPECT_EQ(draft.dspsetup[2].filename, "C:\\s\\skip.qds"); // hidden, skipped
    EXPECT_EQ(draft.dspsetup[3].filename, "C:\\f\\b.qds");
    EXPECT_EQ(draft.dspsetup[4].filename, "C:\\f\\c.qds");
    EXPECT_EQ(panel->m_list->GetItemText(1), " 2 A.QDS");
    EXPECT_TRUE(draft.modified);

    // The second-to-last row and four files: the last two rows get the first two.
    panel->m_filter->SetValue("");
    select(panel->m_list, {8});
    names.Add("d.qds");
    panel->assignSetupFiles(names, "C:\\g");
    EXPECT_EQ(draft.dspsetup[8].filename, "C:\\g\\A.QDS");
    EXPECT_EQ(draft.dspsetup[9].filename, "C:\\g\\b.qds");

    // Several rows: the first file goes to each; the dialog offers one file.
    select(panel->m_list, {0, 5, 6});
    wxArrayString one;
    one.Add("Z:\\abs\\z.qds");
    panel->assignSetupFiles(one, "C:\\ignored");
    for (int slot : {0, 5, 6})
        EXPECT_EQ(draft.dspsetup[slot].filename, "Z:\\abs\\z.qds");

    DialogAnswers dialogs;
    SeenFileDialog seen;
    dialogs.expect(answerFile("", &seen));
    click(ID_DOC_CHOOSE_SETUP);
    EXPECT_EQ(seen.title, "Select DSP Setup file");
    EXPECT_EQ(seen.directory, ".");
    EXPECT_EQ(seen.file, "*.qds");
    EXPECT_EQ(seen.wildcard, "Quorvantis Setup Files *.qds|*.qds");
    EXPECT_FALSE(seen.style & wxFD_MULTIPLE);
    select(panel->m_list, {3});
    long style = 0;
    dialogs.expect([&style](wxDialog* dialog) {
        style = dialog->GetWindowStyle();
        return int(wxID_CANCEL);
    });
    click(ID_DOC_CHOOSE_SETUP);
    EXPECT_TRUE(style & wxFD_MULTIPLE);
}

TEST_F(DocumentFace, TypedValuesCommitOnEnterAndOnLeavingTheBox)
{
    draft.dspsetup[0].filename = "a.qds";
    draft.activedspsetup = 0;
    panel->showDocument(false);

    typeAndEnter(panel->m_delayInput[1], "1.234");
    EXPECT_EQ(draft.channel[1].delayXLR, 1.234);
    EXPECT_EQ(panel->m_delayInput[1]->GetValue(), "1.23");
    // The box shows the face's own rounding: leaving it keeps the value.
    leave(panel->m_delayInput[1]);
    EXPECT_EQ(draft.channel[1].delayXLR, 1.234);

    // A rejected text stays in the box and is reported again on leaving it.
    answers = {wxOK, wxOK};
    typeAndEnter(panel->m_delayOutput[0], "abc");
    leave(panel->m_delayOutput[0]);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(panel->m_delayOutput[0]->GetValue(), "abc");
    EXPECT_EQ(draft.channel[0].delayDAY, 0.0);
    messages.clear();

    // The message box takes the focus from the box it reports on; that focus
    // loss does not report the same text a second time.
    for (wxTextCtrl* box : {panel->m_delayOutput[0], panel->m_temperature}) {
        bool focusTaken = false;
        setMessageHook([&](const wxString& text, long style) {
            if (!focusTaken) {
                focusTaken = true;
                leave(box);
            }
            return answerNext(text, style);
        });
        answers = {wxOK};
        typeAndEnter(box, "abc");
        EXPECT_EQ(messages.size(), 1u) << box->GetId();
        messages.clear();
    }
    setMessageHook([this](const wxString& text, long style) { return answerNext(text, style); });

    // An accepted temperature stays as typed until the next refresh.
    typeAndEnter(panel->m_temperature, "18.5");
    EXPECT_EQ(draft.temperature, 18.5);
    EXPECT_EQ(panel->m_temperature->GetValue(), "18.5");
    leave(panel->m_temperature);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentFace, ZeroDelaysAsksEveryTimeAndZeroesTheDraftsChannels)
{
    // Three channels and the draft bypassed: the button still works, and the
    // fourth channel lies beyond the count.
    draft.numberOfChannels = 3;
    for (int c = 0; c < 4; ++c) {
        draft.channel[c].delayXLR = 1.5;
        draft.channel[c].delayDAY = 2.5;
    }
    panel->showDocument(false);
    answers = {wxNO, wxYES, wxYES};
    click(ID_DOC_ZERO_DELAYS);
    EXPECT_EQ(draft.channel[0].delayXLR, 1.5);
    EXPECT_FALSE(draft.modified);
    click(ID_DOC_ZERO_DELAYS);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(draft.channel[c].delayXLR, 0.0) << c;
        EXPECT_EQ(draft.channel[c].delayDAY, 0.0) << c;
    }
    EXPECT_EQ(draft.channel[3].delayDAY, 2.5);
    EXPECT_TRUE(draft.modified);
    EXPECT_EQ(panel->m_delayOutput[2]->GetValue(), "0.00");
    // Nothing left to zero: asked again, and the draft stays unmodified.
    draft.modified = false;
    click(ID_DOC_ZERO_DELAYS);
    EXPECT_FALSE(draft.modified);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].text, "Do you really want to set all delay-values back to zero?");
    EXPECT_EQ(messages[2].style & (wxICON_QUESTION | wxYES_NO), wxICON_QUESTION | wxYES_NO);
}

TEST_F(DocumentFace, ChannelCountEnablesTheDelayColumns)
{
    // One or two channels leave columns 3 and 4 shown but disabled; three or
    // more enable all four.
    struct Case
    {
        int channels;
        bool enabled[4];
    };
    const Case cases[] = {
        {1, {true, true, false, false}},
        {2, {true, true, false, false}},
        {3, {true, true, true, true}},
        {4, {true, true, true, true}},
    };
    draft.dspsetup[0].filename = "a.qds";
    draft.activedspsetup = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        draft.numberOfChannels = c.channels;
        panel->showDocument(true);
        for (int column = 0; column < 4; ++column) {
            EXPECT_TRUE(panel->m_delayInput[column]->IsShown()) << column;
            EXPECT_EQ(panel->m_delayInput[column]->IsEnabled(), c.enabled[column]) << column;
            EXPECT_EQ(panel->m_delayOutput[column]->IsEnabled(), c.enabled[column]) << column;
        }
        EXPECT_FALSE(panel->m_bypassInfo->IsShown());
    }
}

TEST_F(DocumentFace, ModelChangesTheSlotsShownOnlyWhileDisconnected)
{
    draft.model = 2;
    draft.numberOfDspSetups = 300;
    draft.dspsetup[200].filename = "C:\\s\\high.qds";
    draft.activedspsetup = 200;
    panel->showDocument(false);
    EXPECT_EQ(panel->m_modelChoice->GetSelection(), 2);

    panel->m_modelChoice->SetSelection(0);
    click(ID_DOC_MODEL, wxEVT_CHOICE);
    EXPECT_EQ(draft.model, 0);
    EXPECT_EQ(draft.numberOfDspSetups, 5);
    EXPECT_EQ(panel->m_list->GetItemCount(), 5);
    EXPECT_TRUE(draft.modified);
    // The active setup beyond the new count stays active, unseen.
    EXPECT_EQ(draft.activedspsetup, 200);
    EXPECT_FALSE(panel->m_bypassInfo->IsShown());
    EXPECT_TRUE(panel->m_bypassButton->IsEnabled());
    for (long row = 0; row < panel->m_list->GetItemCount(); ++row) {
        wxListItem item;
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE);
        panel->m_list->GetItem(item);
        EXPECT_EQ(item.GetImage(), 0) << row;
    }
    panel->m_modelChoice->SetSelection(2);
    click(ID_DOC_MODEL, wxEVT_CHOICE);
    EXPECT_EQ(panel->m_list->GetItemText(200), "201 high.qds");

    panel->m_connected = true; // as while an amplifier is connected
    panel->m_modelChoice->SetSelection(1);
    click(ID_DOC_MODEL, wxEVT_CHOICE);
    EXPECT_EQ(draft.model, 2);
    panel->m_connected = false;
}

TEST_F(DocumentFace, LeavingBoxesAsTheFaceShowsThemKeepsTheLoadedDraft)
{
    // Values as a file gives them, finer than the face shows them.
    draft.temperature = 19.5;
    draft.channel[0].delayXLR = 0.3607;
    draft.channel[2].delayDAY = 116.955;
    draft.dspsetup[0].filename = "a.qds";
    draft.activedspsetup = 0;
    panel->showDocument(false);
    ASSERT_EQ(panel->m_temperature->GetValue(), "20");
    for (wxTextCtrl* box : {panel->m_temperature, panel->m_delayInput[0], panel->m_delayOutput[2],
                            panel->m_delayInput[3]}) {
        SCOPED_TRACE(box->GetId());
        leave(box);
        typeAndEnter(box, box->GetValue());
    }
    EXPECT_EQ(draft.temperature, 19.5);
    EXPECT_EQ(draft.channel[0].delayXLR, 0.3607);
    EXPECT_EQ(draft.channel[2].delayDAY, 116.955);
    EXPECT_FALSE(draft.modified);
    EXPECT_TRUE(messages.empty());

    // A typed value is still taken.
    typeAndEnter(panel->m_temperature, "21");
    EXPECT_EQ(draft.temperature, 21.0);
    EXPECT_TRUE(draft.modified);
}

TEST_F(DocumentFace, PairMessagesNameTheRoomOnlyForTheEditedPair)
{
    draft.dspsetup[0].filename = "a.qds";
    draft.activedspsetup = 0;
    const double max = CChannel::tick2meter(CChannel::maxTicks, wxGetApp().speedOfSound());
    struct Case
    {
        int channels;
        double loaded[4][2]; // input and output delay of each channel, as a file gave them
        int box;             // the input box edited
        const char* typed;
        wxString message;    // "" when the value is taken
    };
    const Case cases[] = {
        // Channels 3 and 4 beyond their limit block an edit of channel 1,
        // with no room named: no value of this box would help.
        {4, {{0, 0}, {0, 0}, {60, 0}, {0, 60}}, 0, "2",
         wxString::Format("The delay sum of Channel 3 and 4 Input+Output exceeds the maximum of %.2f meters by %.2f "
                          "meters.", max, 120 - max)},
        // An amplifier of two channels has no pair 3 and 4 to check.
        {2, {{0, 0}, {0, 0}, {60, 0}, {0, 60}}, 0, "2", ""},
        // The edited pair already beyond its limit: the room is none, not less.
        {4, {{0, 100}, {0, 20}, {0, 0}, {0, 0}}, 1, "1",
         wxString::Format("The delay sum of Channel 1 and 2 Input+Output exceeds the maximum of %.2f meters by %.2f "
                          "meters. The maximum value you may use is 0.00 meters", max, 121 - max)},
        {4, {{0, 0}, {0, 0}, {0, 100}, {0, 10}}, 3, "7.5",
         wxString::Format("The delay sum of Channel 3 and 4 Input+Output exceeds the maximum of %.2f meters by %.2f "
                          "meters. The maximum value you may use is %.2f meters", max, 117.5 - max, 7.5 - (117.5 - max))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        draft.numberOfChannels = c.channels;
        for (int ch = 0; ch < 4; ++ch) {
            draft.channel[ch].delayXLR = c.loaded[ch][0];
            draft.channel[ch].delayDAY = c.loaded[ch][1];
        }
        panel->showDocument(true);
        messages.clear();
        if (!c.message.empty())
            answers = {wxOK};
        typeAndEnter(panel->m_delayInput[c.box], c.typed);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(draft.channel[c.box].delayXLR, std::atof(c.typed));
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(draft.channel[c.box].delayXLR, c.loaded[c.box][0]);
        }
    }
}

TEST_F(DocumentFace, NumbersTooLargeForADoubleAreNoNumbers)
{
    draft.dspsetup[0].filename = "a.qds";
    draft.activedspsetup = 0;
    panel->showDocument(false);
    struct Case
    {
        wxTextCtrl* box;
        const char* typed;
        const char* message;
    };
    const char* notADelay = "The data input does not form a positive floating-point number";
    const char* notATemperature = "The temperature input does not form a floating-point number between -50.0 and 100.0";
    const Case cases[] = {
        {panel->m_delayInput[0], "1e999", notADelay},  {panel->m_delayOutput[1], "1e400", notADelay},
        {panel->m_delayInput[2], "-1e999", notADelay}, {panel->m_delayInput[2], "nan", notADelay},
        {panel->m_delayOutput[3], "inf", notADelay},   {panel->m_temperature, "1e999", notATemperature},
        {panel->m_temperature, "-1e400", notATemperature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        answers = {wxOK};
        typeAndEnter(c.box, c.typed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
    }
    EXPECT_FALSE(draft.modified);
    EXPECT_EQ(draft.temperature, 19.0);

    // A length too small for a double is a zero, as ever.
    draft.channel[1].delayXLR = 1.0;
    panel->showDocument(false);
    typeAndEnter(panel->m_delayInput[1], "1e-999");
    EXPECT_EQ(draft.channel[1].delayXLR, 0.0);
}

// A number may be of any size, typed or from a file: the messages quote it at
// a readable length ("1e+308", not its 309 digits), ordinary values with two
// decimals as the boxes show them.
TEST_F(DocumentFace, MessagesQuoteNumbersAtAReadableLength)
{
    draft.dspsetup[0].filename = "a.qds";
    draft.activedspsetup = 0;
    const wxString max = wxString::Format("%.2f", CChannel::tick2meter(CChannel::maxTicks, wxGetApp().speedOfSound()));
    const wxString tooBig = "The delay %s in meters is too big for the AMP, highest value possible is " + max;
    const wxString notADelay = "The data input does not form a positive floating-point number";
    const wxString notATemperature =
        "The temperature input does not form a floating-point number between -50.0 and 100.0";
    // 1e299 written out in 400 digits, and a whole number too large for a double.
    const wxString written400 = "1" + wxString('0', 299) + "." + wxString('0', 100);
    const wxString whole400 = wxString('9', 400);
    struct Case
    {
        const char* name;
        wxTextCtrl* box;
        wxString typed;
        double loaded;    // channel 2's input delay, as a file gave it
        wxString message; // "" when the value is taken
    };
    const Case cases[] = {
        {"1e308", panel->m_delayInput[0], "1e308", 0, wxString::Format(tooBig, "1e+308")},
        {"400 digits", panel->m_delayOutput[3], written400, 0, wxString::Format(tooBig, "1e+299")},
        {"400 digits, no double", panel->m_delayInput[2], whole400, 0, notADelay},
        {"1e-300 is a length of zero", panel->m_delayInput[0], "1e-300", 0, ""},
        {"ordinary, too big", panel->m_delayOutput[0], "200", 0, wxString::Format(tooBig, "200.00")},
        {"ordinary", panel->m_delayOutput[0], "2.5", 0, ""},
        {"a loaded 1e308 in the edited pair", panel->m_delayInput[0], "2", 1e308,
         "The delay sum of Channel 1 and 2 Input+Output exceeds the maximum of " + max + " meters by 1e+308 meters. "
         "The maximum value you may use is 0.00 meters"},
        {"a loaded 1e308 in the other pair", panel->m_delayInput[2], "1e-300", 1e308,
         "The delay sum of Channel 1 and 2 Input+Output exceeds the maximum of " + max + " meters by 1e+308 meters."},
        {"temperature 1e308", panel->m_temperature, "1e308", 0, notATemperature},
        {"temperature of 400 digits", panel->m_temperature, written400, 0, notATemperature},
        {"temperature 1e-300", panel->m_temperature, "1e-300", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draft.numberOfChannels = 4;
        draft.temperature = 19.0;
        for (CChannel& channel : draft.channel)
            channel.reset();
        draft.channel[1].delayXLR = c.loaded;
        panel->showDocument(true);
        draft.modified = false;
        messages.clear();
        if (!c.message.empty())
            answers = {wxOK};
        typeAndEnter(c.box, c.typed);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty()) << messages.front().text;
            EXPECT_TRUE(draft.modified);
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text.ToStdString(), c.message.ToStdString());
        EXPECT_LT(messages[0].text.length(), 200u);
        EXPECT_FALSE(draft.modified);
    }
}

TEST_F(DocumentFace, SetupListSizeSetsTheColumnAndGoesOnToTheList)
{
    draft.model = 1;
    draft.numberOfDspSetups = 10;
    panel->showDocument(false);
    // A size event that its handlers pass on reaches the application last;
    // the list view itself takes it only then.
    std::vector<wxObject*> passedOn;
    auto seen = [&passedOn](wxSizeEvent& event) {
        passedOn.push_back(event.GetEventObject());
        event.Skip();
    };
    wxTheApp->Bind(wxEVT_SIZE, seen);
    wxListCtrl* list = panel->m_list;
    const wxSize size = list->GetSize();
    list->SetSize(wxSize(size.x - 40, size.y / 2));
    wxTheApp->Unbind(wxEVT_SIZE, seen);
    EXPECT_EQ(list->GetColumnWidth(0), list->GetClientSize().x - 5);
    EXPECT_NE(std::find(passedOn.begin(), passedOn.end(), list), passedOn.end());
    // Narrower than the margin: the column is left at no width.
    list->SetSize(wxSize(3, size.y));
    EXPECT_EQ(list->GetColumnWidth(0), 0);
}

} // namespace

namespace {

// A refresh of a list that already holds rows leaves it as a list filled
// afresh: each row's text, picture, slot and colour as the slot is now, only
// the remembered row selected and focused, the rows shown from the top.
TEST_F(DocumentFace, RefreshOverOldRowsLeavesThemAsANewList)
{
    draft.numberOfDspSetups = 300;
    draft.model = 2;
    giveFiles({{1, "C:\\s\\Intro.qds"}, {4, "C:\\s\\Band.qds"}, {250, "C:\\s\\Late.qds"}});
    draft.activedspsetup = 1;
    panel->showDocument(false);
    select(panel->m_list, {4, 7, 9});
    panel->m_list->EnsureVisible(280);

    // The green row moves from slot 2 to slot 251, and slot 5 loses its file.
    draft.activedspsetup = 250;
    draft.dspsetup[4].filename.clear();
    panel->showDocument(false);

    wxListCtrl* list = panel->m_list;
    ASSERT_EQ(list->GetItemCount(), 300);
    for (long row = 0; row < 300; ++row) {
        SCOPED_TRACE(row);
        wxListItem item;
        item.SetId(row);
        item.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_DATA | wxLIST_MASK_STATE);
        item.SetStateMask(wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        list->GetItem(item);
        EXPECT_EQ(item.GetData(), static_cast<wxUIntPtr>(row));
        EXPECT_EQ(item.GetImage(), row == 250 ? 1 : 0);
        EXPECT_EQ(list->GetItemTextColour(row).IsOk(), row == 250);
        EXPECT_EQ(item.GetState(), row == 4 ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0);
    }
    EXPECT_EQ(list->GetItemText(1), " 2 Intro.qds");
    EXPECT_EQ(list->GetItemText(4), " 5 [No Setup file choosen yet]");
    EXPECT_EQ(list->GetItemTextColour(250), wxColour(0, 192, 0));
    EXPECT_EQ(list->GetTopItem(), 0);
    // One row selected, with a file no longer: only the file button is usable.
    EXPECT_TRUE(panel->m_setupLoadButton->IsEnabled());
    EXPECT_FALSE(panel->m_setupResetButton->IsEnabled());

    // A filter that leaves fewer rows drops the others; the row of the old
    // selection is beyond them, so nothing is selected.
    panel->m_filter->SetValue("late");
    EXPECT_EQ(rows(list), (std::vector<wxString>{"251 Late.qds"}));
    EXPECT_EQ(list->GetItemData(0), 250u);
    EXPECT_EQ(list->GetSelectedItemCount(), 0);
    EXPECT_EQ(list->GetItemTextColour(0), wxColour(0, 192, 0));
    panel->m_filter->SetValue("intro");
    EXPECT_FALSE(list->GetItemTextColour(0).IsOk());
}

} // namespace
