#include "serialports.h"

#include <vector>

wxArrayString readSerialPortNames(HKEY root, const wchar_t* path)
{
    wxArrayString names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return names;
    DWORD count = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return names;
    }
    std::vector<wchar_t> name(longestName + 1);
    // Whole characters, so an odd byte count never reads past the buffer.
    std::vector<wchar_t> data(longestData / sizeof(wchar_t) + 1);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataBytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        DWORD type = 0;
        if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &dataBytes) != ERROR_SUCCESS)
            break;
        if (type != REG_SZ)
            continue;
        // The data need not end in a zero: the text ends at the first zero
        // within the bytes read, or with them.
        const size_t chars = dataBytes / sizeof(wchar_t);
        size_t length = 0;
        while (length < chars && data[length] != L'\0')
            ++length;
        names.Add(wxString(data.data(), length));
    }
    RegCloseKey(key);
    return names;
}

wxArrayString serialPortNames()
{
    return readSerialPortNames(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
}
