// Sources read ahead: while the main thread writes one target, a second
// thread opens the next sources of the copy entry, takes what their folder
// entries hold from the open file, and reads their first block, so that the
// main thread finds each source open and its first block read.  A fixed ring
// of a few slots bounds what is held: at most RingSize sources open and
// RingSize blocks of CopyBlockSize.  The second thread only opens, reads and
// closes sources; it never touches a target or the removal log.
//
// A source that cannot be opened ahead is simply not found by the take: the
// main thread opens it itself and meets the failure as it always did.  A
// failed read is kept and given with the source, to be reported where the
// first read would have failed.
#pragma once

#include <windows.h>

// The block the copies read and write at a time.
const DWORD CopyBlockSize = 1 << 20;

// A source as the main thread takes it from the read-ahead.
struct AheadSource
{
    HANDLE file;                    // open for reading, positioned after the block
    WIN32_FILE_ATTRIBUTE_DATA data; // what the folder entry holds, read from the open file
    const char* block;              // the first block as read; NULL when it was not read
    DWORD got;                      // bytes in the block
    BOOL readOk;                    // the read succeeded
    DWORD readError;                // else its Windows error
    int slot;                       // 1 + the slot whose block is lent; 0 for none
};

// Opens a source for reading (sequential, shared for reading and writing)
// and reads its attributes, times and size from the open file.  1 with the
// file open; 0 with nothing open when it cannot be opened or is a folder.
int OpenSourceFile(const char* path, HANDLE* file, WIN32_FILE_ATTRIBUTE_DATA* data);

// The first read of a source, ahead or by the copy itself.  Tests can make it
// fail for chosen sources (a medium that turns unreadable).
BOOL ReadFirstBlock(const char* path, HANDLE file, void* block, DWORD size, DWORD* got);
typedef BOOL (*FirstReadHook)(const char* path, HANDLE file, void* block, DWORD size, DWORD* got);
FirstReadHook SetFirstReadHook(FirstReadHook hook);

// Offers the full path of a source that is to be installed soon.  1 when a
// slot took it; 0 when the ring is full (offer it again later) or reading
// ahead is off.
int ReadAheadOffer(const char* path);

// The source of this path, when it was offered (waiting for the worker to
// finish it): 1 with it in *out (the handle belongs to the caller from now
// on; the block stays lent until ReadAheadGiveBack); 0 when it was not
// offered or could not be opened (the caller opens it itself).  Sources
// offered before it and not taken are closed: their lines went by.
int ReadAheadTake(const char* path, AheadSource* out);

// Gives a taken source's block back to the ring (not its handle).
void ReadAheadGiveBack(AheadSource* source);

// Closes a source the caller is done with: on the worker, when it is free,
// or at once.
void ReadAheadClose(HANDLE file);

// Closes and forgets everything offered and not taken, and waits until the
// worker has finished what it is doing and closed what it was given: nothing
// of a source stays open.
void ReadAheadDropAll();

// Switches reading ahead on (1, the default) or off; returns the former
// setting.  Off drops everything offered.
int SetReadAhead(int on);

// Waits until the worker has nothing left to do (for tests).
void ReadAheadSettle();

// Counts since the start: sources offered, opened ahead, taken.
struct ReadAheadCounts
{
    long offered, opened, taken;
};
ReadAheadCounts GetReadAheadCounts();
