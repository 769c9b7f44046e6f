#include "serport.h"

#include "timer.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

// <windows.h> brings back its empty Yield() macro.
#ifdef Yield
#undef Yield
#endif

static_assert(sizeof(OVERLAPPED) <= 32 && alignof(OVERLAPPED) <= 8,
              "serport.h keeps the OVERLAPPED record in 32 bytes aligned to 8");
static_assert(sizeof(DCB) == 28, "the device control block is a record of 28 bytes");

namespace {

const DWORD kWakeMask = 0x4BF; // QS_ALLEVENTS: input, posted messages, timers, paint, hot keys

OVERLAPPED* overlapped(unsigned char* storage)
{
    return reinterpret_cast<OVERLAPPED*>(storage);
}

// A monotonic time in milliseconds from the performance counter (Wine's tick
// count moves in steps of several milliseconds and lags behind).
unsigned long long nowMs()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return static_cast<unsigned long long>(count.QuadPart / frequency * 1000
                                           + count.QuadPart % frequency * 1000 / frequency);
}

} // namespace

// ---- wxSerialPort_x --------------------------------------------------------

wxSerialPort_x::wxSerialPort_x()
    : m_settings{19200, wxPARITY_NONE, 8, 1, false, false}, m_devname{}
{
}

const char* wxSerialPort_x::ClassName()
{
    return "wxSerialPort";
}

int wxSerialPort_x::Ioctl(int, void*)
{
    return -1;
}

// ---- wxSerialPort ----------------------------------------------------------

wxSerialPort::wxSerialPort()
    : yielder(nullptr), fd(INVALID_HANDLE_VALUE), m_linesAccepted(false), m_ov{}, m_counters{}, m_lineFreeAt(0)
{
}

wxSerialPort::~wxSerialPort()
{
    CloseDevice();
}

bool wxSerialPort::IsOpen()
{
    return fd != INVALID_HANDLE_VALUE;
}

int wxSerialPort::CloseDevice()
{
    if (!IsOpen())
        return 0;
    OVERLAPPED* ov = overlapped(m_ov);
    if (ov->hEvent)
        CloseHandle(ov->hEvent);
    std::memset(m_ov, 0, sizeof m_ov);
    CloseHandle(fd);
    fd = INVALID_HANDLE_VALUE;
    m_linesAccepted = false;
    m_lineFreeAt = 0; // what was still on its way went with the handle
    return 0;
}

int wxSerialPort::OpenDevice(const char* device, void* settings)
{
    // A second open would otherwise leak the first handle and its event.
    CloseDevice();
    if (settings)
        m_settings = *static_cast<const wxSerialPortSettings*>(settings);

    HANDLE handle = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    fd = handle;
    std::snprintf(m_devname, sizeof m_devname, "%s", device);

    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = static_cast<DWORD>(m_settings.baud);
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = m_settings.hardwareHandshake ? 1 : 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = m_settings.softwareHandshake ? 1 : 0;
    dcb.fInX = m_settings.softwareHandshake ? 1 : 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = m_settings.hardwareHandshake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;
    dcb.XonLim = 24;
    dcb.XoffLim = 24;
    dcb.ByteSize = m_settings.dataBits;
    // Mark and space are opened without parity.
    dcb.Parity = m_settings.parity == wxPARITY_ODD ? ODDPARITY
               : m_settings.parity == wxPARITY_EVEN ? EVENPARITY : NOPARITY;
    dcb.StopBits = m_settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    if (!SetCommState(fd, &dcb))
        return -2;
    m_linesAccepted = true;

    OVERLAPPED* ov = overlapped(m_ov);
    std::memset(ov, 0, sizeof *ov);
    ov->hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ov->hEvent)
        return -3;

    // With these a read returns at once with what has arrived; writes have
    // no driver time-out (Write bounds them itself).
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    if (!SetCommTimeouts(fd, &timeouts))
        return -5;
    if (!SetupComm(fd, 32, 32))
        return -6;

    std::memset(m_counters, 0, sizeof m_counters);
    return 0;
}

int wxSerialPort::Read(char* buffer, unsigned size)
{
    if (!IsOpen())
        return -1;
    OVERLAPPED* ov = overlapped(m_ov);
    ov->Offset = ov->OffsetHigh = 0;
    DWORD count = 0;
    if (ReadFile(fd, buffer, size, &count, ov))
        return static_cast<int>(count);
    if (GetLastError() != ERROR_IO_PENDING)
        return -1;
    // With the time-outs of OpenDevice a read completes at once on Windows;
    // Wine's serial driver still leaves it pending when nothing has arrived.
    // A pending read is cancelled and awaited here (it gives what had come
    // by then), so the caller's buffer is never written after Read returns.
    // A device that has gone ends the pending read with an error of its own.
    bool failed = false;
    const int got = cancelPending(&failed);
    return failed ? -1 : got;
}

int wxSerialPort::cancelPending(bool* failed)
{
    OVERLAPPED* ov = overlapped(m_ov);
    CancelIoEx(fd, ov);
    DWORD count = 0;
    *failed = !GetOverlappedResult(fd, ov, &count, TRUE) && GetLastError() != ERROR_OPERATION_ABORTED;
    ResetEvent(ov->hEvent);
    return static_cast<int>(count);
}

unsigned long wxSerialPort::lineTime(unsigned size) const
{
    const unsigned long long bitsPerByte = 1ull + m_settings.dataBits + (m_settings.parity != wxPARITY_NONE ? 1 : 0)
                                         + (m_settings.stopBits == 2 ? 2 : 1);
    const unsigned long long baud = m_settings.baud > 0 ? static_cast<unsigned long long>(m_settings.baud) : 1;
    const unsigned long long lineMs = (static_cast<unsigned long long>(size) * bitsPerByte * 1000 + baud - 1) / baud;
    return lineMs > 0x7FFFFFF0ull ? 0x7FFFFFF0ul : static_cast<unsigned long>(lineMs);
}

unsigned long wxSerialPort::writeTimeLimit(unsigned size) const
{
    const unsigned long long limit = 2ull * lineTime(size) + 5000;
    return limit > 0xFFFFFFF0ull ? 0xFFFFFFF0ul : static_cast<unsigned long>(limit);
}

int wxSerialPort::Write(const char* buffer, unsigned size)
{
    // The device path comes from outside (a .qcf file): whatever it names
    // gets no byte unless its driver took the line settings like a serial port.
    if (!IsOpen() || !m_linesAccepted)
        return -1;
    OVERLAPPED* ov = overlapped(m_ov);
    ov->Offset = ov->OffsetHigh = 0;
    // The bytes start on the line no earlier than now, nor before those of
    // the writes before.
    const unsigned long long started = nowMs();
    auto onTheLine = [this, started](DWORD written) {
        m_lineFreeAt = (m_lineFreeAt > started ? m_lineFreeAt : started) + lineTime(written);
        return static_cast<int>(written);
    };
    DWORD count = 0;
    if (WriteFile(fd, buffer, size, &count, ov))
        return onTheLine(count);
    if (GetLastError() != ERROR_IO_PENDING)
        return -1;

    // A write that never completes (the peer holds XOFF, a stalled adapter)
    // must not freeze the program: it gets twice its time on the line plus 5 s.
    const ULONGLONG deadline = GetTickCount64() + writeTimeLimit(size);
    auto remaining = [deadline]() -> DWORD {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    };

    // While a yielder is attached and has not been cancelled, input for the
    // user interface is handed to it; a cancel only ends the yielding. The
    // time limit ends it too: a queue that never runs dry (a timer, a repaint
    // after every yield) would otherwise keep a stalled write going for ever.
    if (yielder) {
        while (!yielder->getCancelled() && remaining() > 0) {
            const DWORD r = MsgWaitForMultipleObjects(1, &ov->hEvent, FALSE, remaining(), kWakeMask);
            if (r != WAIT_OBJECT_0 + 1)
                break;
            yielder->Yield();
        }
    }

    if (WaitForSingleObject(ov->hEvent, remaining()) == WAIT_TIMEOUT) {
        bool failed = false;
        return onTheLine(static_cast<DWORD>(cancelPending(&failed)));
    }
    count = 0;
    if (GetOverlappedResult(fd, ov, &count, TRUE))
        ResetEvent(ov->hEvent);
    return onTheLine(count);
}

void wxSerialPort::waitYielding(unsigned long ms)
{
    if (yielder == nullptr || yielder->getCancelled()) {
        sleepms(ms);
        return;
    }
    const unsigned long long end = nowMs() + ms;
    for (unsigned long long now = nowMs(); now < end && !yielder->getCancelled(); now = nowMs()) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), kWakeMask) != WAIT_OBJECT_0)
            break;
        yielder->Yield();
    }
    // A wait can end a little before its time: the rest is slept.
    const unsigned long long now = nowMs();
    if (now < end)
        sleepms(static_cast<unsigned>(end - now));
}

int wxSerialPort::drainOutput()
{
    if (!IsOpen())
        return -1;
    // The driver's own queue first, polled with a time limit: FlushFileBuffers
    // would wait for it without one while the peer holds XOFF.
    DWORD errors = 0;
    COMSTAT stat;
    if (ClearCommError(fd, &errors, &stat) && stat.cbOutQue > 0) {
        const unsigned long long deadline = nowMs() + writeTimeLimit(stat.cbOutQue);
        while (stat.cbOutQue > 0) {
            if (nowMs() >= deadline)
                return -1;
            waitYielding(10);
            if (!ClearCommError(fd, &errors, &stat))
                break;
        }
    }
    // A driver may report an empty queue while the bytes are still ahead of
    // the line (under Wine a pseudo-terminal always reports none, and
    // FlushFileBuffers returns at once): they have left no earlier than the
    // line could carry them at its rate.
    // Sleeps can end early by a fraction of a millisecond: looked at again.
    for (unsigned long long now = nowMs(); now < m_lineFreeAt; now = nowMs())
        waitYielding(static_cast<unsigned long>(m_lineFreeAt - now));
    return 0;
}

int wxSerialPort::SetBaudRate(wxBaud baud)
{
    static const wxBaud kAccepted[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600,
                                       115200, 230400, 460800, 921600};
    bool accepted = false;
    for (wxBaud b : kAccepted)
        accepted = accepted || b == baud;
    if (!accepted || !IsOpen())
        return -1;
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(fd, &dcb))
        return -1;
    dcb.BaudRate = static_cast<DWORD>(baud);
    if (!SetCommState(fd, &dcb))
        return -1;
    m_settings.baud = baud;
    return 0;
}

int wxSerialPort::SendBreak(int units)
{
    if (units < 1)
        units = 1;
    if (!SetCommBreak(fd))
        return -1;
    sleepms(250u * static_cast<unsigned>(units));
    return ClearCommBreak(fd) ? 0 : -1;
}

namespace {

// Drives DTR and RTS as `flags` asks, with the escape functions given for
// each; 0 when the last call made succeeded, -1 otherwise (also when none
// was made).
int driveLines(HANDLE fd, wxSerialLineState flags, DWORD dtrFunction, DWORD rtsFunction)
{
    BOOL ok = FALSE;
    if (flags & wxSERIAL_LINESTATE_DTR)
        ok = EscapeCommFunction(fd, dtrFunction);
    if (flags & wxSERIAL_LINESTATE_RTS)
        ok = EscapeCommFunction(fd, rtsFunction);
    return ok ? 0 : -1;
}

} // namespace

int wxSerialPort::SetLineState(wxSerialLineState flags)
{
    return driveLines(fd, flags, SETDTR, SETRTS);
}

int wxSerialPort::ClrLineState(wxSerialLineState flags)
{
    return driveLines(fd, flags, CLRDTR, CLRRTS);
}

int wxSerialPort::ChangeLineState(wxSerialLineState flags)
{
    EscapeCommFunction(fd, (flags & wxSERIAL_LINESTATE_DTR) ? SETDTR : CLRDTR);
    const BOOL ok = EscapeCommFunction(fd, (flags & wxSERIAL_LINESTATE_RTS) ? SETRTS : CLRRTS);
    return ok ? 0 : -1;
}

int wxSerialPort::GetLineState(wxSerialLineState* flags)
{
    DWORD status = 0;
    if (!GetCommModemStatus(fd, &status)) {
        *flags = 0;
        return -1;
    }
    wxSerialLineState state = 0;
    if (status & MS_CTS_ON)
        state |= wxSERIAL_LINESTATE_CTS;
    if (status & MS_DSR_ON)
        state |= wxSERIAL_LINESTATE_DSR;
    if (status & MS_RING_ON)
        state |= wxSERIAL_LINESTATE_RING;
    if (status & MS_RLSD_ON)
        state |= wxSERIAL_LINESTATE_DCD;
    *flags = state;
    return 0;
}

int wxSerialPort::GetSettingsAsString(char* buffer, unsigned size)
{
    static const char kParity[] = "NOEMS";
    const int p = m_settings.parity;
    const char letter = p >= 0 && p <= 4 ? kParity[p] : '?';
    return std::snprintf(buffer, size, "%i%c%i %i %s", m_settings.dataBits, letter,
                         m_settings.stopBits, static_cast<int>(m_settings.baud), m_devname);
}

bool wxSerialPort::readErrorFlags(unsigned long* errors)
{
    DWORD e = 0;
    if (!ClearCommError(fd, &e, nullptr))
        return false;
    *errors = e;
    return true;
}

int wxSerialPort::Ioctl(int request, void* argument)
{
    // Request 257 + i reads flag i and counter i (break, framing, overrun, parity).
    static const DWORD kFlags[4] = {CE_BREAK, CE_FRAME, CE_OVERRUN, CE_RXPARITY};
    switch (request) {
    case wxSERIAL_IOCTL_SENDBREAK:
        return SendBreak(0);
    case wxSERIAL_IOCTL_ERRORS: {
        unsigned long errors;
        if (!readErrorFlags(&errors))
            return Ioctl(wxSERIAL_IOCTL_BREAKS, argument);
        for (int i = 0; i < 4; ++i)
            if (errors & kFlags[i])
                ++m_counters[i];
        std::memcpy(argument, m_counters, sizeof m_counters);
        return 0;
    }
    case wxSERIAL_IOCTL_BREAKS:
    case wxSERIAL_IOCTL_FRAMING:
    case wxSERIAL_IOCTL_OVERRUNS:
    case wxSERIAL_IOCTL_PARITY: {
        unsigned long errors;
        if (!readErrorFlags(&errors))
            return request == wxSERIAL_IOCTL_FRAMING ? Ioctl(wxSERIAL_IOCTL_OVERRUNS, argument) : -1;
        const int i = request - wxSERIAL_IOCTL_BREAKS;
        const int32_t flag = (errors & kFlags[i]) ? 1 : 0;
        m_counters[i] += static_cast<uint32_t>(flag);
        std::memcpy(argument, &flag, sizeof flag);
        return 0;
    }
    case wxSERIAL_IOCTL_DRAIN:
        return drainOutput();
    case wxSERIAL_IOCTL_INQUEUE: {
        DWORD e = 0;
        COMSTAT stat;
        if (!ClearCommError(fd, &e, &stat))
            return -1;
        const int32_t waiting = static_cast<int32_t>(stat.cbInQue);
        std::memcpy(argument, &waiting, sizeof waiting);
        return 0;
    }
    default:
        return -1;
    }
}
