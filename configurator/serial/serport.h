// The serial port: the abstract serial port `wxSerialPort_x` and its Win32
// implementation `wxSerialPort` (overlapped I/O on one manual-reset event,
// reads that return at once, writes that wait for completion while an
// attached `wxSerYielder` keeps the user interface alive).
#pragma once

#include "iobase.h"

#include <cstdint>

// <windows.h> defines Yield() away as an empty macro (a 16-bit Windows
// left-over); the yielder's operation of that name must survive it.
#ifdef Yield
#undef Yield
#endif

// A baud rate in bits per second.
typedef int32_t wxBaud;

enum wxParity : int32_t {
    wxPARITY_NONE = 0,
    wxPARITY_ODD = 1,
    wxPARITY_EVEN = 2,
    wxPARITY_MARK = 3,
    wxPARITY_SPACE = 4,
};

struct wxSerialPortSettings
{
    wxBaud baud;
    int32_t parity;         // a wxParity code
    uint8_t dataBits;
    uint8_t stopBits;       // 1 or 2
    bool hardwareHandshake; // RTS/CTS
    bool softwareHandshake; // XON/XOFF
};

// Modem lines: DTR and RTS are driven by the line-state operations; CTS,
// DCD, RING and DSR are reported by GetLineState.
typedef int wxSerialLineState;
enum : int {
    wxSERIAL_LINESTATE_DTR = 0x002,
    wxSERIAL_LINESTATE_RTS = 0x004,
    wxSERIAL_LINESTATE_CTS = 0x020,
    wxSERIAL_LINESTATE_DCD = 0x040,
    wxSERIAL_LINESTATE_RING = 0x080,
    wxSERIAL_LINESTATE_DSR = 0x100,
};

// Requests of wxSerialPort::Ioctl.
enum : int {
    wxSERIAL_IOCTL_SENDBREAK = 0,
    wxSERIAL_IOCTL_ERRORS = 256, // all four error counters (four 32-bit integers)
    wxSERIAL_IOCTL_BREAKS = 257, // 257 to 260: one flag and its counter
    wxSERIAL_IOCTL_FRAMING = 258,
    wxSERIAL_IOCTL_OVERRUNS = 259,
    wxSERIAL_IOCTL_PARITY = 260,
    wxSERIAL_IOCTL_INQUEUE = 261, // bytes waiting in the driver's input queue
    wxSERIAL_IOCTL_DRAIN = 262,   // waits until every byte written has left the port
};

// Lets a pending serial write keep the user interface alive.
class wxSerYielder
{
public:
    virtual bool getCancelled() const = 0; // true once the user asked to cancel
    virtual void Yield() = 0;              // processes the pending GUI events

protected:
    ~wxSerYielder() = default;
};

class wxSerialPort_x : public wxIOBase
{
public:
    wxSerialPort_x();

    const char* ClassName() override;
    int Ioctl(int request, void* argument) override;

    virtual int ChangeLineState(wxSerialLineState flags) = 0;
    virtual int ClrLineState(wxSerialLineState flags) = 0;
    virtual int GetLineState(wxSerialLineState* flags) = 0;
    virtual int GetSettingsAsString(char* buffer, unsigned size) = 0;
    virtual int SendBreak(int units) = 0;
    virtual int SetBaudRate(wxBaud baud) = 0;
    virtual int SetLineState(wxSerialLineState flags) = 0;

    const wxSerialPortSettings& settings() const { return m_settings; }
    const char* deviceName() const { return m_devname; }

protected:
    wxSerialPortSettings m_settings;
    char m_devname[32]; // the latest device opened, cut to 31 characters
};

class wxSerialPort : public wxSerialPort_x
{
public:
    wxSerialPort();
    ~wxSerialPort() override;

    int CloseDevice() override;
    // 0 open; -1 the device cannot be opened; -2 the driver refused the
    // settings; -3 no event; -5 time-outs refused; -6 queue sizes refused.
    // After -2 to -6 the handle stays open for the caller to close. A port
    // that is open is closed first.
    int OpenDevice(const char* device, void* settings) override;
    int Ioctl(int request, void* argument) override;
    bool IsOpen() override;
    int Read(char* buffer, unsigned size) override;
    // The count written. A write still pending after twice the time its
    // bytes take on the line plus 5 s is cancelled and its partial count
    // given; -1 when the driver refuses the write at once.
    int Write(const char* buffer, unsigned size) override;

    int ChangeLineState(wxSerialLineState flags) override;
    int ClrLineState(wxSerialLineState flags) override;
    int GetLineState(wxSerialLineState* flags) override;
    int GetSettingsAsString(char* buffer, unsigned size) override;
    int SendBreak(int units) override;
    int SetBaudRate(wxBaud baud) override;
    int SetLineState(wxSerialLineState flags) override;

    // The longest a write of `size` bytes may stay pending, in milliseconds.
    unsigned long writeTimeLimit(unsigned size) const;
    // The time `size` bytes take on the line at the current settings, in
    // milliseconds, rounded up.
    unsigned long lineTime(unsigned size) const;
    // Waits until every byte written has left the port: the driver's output
    // queue is empty and the line has had the time to carry the bytes at its
    // rate.  An attached yielder keeps the interface alive meanwhile, as in
    // Write.  0, or -1 when the port is closed or its queue did not empty
    // within the time limit of a write of its size.
    int drainOutput();

    // Not owned; set only while an upload sends a setup.
    wxSerYielder* yielder;

private:
    // Cancels the pending read or write and waits for its end: the count it
    // had reached. *failed tells whether it ended with an error of the driver
    // (the device has gone) rather than by completing or by the cancel.
    int cancelPending(bool* failed);
    // Reads and clears the driver's error flags; false when it cannot.
    bool readErrorFlags(unsigned long* errors);
    // Waits `ms` milliseconds; with a yielder attached that has not been
    // cancelled, input for the user interface is handed to it meanwhile.
    void waitYielding(unsigned long ms);

    void* fd; // the device handle, INVALID_HANDLE_VALUE while closed
    bool m_linesAccepted; // the driver took the line settings: writes may go out
    // The one OVERLAPPED record of every read and write, kept opaque here so
    // that this header does not need <windows.h>.
    alignas(8) unsigned char m_ov[32];
    uint32_t m_counters[4]; // breaks, framing errors, overruns, parity errors
    // When the last byte written can have left the line at the earliest
    // (milliseconds of the performance counter): writes that complete into a
    // driver's buffer are still on their way.
    unsigned long long m_lineFreeAt;
};
