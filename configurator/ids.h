// The fixed control and command identifiers of the configurator.  The panel
// layouts, the dialogs, the menus, the tool bar and the event tables of the
// panel and the main window all refer to controls and commands by these
// numbers, so they must not change.
#pragma once

#include <wx/defs.h>

enum
{
    // Yes and No buttons of the power and warning dialogs.
    ID_DIALOG_YES = 2,
    ID_DIALOG_NO = 8,
    // The picture of the About dialog and the splash; a click closes it.
    ID_ABOUT_PICTURE = 4576,

    ID_PICTURE = 10000,
    ID_SPLITTER = 10001,
    ID_TEXT = 10002,                 // every plain label
    ID_PROGRESS_LINE2 = 10003,
    ID_PROGRESS_GAUGE = 10004,
    ID_PROGRESS_CANCEL = 10005,
    ID_LIVE_FIRMWARE = 10006,
    ID_LIVE_PORT = 10007,
    ID_LIVE_CONNECT = 10008,
    ID_LIVE_POWER = 10009,
    ID_LIVE_TEMPERATURE = 10010,
    ID_LIVE_ZERO_DELAYS = 10011,
    ID_LIVE_DELAY_INPUT1 = 10012,    // to 10015 for channels 1 to 4
    ID_LIVE_DELAY_OUTPUT1 = 10016,   // to 10019
    ID_LIVE_MUTE_ALL = 10020,
    ID_LIVE_MUTE1 = 10021,           // to 10024
    ID_LIVE_FILTER = 10025,
    ID_LIVE_ENABLE_SETUP = 10026,
    ID_LIVE_RESET_ALL = 10027,
    ID_LIVE_BYPASS = 10028,
    ID_LIVE_SETUPS = 10029,
    ID_LIVE_AMPNAME = 10030,
    ID_DOC_TEMPERATURE = 10031,
    ID_DOC_MODEL = 10032,
    ID_DOC_ZERO_DELAYS = 10033,
    ID_DOC_DELAY_INPUT1 = 10034,     // to 10037
    ID_DOC_DELAY_OUTPUT1 = 10038,    // to 10041
    ID_DOC_MUTE_ALL = 10042,
    ID_DOC_MUTE1 = 10043,            // to 10046
    ID_DOC_FILTER = 10047,
    ID_DOC_CHOOSE_SETUP = 10048,
    ID_DOC_ENABLE_SETUP = 10049,
    ID_DOC_RESET_SETUP = 10050,
    ID_DOC_BYPASS = 10051,
    ID_DOC_SETUPS = 10052,
    ID_WARNING_TEXT = 10053,
    // 10054 is not used.

    // Commands of the main window's menus and tool bar.
    ID_NEW = 10055,
    ID_OPEN = 10056,
    ID_SAVE = 10057,
    ID_SAVE_AS = 10058,
    ID_PRINT_DRAFT = 10059,
    ID_PRINT_AMP = 10060,
    ID_UPLOAD = 10061,
    ID_UPDATE = 10062
};

// Quit and About use the toolkit's own exit and about identifiers (wxID_EXIT,
// 5006, and wxID_ABOUT, 5014 in this toolkit version, 5013 in older ones).
static_assert(wxID_EXIT == 5006, "Quit is the toolkit's exit identifier 5006");

// Our numbers must stay clear of the toolkit's reserved range, or a standard
// command (wxID_OK, wxID_EXIT, ...) would reach one of our handlers.
static_assert(int(ID_ABOUT_PICTURE) < int(wxID_LOWEST) && int(ID_PICTURE) > int(wxID_HIGHEST),
              "fixed identifiers collide with the toolkit's own");
static_assert(int(ID_DIALOG_NO) < int(wxID_LOWEST), "dialog button identifiers collide with the toolkit's own");
