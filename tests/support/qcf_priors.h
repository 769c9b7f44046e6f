// Generated contents of a file before the configurator saves over it, and
// generated drafts to save: configurations as the configurator writes them
// and as users edit and merge them by hand, files of other programs, binary
// noise, empty files.  Drawn from a generator with a fixed seed, so a run
// sees the same files each time.
#pragma once

#include "document.h"
#include "foreign_files.h"
#include "hand_edited_files.h"

#include <wx/string.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace qcf_priors {

// A line of its own that a save over a configuration keeps.
inline std::string keptLine(int n)
{
    return "; kept " + std::to_string(n);
}

class Generator
{
public:
    explicit Generator(uint32_t seed)
        : rng_(seed)
    {
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[below(static_cast<int>(N))];
    }

    // The bytes a file held, with a few words on what they are; when they
    // are text, the line keptLine(n) stands somewhere in them.
    std::string prior(int n, std::string* what)
    {
        std::string bytes;
        switch (below(10)) {
        case 0:
        case 1:
            *what = "a configuration";
            bytes = withLineEnds(configuration());
            break;
        case 2:
        case 3:
        case 4:
            *what = "a configuration edited by hand";
            bytes = withLineEnds(edited(configuration()));
            break;
        case 5: {
            const std::vector<hand_edited::File> files = hand_edited::all();
            const hand_edited::File& f = files[below(static_cast<int>(files.size()))];
            *what = f.what;
            bytes = f.bytes;
            break;
        }
        case 6: {
            const std::vector<foreign_files::File> files = foreign_files::all();
            const foreign_files::File& f = files[below(static_cast<int>(files.size()))];
            *what = f.what;
            bytes = f.bytes;
            if (chance(30)) {
                *what += ", a configuration after it";
                bytes += configuration();
            }
            break;
        }
        case 7:
            *what = "lines of text without a model";
            bytes = withLineEnds(edited(std::string()));
            break;
        case 8:
            *what = "binary noise";
            bytes.resize(below(2000));
            for (char& c : bytes)
                c = static_cast<char>(below(256));
            break;
        default: {
            static const char* const blanks[] = {"", "\r\n", "   \r\n\t\r\n", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n\r\n"};
            *what = "an empty file";
            bytes = pick(blanks);
            return bytes;
        }
        }
        if (chance(10)) {
            *what += ", cut short";
            bytes.resize(below(static_cast<int>(bytes.size()) + 1));
        }
        // The line that must stay, at a line's start.
        size_t at = 0;
        for (int lines = below(12); lines > 0 && at != std::string::npos; --lines) {
            at = bytes.find('\n', at);
            if (at != std::string::npos)
                ++at;
        }
        if (at == std::string::npos)
            at = bytes.size();
        if (at == bytes.size() && !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
            bytes += "\r\n";
            at = bytes.size();
        }
        bytes.insert(at, keptLine(n) + "\r\n");
        if (chance(10)) {
            *what += ", a byte-order mark first";
            bytes.insert(0, "\xEF\xBB\xBF");
        }
        return bytes;
    }

    // A configuration as the configurator writes it, with values of its own.
    std::string configuration()
    {
        static const char* const models[] = {"V0100", "V0150", "V0151", "v0150", "X9"};
        const int slots = oneOf({0, 1, 5, 10, 12});
        std::string text = std::string("model=") + pick(models) + "\r\nport=COM" + std::to_string(below(20))
                         + "\r\ntemperature=" + std::to_string(below(40)) + ".5\r\nactivedspsetup="
                         + std::to_string(below(slots + 1) - 1) + "\r\nampname=Amp " + std::to_string(below(100))
                         + "\r\nnumberOfDspSetups=" + std::to_string(slots) + "\r\n";
        for (int i = 0; i < 4; ++i)
            text += "[channel" + std::to_string(i) + "]\r\ndelayXLR=" + std::to_string(below(8)) + ".25\r\ndelayDAY="
                  + std::to_string(below(8)) + "\r\nmuted=" + std::to_string(below(2)) + "\r\n";
        for (int i = 0; i < slots; ++i)
            text += "[dspsetup" + std::to_string(i) + "]\r\nfilename=C:\\\\old\\\\s" + std::to_string(i) + ".qds\r\n";
        return text;
    }

    // `text` with lines that hand edits and merges leave: notes, conflict
    // markers, broken groups, repeated groups and keys, keys in other letter
    // cases, lines in another code page or with NUL bytes, markup, at
    // random places (before the model line too).
    std::string edited(const std::string& text)
    {
        static const char* const junk[] = {
            "; tuned on site", "# checked", "", "   ", "\t", "bring spare cables", "<<<<<<< HEAD", "=======",
            ">>>>>>> stage", "<<< checked 2026-12-01 >>>", "[channel0", "[channel1] left speaker", "[dspsetup7]",
            "[Unknown]", "[]", "[..]", "[a/b]", "[channel0/sub]", "[channel0]", "[CHANNEL2]", "[dspsetup0]",
            "key=value", "Temperature = 30", "MODEL = V0151", "PORT=COM9", "model", "=orphan", " = spaced",
            "\\ =escaped", "filename=C:\\\\old.qds", "muted=1", "delayXLR=9", "numberOfDspSetups=1000",
            "ampname=\"quoted", "caf\xE9 au lait", "\xFF\xFE", "\x01\x02\x03", "\x1A", "<svg", "<?xml version=\"1.0\"?>",
            "<!-- note -->", "value with = sign", "[dspsetup3]\tcomment",
        };
        std::vector<std::string> lines;
        for (size_t pos = 0; pos < text.size();) {
            const size_t end = text.find("\r\n", pos);
            lines.push_back(text.substr(pos, end - pos));
            pos = end == std::string::npos ? text.size() : end + 2;
        }
        for (int edits = 1 + below(6); edits > 0; --edits) {
            const size_t at = static_cast<size_t>(below(static_cast<int>(lines.size()) + 1));
            std::string line = chance(8) ? std::string("x\0y", 3) : std::string(pick(junk));
            if (chance(5))
                line.assign(3000 + below(3000), 'w');
            lines.insert(lines.begin() + at, line);
        }
        std::string out;
        for (const std::string& line : lines)
            out += line + "\r\n";
        return out;
    }

    // CR LF text with the line ends that editors on other systems write.
    std::string withLineEnds(const std::string& text)
    {
        static const char* const ends[] = {"\r\n", "\r\n", "\n", "\r", "mixed"};  // CR LF the most
        const std::string end = pick(ends);
        if (end == "\r\n")
            return text;
        std::string out;
        for (size_t pos = 0; pos < text.size();) {
            size_t stop = text.find("\r\n", pos);
            if (stop == std::string::npos)
                stop = text.size();
            out += text.substr(pos, stop - pos);
            if (stop < text.size() && end == "mixed")
                out += chance(50) ? "\n" : "\r\n";
            else if (stop < text.size())
                out += end;
            pos = stop + 2;
        }
        return out;
    }

    // A draft with values chosen at random, among them the ones that the
    // file format must quote or escape, with at most `largest` setups.  Its
    // setup containers are empty or taken from `containers`.
    void draft(CDocument& doc, const std::vector<wxString>& containers, int largest = 300)
    {
        static const char* const ports[] = {"COM3", "com1", "COM12", "\\\\.\\COM5", " COM4", "", "$PORT", "%PORT%"};
        static const char* const pieces[] = {"Hall", " ", "\"A\"", "C:\\amps", "\xC3\xA4", "\xE2\x82\xAC", ";", "#",
                                             "=", "[x]", "\t", "$HOME", "%PATH%", "\\", "\r\n", "<svg>"};
        static const double temperatures[] = {19.0, 21.5, -5.25, 0.0, 35.5, 1.23456789};
        doc.model = below(4);
        doc.port = pick(ports);
        doc.temperature = pick(temperatures);
        doc.numberOfDspSetups = std::min(oneOf({0, 1, 5, 10, 40, 300}), largest);
        doc.activedspsetup = below(doc.numberOfDspSetups + 2) - 1;
        doc.ampname.clear();
        for (int i = below(5); i > 0; --i)
            doc.ampname += wxString::FromUTF8(pick(pieces));
        for (CChannel& c : doc.channel) {
            c.delayXLR = below(400) * 0.25;
            c.delayDAY = below(40) * 0.5;
            c.muted = chance(50);
        }
        for (int i = 0; i < doc.numberOfDspSetups; ++i) {
            const int choice = below(static_cast<int>(containers.size()) + 1);
            doc.dspsetup[i].filename = choice < static_cast<int>(containers.size()) ? containers[choice] : wxString();
        }
        doc.modified = true;
    }

private:
    template <typename T>
    T oneOf(std::initializer_list<T> items)
    {
        return *(items.begin() + below(static_cast<int>(items.size())));
    }

    std::mt19937 rng_;
};

// Bytes as a failure message shows them: printable ASCII as it is, other
// bytes as \xNN, line ends as \r and \n, at most the first `limit` bytes.
inline std::string shown(const std::string& bytes, size_t limit = 600)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c >= 0x20 && c < 0x7F && c != '\\')
            out += static_cast<char>(c);
        else
            out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    if (bytes.size() > limit)
        out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// The fields in which two documents differ, as "field: a / b" lines (the
// first few); empty when they hold the same values.
inline std::string differences(const CDocument& a, const CDocument& b)
{
    std::string out;
    int left = 6;
    auto differ = [&](bool same, const wxString& field, const wxString& va, const wxString& vb) {
        if (!same && left-- > 0)
            out += (field + ": " + va + " / " + vb + "\n").utf8_str().data();
    };
    auto num = [](double d) { return wxString::Format("%.17g", d); };
    differ(a.model == b.model, "model", num(a.model), num(b.model));
    differ(a.port == b.port, "port", a.port, b.port);
    differ(a.temperature == b.temperature, "temperature", num(a.temperature), num(b.temperature));
    differ(a.activedspsetup == b.activedspsetup, "activedspsetup", num(a.activedspsetup), num(b.activedspsetup));
    differ(a.ampname == b.ampname, "ampname", a.ampname, b.ampname);
    differ(a.numberOfDspSetups == b.numberOfDspSetups, "numberOfDspSetups", num(a.numberOfDspSetups),
           num(b.numberOfDspSetups));
    for (int i = 0; i < CDocument::maxChannels; ++i) {
        const CChannel& ca = a.channel[i];
        const CChannel& cb = b.channel[i];
        const wxString name = wxString::Format("channel%d.", i);
        differ(ca.delayXLR == cb.delayXLR, name + "delayXLR", num(ca.delayXLR), num(cb.delayXLR));
        differ(ca.delayDAY == cb.delayDAY, name + "delayDAY", num(ca.delayDAY), num(cb.delayDAY));
        differ(ca.muted == cb.muted, name + "muted", num(ca.muted), num(cb.muted));
    }
    for (int i = 0; i < CDocument::maxDspSetups; ++i)
        differ(a.dspsetup[i].filename == b.dspsetup[i].filename, wxString::Format("dspsetup%d.filename", i),
               a.dspsetup[i].filename, b.dspsetup[i].filename);
    return out;
}

} // namespace qcf_priors
