#include "read_ahead.h"

#include <string.h>

#include "copy_engine.h"

enum
{
    RingSize = 4,
    CloseListSize = 16,
};

// A slot goes Free -> Offered (by the main thread) -> Opening (the worker has
// it) -> Ready (opened or not, read or not) -> Lent (taken; its block in use
// by the main thread) -> Free.  An Offered slot may be dropped back to Free;
// an Opening one only after the worker has finished it.
enum SlotState
{
    SlotFree,
    SlotOffered,
    SlotOpening,
    SlotReady,
    SlotLent,
};

struct Slot
{
    SlotState state;
    unsigned long order;            // when it was offered; the worker takes the oldest first
    char path[MAX_PATH + 1];
    HANDLE file;                    // NULL when the source could not be opened
    WIN32_FILE_ATTRIBUTE_DATA data;
    char* block;                    // CopyBlockSize bytes, allocated once with the ring
    DWORD got;
    BOOL read;                      // the first block was read (or its read failed)
    BOOL readOk;
    DWORD readError;
};

static CRITICAL_SECTION Lock;
static CONDITION_VARIABLE WorkToDo;  // a slot was offered
static CONDITION_VARIABLE WorkDone;  // the worker finished a slot
static Slot Ring[RingSize];
static unsigned long NextOrder = 1;
static int Started = 0;              // the lock exists; 1 with the worker and blocks, -1 when they failed
static int Enabled = 1;
static int WorkerBusy = 0;
static ReadAheadCounts Counts;
// Sources the main thread is done with, for the worker to close when it has
// no source to open: a close is a request to the Wine server as an open is.
static HANDLE CloseList[CloseListSize];
static int CloseCount = 0;
static FirstReadHook ReadHook = NULL;

static INIT_ONCE LockOnce = INIT_ONCE_STATIC_INIT;

static BOOL CALLBACK InitLock(PINIT_ONCE, PVOID, PVOID*)
{
    InitializeCriticalSection(&Lock);
    InitializeConditionVariable(&WorkToDo);
    InitializeConditionVariable(&WorkDone);
    return TRUE;
}

static void EnsureLock()
{
    InitOnceExecuteOnce(&LockOnce, InitLock, NULL, NULL);
}

int OpenSourceFile(const char* path, HANDLE* out, WIN32_FILE_ATTRIBUTE_DATA* d)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILE_BASIC_INFO basic;
    LARGE_INTEGER size;
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) || !GetFileSizeEx(file, &size) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        return 0;
    }
    d->dwFileAttributes = basic.FileAttributes;
    d->ftCreationTime.dwLowDateTime = basic.CreationTime.LowPart;
    d->ftCreationTime.dwHighDateTime = (DWORD)basic.CreationTime.HighPart;
    d->ftLastAccessTime.dwLowDateTime = basic.LastAccessTime.LowPart;
    d->ftLastAccessTime.dwHighDateTime = (DWORD)basic.LastAccessTime.HighPart;
    d->ftLastWriteTime.dwLowDateTime = basic.LastWriteTime.LowPart;
    d->ftLastWriteTime.dwHighDateTime = (DWORD)basic.LastWriteTime.HighPart;
    d->nFileSizeLow = size.LowPart;
    d->nFileSizeHigh = (DWORD)size.HighPart;
    *out = file;
    return 1;
}

FirstReadHook SetFirstReadHook(FirstReadHook hook)
{
    FirstReadHook previous = ReadHook;
    ReadHook = hook;
    return previous;
}

BOOL ReadFirstBlock(const char* path, HANDLE file, void* block, DWORD size, DWORD* got)
{
    if (ReadHook)
        return ReadHook(path, file, block, size, got);
    return ReadFile(file, block, size, got, NULL);
}

// Opens and reads one slot's source, outside the lock: the main thread does
// not touch a slot while the worker has it.  A source copied block by block
// (above the block-copy size) is opened again by that copy, so its block is
// not read here.
static void OpenSlot(Slot* s)
{
    s->file = NULL;
    s->got = 0;
    s->read = s->readOk = FALSE;
    s->readError = 0;
    HANDLE file;
    if (!OpenSourceFile(s->path, &file, &s->data))
        return;
    s->file = file;
    LONGLONG size = ((LONGLONG)s->data.nFileSizeHigh << 32) | s->data.nFileSizeLow;
    if (size > BlockCopyThreshold)
        return;
    s->read = TRUE;
    s->readOk = ReadFirstBlock(s->path, file, s->block, CopyBlockSize, &s->got);
    if (!s->readOk) {
        s->readError = GetLastError();
        s->got = 0;
    }
}

static DWORD WINAPI Worker(void*)
{
    EnterCriticalSection(&Lock);
    for (;;) {
        Slot* next = NULL;
        for (Slot& s : Ring)
            if (s.state == SlotOffered && (!next || s.order < next->order))
                next = &s;
        if (!next && CloseCount) {
            HANDLE file = CloseList[--CloseCount];
            WorkerBusy = 1;
            LeaveCriticalSection(&Lock);
            CloseHandle(file);
            EnterCriticalSection(&Lock);
            continue;
        }
        if (!next) {
            WorkerBusy = 0;
            WakeAllConditionVariable(&WorkDone);
            SleepConditionVariableCS(&WorkToDo, &Lock, INFINITE);
            continue;
        }
        WorkerBusy = 1;
        next->state = SlotOpening;
        LeaveCriticalSection(&Lock);
        OpenSlot(next);
        EnterCriticalSection(&Lock);
        next->state = SlotReady;
        if (next->file)
            ++Counts.opened;
        WakeAllConditionVariable(&WorkDone);
    }
    return 0;
}

// The worker and the slots' blocks, at the first offer.  With no memory or no
// thread, nothing is read ahead.
static int Start()
{
    if (Started)
        return Started > 0;
    char* blocks = (char*)VirtualAlloc(NULL, (SIZE_T)RingSize * CopyBlockSize, MEM_COMMIT | MEM_RESERVE,
                                       PAGE_READWRITE);
    if (!blocks) {
        Started = -1;
        return 0;
    }
    for (int i = 0; i < RingSize; ++i)
        Ring[i].block = blocks + (SIZE_T)i * CopyBlockSize;
    HANDLE thread = CreateThread(NULL, 64 * 1024, Worker, NULL, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    if (!thread) {
        VirtualFree(blocks, 0, MEM_RELEASE);
        Started = -1;
        return 0;
    }
    CloseHandle(thread);
    Started = 1;
    return 1;
}

// Closes a Ready slot's source and frees the slot (lock held).
static void FreeSlot(Slot* s)
{
    if (s->state == SlotReady && s->file)
        CloseHandle(s->file);
    s->file = NULL;
    s->state = SlotFree;
}

int ReadAheadOffer(const char* path)
{
    EnsureLock();
    EnterCriticalSection(&Lock);
    int taken = 0;
    if (Enabled && strlen(path) < sizeof Ring[0].path && Start()) {
        for (Slot& s : Ring) {
            if (s.state != SlotFree)
                continue;
            memcpy(s.path, path, strlen(path) + 1);
            s.order = NextOrder++;
            s.state = SlotOffered;
            ++Counts.offered;
            WakeConditionVariable(&WorkToDo);
            taken = 1;
            break;
        }
    }
    LeaveCriticalSection(&Lock);
    return taken;
}

int ReadAheadTake(const char* path, AheadSource* out)
{
    out->slot = 0;
    EnsureLock();
    EnterCriticalSection(&Lock);
    Slot* found = NULL;
    for (Slot& s : Ring)
        if ((s.state == SlotOffered || s.state == SlotOpening || s.state == SlotReady) && !strcmp(s.path, path) &&
            (!found || s.order < found->order))
            found = &s;
    int taken = 0;
    if (found) {
        // The sources offered before it went by without being taken (their
        // lines failed early, or the installation never opened them): they
        // are closed, so that the worker turns to this one next and the ring
        // does not fill up with them.  It is then waited for: at most one
        // open and one read, which the main thread would do itself otherwise.
        for (;;) {
            for (Slot& s : Ring)
                if ((s.state == SlotReady || s.state == SlotOffered) && s.order < found->order)
                    FreeSlot(&s);
            if (found->state == SlotReady)
                break;
            SleepConditionVariableCS(&WorkDone, &Lock, INFINITE);
        }
        if (found->file) {
            out->file = found->file;
            out->data = found->data;
            out->block = found->read ? found->block : NULL;
            out->got = found->got;
            out->readOk = found->readOk;
            out->readError = found->readError;
            out->slot = (int)(found - Ring) + 1;
            found->file = NULL;
            found->state = SlotLent;
            ++Counts.taken;
            taken = 1;
        } else {
            found->state = SlotFree;
        }
    }
    LeaveCriticalSection(&Lock);
    return taken;
}

void ReadAheadGiveBack(AheadSource* source)
{
    if (source->slot <= 0)
        return;
    EnterCriticalSection(&Lock);
    Ring[source->slot - 1].state = SlotFree;
    LeaveCriticalSection(&Lock);
    source->slot = 0;
    source->block = NULL;
}

void ReadAheadClose(HANDLE file)
{
    if (!file)
        return;
    EnsureLock();
    EnterCriticalSection(&Lock);
    int later = Started > 0 && Enabled && CloseCount < CloseListSize;
    if (later) {
        CloseList[CloseCount++] = file;
        WakeConditionVariable(&WorkToDo);
    }
    LeaveCriticalSection(&Lock);
    if (!later)
        CloseHandle(file);
}

void ReadAheadDropAll()
{
    EnsureLock();
    EnterCriticalSection(&Lock);
    for (Slot& s : Ring)
        if (s.state == SlotOffered)
            s.state = SlotFree;
    for (;;) {
        int busy = CloseCount > 0 || WorkerBusy;
        for (const Slot& s : Ring)
            busy |= s.state == SlotOpening;
        if (!busy)
            break;
        SleepConditionVariableCS(&WorkDone, &Lock, INFINITE);
    }
    for (Slot& s : Ring)
        if (s.state == SlotReady)
            FreeSlot(&s);  // a lent slot comes back through ReadAheadGiveBack
    LeaveCriticalSection(&Lock);
}

int SetReadAhead(int on)
{
    EnsureLock();
    EnterCriticalSection(&Lock);
    int was = Enabled;
    Enabled = on;
    LeaveCriticalSection(&Lock);
    if (!on)
        ReadAheadDropAll();
    return was;
}

void ReadAheadSettle()
{
    EnsureLock();
    EnterCriticalSection(&Lock);
    for (;;) {
        int pending = WorkerBusy || CloseCount > 0;
        for (const Slot& s : Ring)
            pending |= s.state == SlotOffered || s.state == SlotOpening;
        if (!pending)
            break;
        SleepConditionVariableCS(&WorkDone, &Lock, INFINITE);
    }
    LeaveCriticalSection(&Lock);
}

ReadAheadCounts GetReadAheadCounts()
{
    EnsureLock();
    EnterCriticalSection(&Lock);
    ReadAheadCounts counts = Counts;
    LeaveCriticalSection(&Lock);
    return counts;
}
