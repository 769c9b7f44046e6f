// The amplifier simulator for Windows test programs under Wine: starts the
// native program tools/ampsim with the given switches, makes its
// pseudo-terminal reachable as a COM port of the Wine prefix it runs in, and
// stops it again by its process id.
//
// How the port is mapped: the simulator's own --link makes
// <prefix>/dosdevices/comN (in the prefix the program runs in) a symbolic
// link to its terminal. Wine 8 resolves
// "\\.\COMN" through that folder at every open, so the port is usable at
// once, and the link survives restarts of the Wine session. The other way,
// a value under HKLM\Software\Wine\Ports, is read only when the session
// starts (it needs "wineserver -k"), which would end every other test
// running in the same prefix; tests therefore never use it.
//
// Parallel tests: each fixture holds COM100 to COM199 by an exclusive lock
// file (<prefix>/ampsim-N.lock, opened without sharing and deleted on close,
// so a crashed test frees its number); a link left by a crash is replaced by
// the next simulator on that number.
//
// Starting a Linux program from a Windows one: Wine's CreateProcess runs an
// ELF file directly (fork and exec) but returns no process handle; the
// simulator therefore writes its process id to a file, and is stopped by
// running /bin/kill with that id.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>

class AmpSimFixture
{
public:
    // switches: the simulator's switches (see ampsim --help; a shell reads
    // them, so quote with single quotes, never double); "{file}" in them
    // stands for this simulator's own file stem (unixFile without a suffix),
    // e.g. "--state {file}.state". Every simulator keeps a transcript in
    // windowsFile("log").
    explicit AmpSimFixture(const std::string& switchesIn = std::string())
    {
        for (int n = 100; n < 200 && lock_ == INVALID_HANDLE_VALUE; ++n) {
            lock_ = CreateFileA(windowsPath(n, "lock").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (lock_ != INVALID_HANDLE_VALUE)
                number_ = n;
        }
        if (lock_ == INVALID_HANDLE_VALUE) {
            error_ = "no free COM number between 100 and 199";
            return;
        }
        port_ = "COM" + std::to_string(number_);
        // Nothing of an earlier simulator on this number may be taken for ours.
        for (const char* suffix : {"pid", "out", "log"})
            DeleteFileA(windowsPath(number_, suffix).c_str());

        std::string switches = switchesIn;
        const std::string stem = unixPath("ampsim-" + std::to_string(number_));
        for (size_t at; (at = switches.find("{file}")) != std::string::npos;)
            switches.replace(at, 6, stem);
        // Through the shell, whose exec keeps the process id, for the
        // redirection of the simulator's output (Wine hands a Linux program
        // its own standard handles, not those of STARTUPINFO).
        const std::string command = "/bin/sh -c \"exec " + std::string(QV_NATIVE_DIR_UNIX) + "/ampsim/ampsim --link "
                                  + unixPath("dosdevices/com" + std::to_string(number_)) + " --pid-file "
                                  + unixFile("pid") + " --log " + unixFile("log") + " " + switches + " >"
                                  + unixFile("out") + " 2>&1\"";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::string line = command;
        const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        if (!started) {
            error_ = "cannot start " + command;
            return;
        }
        if (pi.hProcess)
            CloseHandle(pi.hProcess);
        if (pi.hThread)
            CloseHandle(pi.hThread);

        // The process id file appears once the link is in place; a simulator
        // that refuses its command line says why and ends.
        for (int i = 0; i < 500 && pid_ <= 0; ++i) {
            pid_ = readPid();
            if (pid_ <= 0 && output().compare(0, 7, "ampsim:") == 0)
                break;
            if (pid_ <= 0)
                Sleep(20);
        }
        if (pid_ <= 0)
            error_ = "the simulator did not start: " + output();
    }

    ~AmpSimFixture()
    {
        stop();
        if (lock_ != INVALID_HANDLE_VALUE)
            CloseHandle(lock_);
    }

    AmpSimFixture(const AmpSimFixture&) = delete;
    AmpSimFixture& operator=(const AmpSimFixture&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    // "COM123", and the device path the configurator opens for it.
    const std::string& port() const { return port_; }
    std::string device() const { return "\\\\.\\" + port_; }

    // A file belonging to this simulator (for --log, --state): its Linux path
    // for the command line, its Windows path for reading it.
    std::string unixFile(const std::string& suffix) const { return unixPath("ampsim-" + std::to_string(number_) + "." + suffix); }
    std::string windowsFile(const std::string& suffix) const { return windowsPath(number_, suffix); }

    // Every byte the simulator has received, in order, from its transcript
    // (lines "time pc>  bytes", one a read, so a command may span two lines;
    // bytes outside printable ASCII as <XX>).
    std::string received() const
    {
        const std::string log = readAll(windowsFile("log"));
        std::string bytes;
        for (size_t at = log.find(" pc>  "); at != std::string::npos; at = log.find(" pc>  ", at)) {
            at += 6;
            const size_t end = log.find('\n', at);
            bytes += log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        }
        return bytes;
    }

    // The bytes the configurator sent according to a transcript (or a piece
    // of one), with the <XX> forms turned back into their bytes.
    static std::string sentBytes(const std::string& log)
    {
        std::string bytes;
        for (size_t at = log.find(" pc>  "); at != std::string::npos; at = log.find(" pc>  ", at)) {
            at += 6;
            const size_t end = std::min(log.find('\n', at), log.size());
            for (; at < end; ++at) {
                if (log[at] == '<' && at + 3 < end && log[at + 3] == '>') {
                    bytes += static_cast<char>(std::stoi(log.substr(at + 1, 2), nullptr, 16));
                    at += 3;
                } else {
                    bytes += log[at];
                }
            }
        }
        return bytes;
    }

    // What the simulator wrote to its standard output and error.
    std::string output() const { return readAll(windowsPath(number_, "out")); }
    static std::string readAll(const std::string& windowsPath)
    {
        std::string text;
        if (FILE* f = std::fopen(windowsPath.c_str(), "rb")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

    // SIGTERM to the simulator's process id; it removes its link and its
    // process id file as it ends. True once it has ended.
    bool stop()
    {
        if (pid_ <= 0)
            return true;
        const bool ended = signal("TERM", true) || signal("KILL", false);
        DeleteFileA(windowsPath(number_, "pid").c_str());
        pid_ = 0;
        return ended;
    }

private:
    // Below the Wine prefix this program runs in (Wine hands the Linux
    // environment, WINEPREFIX among it, to the Windows program): the build
    // tree's, or one of a test's or a benchmark's own.
    static std::string unixPath(const std::string& name)
    {
        const char* prefix = std::getenv("WINEPREFIX");
        return std::string(prefix && *prefix ? prefix : QV_WINEPREFIX_UNIX) + "/" + name;
    }
    static std::string windowsPath(int number, const std::string& suffix)
    {
        return "Z:" + unixPath("ampsim-" + std::to_string(number) + "." + suffix);
    }

    int readPid() const
    {
        int pid = 0;
        if (FILE* f = std::fopen(windowsPath(number_, "pid").c_str(), "r")) {
            if (std::fscanf(f, "%d", &pid) != 1)
                pid = 0;
            std::fclose(f);
        }
        return pid;
    }

    // Runs /bin/kill with the signal; with `wait`, waits (up to 10 s) for the
    // process id file to go, which the simulator removes as it ends.
    bool signal(const char* name, bool wait)
    {
        std::string command = std::string("/bin/kill -") + name + " " + std::to_string(pid_);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        if (!wait)
            return true;
        for (int i = 0; i < 500; ++i) {
            if (GetFileAttributesA(windowsPath(number_, "pid").c_str()) == INVALID_FILE_ATTRIBUTES)
                return true;
            Sleep(20);
        }
        return false;
    }

    HANDLE lock_ = INVALID_HANDLE_VALUE;
    int number_ = 0;
    int pid_ = 0;
    std::string port_;
    std::string error_;
};
