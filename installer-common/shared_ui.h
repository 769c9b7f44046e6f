// Window and sound helpers that setup and sweepout both contain.
#pragma once

#include <windows.h>

// Moves a window, size unchanged and without activation, to the middle of the
// screen.
void CenterWindow(HWND window);

// Plays a sound file on a thread of its own through the first sound library
// found ("lumicor4.dll", "lumicor4std.dll", "sonafix.dll", export
// "SonafixSoundA"); no library means no sound.  One sound thread per run.
// Returns the thread handle, or none.
HANDLE StartSoundThread(const char *path);

// Waits for the sound thread, at most 120 seconds, then frees the sound library
// unless the thread is still playing.
void WaitForSoundEnd(void);

// WaitForSoundEnd with another limit than 120 seconds (tests).
void WaitForSoundEndWithin(DWORD milliseconds);
