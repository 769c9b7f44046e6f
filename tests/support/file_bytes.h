// A file's bytes, read and written whole, for tests that compare files byte
// for byte.
#pragma once

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/string.h>

#include <string>

// The whole file; empty when it cannot be opened.
inline std::string readBytes(const wxString& path)
{
    wxFFile f(path, "rb");
    std::string bytes;
    if (!f.IsOpened())
        return bytes;
    bytes.resize(static_cast<size_t>(f.Length()));
    if (!bytes.empty())
        f.Read(&bytes[0], bytes.size());
    return bytes;
}

inline void writeBytes(const wxString& path, const std::string& bytes)
{
    wxFFile f(path, "wb");
    ASSERT_TRUE(f.IsOpened());
    f.Write(bytes.data(), bytes.size());
}
