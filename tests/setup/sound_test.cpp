// The sound thread with the stand-in sound library ("sonafix.dll" beside this
// test program): the call it makes, the wait that gives up, and where the
// library may come from.
#include <gtest/gtest.h>

#include <string>

#include "setup_fixture.h"
#include "shared_ui.h"
#include "win_temp_dir.h"

namespace {

std::string OwnFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, sizeof path);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\'));
}

TEST(SoundThread, PlaysThroughSonafixAndFreesTheLibraryWhenDone) {
    WinTempDir dir;
    std::string sound = dir.write("klang.ogg", "10");
    ASSERT_TRUE(StartSoundThread(sound.c_str()));
    WaitForSoundEndWithin(120000);
    EXPECT_EQ(WinTempDir::read(sound + ".log"), "play 0x20000\nend\n");
    EXPECT_FALSE(GetModuleHandleA("sonafix.dll"));
}

// A sound still playing when the wait gives up keeps its library loaded; a
// library of the same name in the working folder is never taken.
TEST(SoundThread, WaitGivesUpAndKeepsTheLibraryInUse) {
    WinTempDir dir;
    std::string event = "qv-sound-test-" + std::to_string(GetCurrentProcessId());
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, event.c_str());
    std::string sound = dir.write("klang.ogg", "event:" + event);
    ASSERT_TRUE(CopyFileA((OwnFolder() + "\\sonafix.dll").c_str(), dir.file("lumicor4.dll").c_str(), FALSE));
    SetCurrentDirectoryA(dir.path().c_str());

    ASSERT_TRUE(StartSoundThread(sound.c_str()));
    // The sound is playing (and held) before the short wait starts, so the
    // wait gives up however busy the machine is.
    ASSERT_TRUE(WaitForFileText(sound + ".log", "play"));
    WaitForSoundEndWithin(200);
    EXPECT_TRUE(GetModuleHandleA("sonafix.dll"));
    EXPECT_FALSE(GetModuleHandleA("lumicor4.dll"));
    EXPECT_EQ(WinTempDir::read(sound + ".log"), "play 0x20000\n");

    SetEvent(release);
    SetCurrentDirectoryA(OwnFolder().c_str());
    CloseHandle(release);
}

}  // namespace
