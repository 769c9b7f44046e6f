// The C runtime's locale set for the length of a scope, and restored after:
// for checks that must hold under any Windows code page, such as reading a
// byte of a fixed character set.
#pragma once

#include <clocale>
#include <string>

class RuntimeLocale
{
public:
    // `name` as setlocale takes it: ".1251" for a code page, "C", or "".
    explicit RuntimeLocale(const char* name)
        : former_(std::setlocale(LC_ALL, nullptr))
        , set_(std::setlocale(LC_ALL, name) != nullptr)
    {
    }
    ~RuntimeLocale() { std::setlocale(LC_ALL, former_.c_str()); }
    RuntimeLocale(const RuntimeLocale&) = delete;
    RuntimeLocale& operator=(const RuntimeLocale&) = delete;

    // False when the runtime does not know the locale (the former one holds).
    bool set() const { return set_; }

private:
    const std::string former_;
    const bool set_;
};
