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

// StartSoundThread with a thread body of the caller's (sweepout looks for the
// library beside the sound file).  The body receives a LocalAlloc copy of the
// path, frees it, and leaves a library it loaded in SoundLibrary.
HANDLE StartSoundThreadWithBody(const char *path, LPTHREAD_START_ROUTINE body);

// The sound library the sound thread loaded; WaitForSoundEnd frees it.
extern HMODULE SoundLibrary;

// The libraries tried, in order, ended by NULL.
extern const char *const SoundLibraryNames[4];

// Plays a file through SoundLibrary's "SonafixSoundA" (which returns when the
// sound has ended); nothing when there is no library or no such export.
void PlaySoundThroughLibrary(const char *path);

// WaitForSoundEnd with another limit than 120 seconds (tests).
void WaitForSoundEndWithin(DWORD milliseconds);
