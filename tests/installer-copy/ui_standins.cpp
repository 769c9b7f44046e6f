// Stand-ins for setup's windows: texts from setup's own German table, a bar
// and status lines that only record, and scripted Yes/No answers.  The copy
// engine's message boxes and dialogs are answered through its own seams
// (copy_test_support.h).
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>

#include "copy_test_support.h"
#include "self_register.h"
#include "ui.h"

// The table is built once, on the first call, as a function-local static and handed out by
// reference, so every later lookup searches the same map.
static const std::map<UINT, std::string>& Texts()
{
    static const std::map<UINT, std::string> texts = {
        {317, "Kopiere %s"},
        {319, "Setup kopiert Dateien..."},
        {329, "disks"},
        {432, "Installation der Anwendung ist noch nicht beendet.\nM\xf6" "chten Sie Setup wirklich beenden ?"},
        {440, "M\xf6" "chten Sie, da\xdf der Programmteil %s installiert wird?"},
        {448, "Neue Datei %s vom %d.%d.%d %d:%d, Vorhandende Datei vom %d.%d.%d %d:%2d. Soll sie \xfc" "berschrieben werden"},
        {453, "von: %s"},
        {454, "nach: %s"},
        {460, "Problem beim installieren einer Datei"},
        {461, "Die neu zu installierende Datei %s vom %d.%d.%d %d:%d ist \xe4lter als die bereits vorhandene Datei "
              "vom %d.%d.%d %d:%2d. Soll sie \xfc" "berschrieben werden"},
        {600, "Neue Datei %s vom %d.%02d.%02d %d:%02d\nBestehende Datei %s vom %d.%02d.%02d %d:%02d\n\n"},
        {601, "[601]"},
        {602, "[602]"},
        {603, "[603]"},
        {604, "[604]"},
        {605, "[605]"},
        {606, "[606]"},
        {607, "[607]"},
        {20000, "DOS Fehler #%d"},
        {20002, "Datei nicht gefunden: Kann Datei nicht kopieren"},
        {20003, "Pfad nicht gefunden: Kann Datei nicht kopieren"},
        {20005, "Zugriff verweigert: Kann Datei nicht kopieren"},
        {20008, "Zu wenig Speicher"},
        {20029, "Fehler beim Schreiben: Kann Datei nicht kopieren"},
        {20030, "Fehler beim Lesen: Kann Datei nicht kopieren"},
        {20032, "Netzwerkfehler: Kann Datei nicht kopieren"},
    };
    return texts;
}

// A null buffer sends the text into one static 256-byte buffer, which the next such call
// overwrites. A caller's buffer must hold 256 bytes, because lstrcpynA copies at most 255
// characters plus the terminator. An id that is not in the table gives an empty string.
char* LoadText(UINT id, char* buffer)
{
    static char shared[256];
    char* out = buffer ? buffer : shared;
    auto it = Texts().find(id);
    lstrcpynA(out, it == Texts().end() ? "" : it->second.c_str(), 256);
    return out;
}

// Every id asked is recorded, even when no answer is queued. Answers are handed out in the order
// the test queued them, and 0 is returned once the queue is empty. For example, with queued
// answers {1} and two questions, the calls return 1 and then 0.
int AskYesNo(HWND, UINT id)
{
    Ui.yesNoAsked.push_back(id);
    if (Ui.yesNoAnswers.empty())
        return 0;
    int answer = Ui.yesNoAnswers.front();
    Ui.yesNoAnswers.pop_front();
    return answer;
}

// The result is whatever the test stored in Ui.pumpAnswer, so a test decides what each pump
// reports to its caller.
int PumpMessages(void)
{
    return Ui.pumpAnswer;
}

// The stand-ins pump and show every time: the tests see each report.
int PumpMessagesWhenDue(void)
{
    return PumpMessages();
}

// Only the latest range is kept, and the call always reports success.
int ProgressSetRange(int range)
{
    Ui.range = range;
    return 1;
}

// The latest position is kept for ProgressGetPos, and every position is appended, so a test can
// check the whole sequence of positions.
int ProgressSetPos(int position)
{
    Ui.position = position;
    Ui.positions.push_back(position);
    return 1;
}

int ProgressGetPos(void)
{
    return Ui.position;
}

// The text is formatted into 1024 bytes, and vsnprintf cuts anything longer. Each entry reads
// "id:text". For example, control 5 with "von: %s" and "a.txt" records "5:von: a.txt".
static void RecordStatus(int controlId, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    Ui.status.push_back(std::to_string(controlId) + ":" + text);
}

int SetProgressStatus(int controlId, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordStatus(controlId, format, args);
    va_end(args);
    return 0;
}

// This records exactly like SetProgressStatus, so the recorded entries do not show which of the
// two was called.
int UpdateProgressStatus(int controlId, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RecordStatus(controlId, format, args);
    va_end(args);
    return 0;
}

void ShowWaitingProgressStatus(void)
{
}

void ShowScreen(const char* screenLine)
{
    Ui.screens.push_back(screenLine);
}

// Returns FALSE for every message, so no message is handled here.
INT_PTR CALLBACK CopyErrorDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

INT_PTR CALLBACK InsertDiskDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Records the path instead of loading the module, so copy tests can check which files were
// registered and in what order.
void SelfRegisterDll(const char* path)
{
    Ui.registered.push_back(path);
}
