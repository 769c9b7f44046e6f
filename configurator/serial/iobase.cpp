#include "iobase.h"

#include "timer.h"

#include <cstring>

wxIOBase::~wxIOBase() = default;

const char* wxIOBase::ClassName()
{
    return "wxIOBase";
}

int wxIOBase::Ioctl(int, void*)
{
    return -1;
}

namespace {

// The timer thread sets the flag; the reading loop must see the store.
bool flagRaised(const int* flag)
{
    return flag && *static_cast<const volatile int*>(flag) > 0;
}

} // namespace

int wxIOBase::ReadUntilEOS(char** result, char* eos, long timeoutMs)
{
    const size_t eosLength = eos ? std::strlen(eos) : 0;
    size_t capacity = 512;
    size_t stored = 0;
    char* buffer = new char[capacity];
    buffer[0] = 0;

    int expired = 0;
    timer clock(timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 0, &expired, nullptr);
    clock.start();
    // Every byte is kept until the whole of `eos` stands at the end of the
    // buffer; only then is it cut off. So a sequence that matched `eos` only
    // in part stays in the result, and a match may begin inside it.
    bool matched = eosLength == 0;
    while (!matched && !flagRaised(&expired)) {
        char byte;
        const int n = Read(&byte, 1);
        if (n < 0)
            break;
        if (n == 0) {
            sleepms(10);
            continue;
        }
        if (stored + 1 >= capacity) {
            char* grown = new char[capacity + 512];
            std::memcpy(grown, buffer, stored);
            delete[] buffer;
            buffer = grown;
            capacity += 512;
        }
        buffer[stored++] = byte;
        if (stored >= eosLength && std::memcmp(buffer + stored - eosLength, eos, eosLength) == 0) {
            stored -= eosLength;
            matched = true;
        }
    }
    clock.stop();
    buffer[stored] = 0;
    *result = buffer;
    return static_cast<int>(stored);
}

int wxIOBase::Readv(char* buffer, unsigned size, int* timeoutFlag, bool nice)
{
    return transferAll(buffer, size, timeoutFlag, nice, true);
}

int wxIOBase::Writev(char* buffer, unsigned size, int* timeoutFlag, bool nice)
{
    return transferAll(buffer, size, timeoutFlag, nice, false);
}

int wxIOBase::transferAll(char* buffer, unsigned size, int* timeoutFlag, bool nice, bool reading)
{
    unsigned done = 0;
    while (done < size) {
        if (flagRaised(timeoutFlag))
            return static_cast<int>(done);
        const int n = reading ? Read(buffer + done, size - done) : Write(buffer + done, size - done);
        if (n < 0)
            return static_cast<int>(done);
        if (n == 0 && nice)
            sleepms(1);
        done += static_cast<unsigned>(n);
    }
    return static_cast<int>(size);
}
