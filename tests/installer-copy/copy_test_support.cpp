/*
 * Test helpers for the copy engine. File-static pointers route setup's message-box and copy-dialog
 * hooks to the live BoxScript or DialogScript, which record each call and answer from a queue.
 * Other helpers write files and set their dates, build fixture paths, load a script as the current
 * one, and start a helper process that holds a file open.
 */
#include "copy_test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <vector>

#include "copy_engine.h"
#include "inf_script.h"
#include "setup_box.h"
#include "setup_state.h"
#include "ui.h"

UiRecord Ui;

// Set by each constructor and cleared by each destructor, so the most recently constructed
// recorder receives every hook call.
static BoxScript* CurrentBoxes = nullptr;
static DialogScript* CurrentDialogs = nullptr;

BoxScript::BoxScript()
{
    CurrentBoxes = this;
    SetSetupBoxHook(hook);
}

BoxScript::~BoxScript()
{
    SetSetupBoxHook(nullptr);
    CurrentBoxes = nullptr;
}

int BoxScript::hook(HWND, const char* text, const char* caption, UINT type)
{
    BoxScript* self = CurrentBoxes;
    self->shown_.push_back({text ? text : "", caption ? caption : "", type});
    // A box with no queued answer is still recorded, fails the test and is answered IDNO.
    if (self->answers_.empty()) {
        ADD_FAILURE() << "unexpected message box: " << (text ? text : "");
        return IDNO;
    }
    int answer = self->answers_.front();
    self->answers_.pop_front();
    return answer;
}

DialogScript::DialogScript()
{
    CurrentDialogs = this;
    SetCopyDialogHook(hook);
}

DialogScript::~DialogScript()
{
    SetCopyDialogHook(nullptr);
    CurrentDialogs = nullptr;
}

INT_PTR DialogScript::hook(int templateId, LPARAM param)
{
    DialogScript* self = CurrentDialogs;
    std::string shown;
    // Dialog 19 passes a C string; dialog 16 passes an InsertDiskRequest, recorded as disk id,
    // colon, path. For example, disk 'B' with path "D:\x" gives "B:D:\x".
    if (templateId == 19)
        shown = (const char*)param;
    else if (templateId == 16)
        shown = std::string(1, ((InsertDiskRequest*)param)->diskId) + ":" + ((InsertDiskRequest*)param)->path;
    self->shown_.push_back({templateId, shown});
    // The front answer must be for this same template. If it is not, the answer stays queued and
    // the dialog gets 0 for 19 and 1 otherwise.
    if (self->answers_.empty() || self->answers_.front().templateId != templateId) {
        ADD_FAILURE() << "unexpected dialog " << templateId << ": " << shown;
        return templateId == 19 ? 0 : 1;
    }
    Answer a = self->answers_.front();
    self->answers_.pop_front();
    // Result 2 on the insert-disk dialog writes the edited path back into the request, at most 260
    // characters plus the terminator.
    if (templateId == 16 && a.result == 2)
        lstrcpynA(((InsertDiskRequest*)param)->path, a.path.c_str(), 261);
    return a.result;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void SetWriteTime(const std::string& path, int year, int month, int day, int hour, int minute)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)year;
    st.wMonth = (WORD)month;
    st.wDay = (WORD)day;
    st.wHour = (WORD)hour;
    st.wMinute = (WORD)minute;
    FILETIME ft;
    // Seconds and milliseconds stay zero. Only the last-write time is changed.
    SystemTimeToFileTime(&st, &ft);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SetFileTime(h, NULL, NULL, &ft);
    CloseHandle(h);
}

std::string Fixture(const std::string& name)
{
    std::string path = std::string(QV_COPY_FIXTURES) + "/" + name;
    // Turns the configured folder's forward slashes into backslashes, so "a/b" becomes "a\b".
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string FixtureSource(const std::string& name)
{
    std::string path = std::string(QV_COPY_FIXTURE_SOURCES) + "/" + name;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void CopyFixture(const std::string& name, const std::string& to)
{
    ASSERT_TRUE(CopyFileA(Fixture(name).c_str(), to.c_str(), FALSE)) << name << " -> " << to;
    // Attributes carried over from the fixture are reset so the copy can be rewritten or deleted.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
}

void UseScript(const std::string& folder, const std::string& text)
{
    std::string path = folder + "\\appsetup.inf";
    WriteBytes(path, text);
    InfScript script = LoadInfFile(path.c_str());
    ASSERT_NE(script, nullptr);
    SelectInfBuffer(script);
}

std::string BufferedLog()
{
    return LogBuffer ? std::string(LogBuffer) : std::string();
}

HeldFile::HeldFile(const std::string& path)
{
    char eventName[64];
    // The name carries this process's id and is passed to holdfile.exe. The event is manual-reset
    // and starts unsignalled.
    snprintf(eventName, sizeof eventName, "qv-holdfile-%lu", GetCurrentProcessId());
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, eventName);
    std::string command = "\"" + Fixture("holdfile.exe") + "\" \"" + path + "\" " + eventName;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    // CreateProcessA may write into its command line, so it gets a writable, terminated copy.
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &process_)) {
        HANDLE both[2] = {ready, process_.hProcess};
        // ok_ is true only if the event fires before the helper exits. A helper that exits early
        // or a 30-second timeout leaves it false.
        ok_ = WaitForMultipleObjects(2, both, FALSE, 30000) == WAIT_OBJECT_0;
    }
    CloseHandle(ready);
}

HeldFile::~HeldFile()
{
    // hProcess stays zero if the process never started, because process_ is zero-initialised.
    if (process_.hProcess) {
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 30000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
}
