// The abstract input/output device under the serial port: open, close, a
// read that never waits, a write, and the generic helpers built on them.
#pragma once

class wxIOBase
{
public:
    wxIOBase() = default;
    wxIOBase(const wxIOBase&) = delete;
    wxIOBase& operator=(const wxIOBase&) = delete;

    // The virtual operations, in this order (callers reach Read and Write
    // through the virtual table).
    virtual int CloseDevice() = 0;
    // device: an 8-bit device path; settings: the device's own settings
    // record, or null to keep the current ones. 0 when open, else negative.
    virtual int OpenDevice(const char* device, void* settings) = 0;
    virtual ~wxIOBase();
    virtual const char* ClassName();
    // Device-specific requests; here every request gives -1.
    virtual int Ioctl(int request, void* argument);
    virtual bool IsOpen() = 0;
    // The bytes that have arrived (at most size), 0 when none, -1 on error.
    virtual int Read(char* buffer, unsigned size) = 0;
    // Reads until the zero-terminated `eos` has arrived, timeoutMs has passed
    // or a read fails. *result gets a zero-terminated buffer (free it with
    // delete[]) holding every byte read except the final `eos`; gives their count.
    virtual int ReadUntilEOS(char** result, char* eos, long timeoutMs);
    // The number of bytes written, or -1.
    virtual int Write(const char* buffer, unsigned size) = 0;

    // Read (or Write) until size bytes have passed. Before each call the
    // count so far is given when *timeoutFlag has become positive, and after
    // a negative result; a result of 0 sleeps 1 ms when `nice` is set.
    int Readv(char* buffer, unsigned size, int* timeoutFlag, bool nice);
    int Writev(char* buffer, unsigned size, int* timeoutFlag, bool nice);

private:
    int transferAll(char* buffer, unsigned size, int* timeoutFlag, bool nice, bool reading);
};
