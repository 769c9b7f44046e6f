/*
 * Runs lnkinfo on a shortcut from a Windows test under Wine and returns its output or selected
 * lines of it. LinkInfo converts paths through Wine's kernel32 export, starts a shell that writes
 * and then renames the output, and polls for the renamed file; LinkFields parses that text.
 */
#include "link_info.h"

#include <windows.h>

#include <vector>

// Wine starts a Linux program given by its path; its process handle ends when
// it has started, so the output goes through a file that appears, renamed,
// only when it is complete.
std::string LinkInfo(const std::string& link, const WinTempDir& scratch) {
    typedef char*(CDECL * UnixName)(const WCHAR*);
    UnixName toUnix = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    // Without this export, Windows paths cannot be handed to the Linux program.
    if (!toUnix) return "<no unix names>";
    auto unix = [&](const std::string& path) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        char* name = toUnix(wide);
        std::string result = name ? name : "";
        // The Unix name comes on the process heap and is freed here.
        HeapFree(GetProcessHeap(), 0, name);
        return result;
    };
    const std::string done = scratch.file("lnkinfo.txt");
    // Removes output left by an earlier call so that it is not read as this one's.
    DeleteFileA(done.c_str());
    std::string out = unix(scratch.path()) + "/lnkinfo";
    std::string command = "/bin/sh -c \"/usr/bin/lnkinfo '" + unix(link) + "' > '" + out + ".part' 2>&1; mv '" +
                          out + ".part' '" + out + ".txt'\"";
    std::vector<char> cmd(command.begin(), command.end());
    cmd.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA("Z:\\bin\\sh", cmd.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return "<not started>";
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DWORD start = GetTickCount();
    while (!WinTempDir::exists(done) && GetTickCount() - start < 20000) Sleep(50);
    std::string info = WinTempDir::read(done);
    DeleteFileA(done.c_str());
    return info;
}

std::string LinkFields(const std::string& link, const WinTempDir& scratch) {
    static const char* const kNames[] = {"Local path", "Working directory", "Command line arguments",
                                         "Icon location", "Icon index", "Description"};
    std::string info = LinkInfo(link, scratch), fields;
    for (const char* name : kNames) {
        // A field is found as its tab-framed name, and its value runs from the next ": " to the
        // line end. For example, "\tLocal path\t\t: C:\\a.exe\n" gives "Local path=C:\\a.exe". A
        // name that is absent, or whose line has no ": ", is skipped.
        size_t at = info.find("\t" + std::string(name) + "\t");
        if (at == std::string::npos) continue;
        size_t colon = info.find(": ", at), end = info.find('\n', at);
        if (colon == std::string::npos || colon > end) continue;
        fields += std::string(name) + "=" + info.substr(colon + 2, end - colon - 2) + "\n";
    }
    return fields;
}
