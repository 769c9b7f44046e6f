// Configurations as users leave them after editing them by hand or merging
// them with a version-control tool: notes and conflict markers on the first
// line, other letter cases and blanks, another code page, a byte-order mark,
// LF line ends, damaged lines further down.  Each is a configuration (its
// root "model" entry stands in text), and the values it gives are listed.
#pragma once

#include "foreign_files.h"

#include <string>
#include <vector>

namespace hand_edited {

struct File
{
    const char* what;
    const char* name;
    std::string bytes;
    int model;
    double temperature;
    const char* port;
    double delayXLR0;  // channel 1's input delay
    bool muted1;       // channel 2's mute
};

inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

inline std::string withLf(std::string text)
{
    std::string out;
    for (const char c : text)
        if (c != '\r')
            out += c;
    return out;
}

inline std::vector<File> all()
{
    using foreign_files::configuration;
    const std::string channel1 = "[channel1]\r\ndelayXLR=1.25\r\ndelayDAY=0\r\nmuted=0\r\n";
    // Two edits merged by a version-control tool: a note at the top, the
    // temperature and channel 2 in conflict, so that its group line stands
    // twice.  The later side of each conflict is what a reader takes.
    const std::string conflict =
        "<<<<<<< HEAD\r\n; tuned for the hall\r\n=======\r\n; tuned for the open-air stage\r\n>>>>>>> open-air\r\n"
        + replaced(replaced(configuration(), "temperature=21.5\r\n",
                            "<<<<<<< HEAD\r\ntemperature=21.5\r\n=======\r\ntemperature=17\r\n>>>>>>> open-air\r\n"),
                   channel1, "<<<<<<< HEAD\r\n" + channel1 + "=======\r\n" + replaced(channel1, "muted=0", "muted=1")
                                 + ">>>>>>> open-air\r\n");
    return {
        {"a configuration as the configurator writes it", "hall.qcf", configuration(), 1, 21.5, "COM3", 1.25, false},
        {"a conflict marker on line 1 and conflicts further down", "merged.qcf", conflict, 1, 17.0, "COM3", 1.25, true},
        {"a note on line 1 between angle brackets", "checked.qcf", "<<< checked 2026-12-01 >>>\r\n" + configuration(), 1,
         21.5, "COM3", 1.25, false},
        {"a note on line 1 that begins with '<'", "stacks.qcf", "<- left stack, right stack ->\r\n" + configuration(), 1,
         21.5, "COM3", 1.25, false},
        {"a note in Windows-1252 on line 1", "buehne.qcf",
         "; B\xFChne links, gepr\xFC" "ft von Anna\r\n" + configuration(), 1, 21.5, "COM3", 1.25, false},
        {"keys typed in other letter cases with blanks around '='", "typed.qcf",
         "Model = V0150\r\nPort = COM3\r\nTemperature = 22\r\n\r\n[Channel0]\r\nDelayXLR = 2.5\r\n[CHANNEL1]\r\nMuted = 1\r\n",
         1, 22.0, "COM3", 2.5, true},
        {"a byte-order mark before the first line", "bom.qcf", "\xEF\xBB\xBF" + configuration(), 1, 21.5, "COM3", 1.25,
         false},
        {"LF line ends", "unix.qcf", withLf(configuration()), 1, 21.5, "COM3", 1.25, false},
        {"NUL bytes and control characters on lines further down", "damaged.qcf",
         replaced(configuration(), channel1,
                  std::string(8, '\0') + "\r\n\x01\x02\x7F garbage\r\n" + channel1),
         1, 21.5, "COM3", 1.25, false},
        {"an old editor's end-of-file mark", "dos.qcf", configuration() + "\x1A", 1, 21.5, "COM3", 1.25, false},
    };
}

} // namespace hand_edited
