// Fixtures of the copy-engine and removal-log tests: temporary folders, files
// with given contents and dates, scripts, recorders for the message boxes and
// dialogs, and a helper process that holds a file open.
#pragma once

#include <windows.h>

#include "win_temp_dir.h"

#include <deque>
#include <string>
#include <vector>

// The stand-ins of setup's windows (ui_standins.cpp) record here.
struct UiRecord
{
    std::vector<std::string> status;       // "4003:von: ..." per status line set
    std::vector<int> positions;            // every bar position set
    int position = 0;                      // the bar's position
    int range = 0;
    std::vector<UINT> yesNoAsked;          // AskYesNo string ids
    std::deque<int> yesNoAnswers;          // scripted answers, 1 Yes / 0 No
    std::vector<std::string> screens;      // ShowScreen lines
    std::vector<std::string> registered;   // SelfRegisterDll paths
    int pumpAnswer = 1;                    // PumpMessages result
    void clear() { *this = UiRecord(); }
};
extern UiRecord Ui;

// A message box or dialog as the user would have seen it.
struct Shown
{
    std::string text;
    std::string caption;
    UINT type = 0;
};

// Answers SetupBox from a queue and records what was shown; a box that has no
// scripted answer fails the test.
class BoxScript
{
public:
    BoxScript();
    ~BoxScript();
    void answer(int button) { answers_.push_back(button); }
    const std::vector<Shown>& shown() const { return shown_; }
    void clear() { shown_.clear(); answers_.clear(); }

private:
    static int hook(HWND, const char*, const char*, UINT);
    std::vector<Shown> shown_;
    std::deque<int> answers_;
};

// Answers the copy-error (19) and insert-disk (16) dialogs.
class DialogScript
{
public:
    DialogScript();
    ~DialogScript();
    void answer(int templateId, int result, const std::string& editedPath = "")
    {
        answers_.push_back({templateId, result, editedPath});
    }
    const std::vector<std::pair<int, std::string>>& shown() const { return shown_; }

private:
    struct Answer { int templateId; int result; std::string path; };
    static INT_PTR hook(int templateId, LPARAM param);
    std::vector<std::pair<int, std::string>> shown_;
    std::deque<Answer> answers_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
// Sets a file's last-write time (UTC).
void SetWriteTime(const std::string& path, int year, int month, int day, int hour, int minute);
// A fixture built with the tests (QV_COPY_FIXTURES): version1.dll ... version3.dll,
// lzdata.tx_, holdfile.exe.
std::string Fixture(const std::string& name);
std::string FixtureSource(const std::string& name);
void CopyFixture(const std::string& name, const std::string& to);

// Loads a script text as the current script; setup's folders are set too.
void UseScript(const std::string& folder, const std::string& text);
// The removal-log entries collected in memory.
std::string BufferedLog();

// Holds a file open without sharing in another process until destroyed; the
// process is stopped by its own handle.
class HeldFile
{
public:
    explicit HeldFile(const std::string& path);
    ~HeldFile();
    bool ok() const { return ok_; }

private:
    PROCESS_INFORMATION process_{};
    bool ok_ = false;
};
