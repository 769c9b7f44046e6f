#include "document.h"

#include "charsets.h"
#include "messages.h"
#include "numbers.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/intl.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// The configuration class keeps every line of a file that it cannot take as
// an entry or a group as it stands, save two kinds, which travel through it
// as comments behind this mark and are restored when the file is written: an
// empty line (its stream reader drops them) and a line that it would take as
// an entry without a name (the "=======" of a version-control conflict; the
// class asserts on it).  U+FFFF is a noncharacter that no text of ours holds.
const char kCarriedLineMark[] = ";\xEF\xBF\xBF";

// Whether the configuration class would take `line` as an entry without a
// name: an equals sign before any character of a name, blank space aside (a
// backslash takes the character after it into the name).
bool isNamelessEntry(const wxString& line)
{
    size_t pos = 0;
    while (pos < line.length() && wxIsspace(line[pos]))
        ++pos;
    if (pos == line.length() || line[pos] == ';' || line[pos] == '#' || line[pos] == '[')
        return false;
    for (; pos < line.length(); ++pos) {
        if (line[pos] == '=')
            return true;
        if (line[pos] == '\\' && ++pos == line.length())
            return false;
        if (!wxIsspace(line[pos]))
            return false;
    }
    return false;
}

// The file's bytes as text for wxFileConfig, one line to each line that the
// class reads (ended by CR LF, LF or CR): a leading byte-order mark is
// skipped, and a line that is not valid UTF-8 or holds a NUL byte reads as an
// empty line (the toolkit's text handling would end the whole text at a NUL).
wxString decodeQcf(const std::string& bytes)
{
    size_t pos = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    const wxString mark = wxString::FromUTF8(kCarriedLineMark);
    wxString text;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(pos, end - pos);
        wxString decoded;
        if (line.find('\0') == std::string::npos)
            decodeUtf8(line, &decoded);
        if (decoded.empty() || isNamelessEntry(decoded))
            decoded.Prepend(mark);
        text << decoded << '\n';
        pos = end;
        if (pos < bytes.size())
            pos += bytes.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    }
    return text;
}

// The configuration as the bytes of a .qcf file: UTF-8, CR LF line ends.
std::string encodeQcf(wxFileConfig& config)
{
    wxMemoryOutputStream out;
    config.Save(out, wxConvUTF8);
    const size_t size = out.GetSize();
    std::string bytes(size, '\0');
    if (size > 0)
        out.CopyTo(&bytes[0], size);

    // wxTextFile's end of line is LF when the program is not built for
    // Windows; the file format says CR LF either way.
    std::string result;
    result.reserve(bytes.size() + 64);
    const std::string mark = kCarriedLineMark;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        size_t stop = end;
        if (stop > pos && bytes[stop - 1] == '\r')
            --stop;
        const std::string line = bytes.substr(pos, stop - pos);
        result += line.compare(0, mark.size(), mark) == 0 ? line.substr(mark.size()) : line;
        result += "\r\n";
        pos = end + 1;
    }
    return result;
}

// How reading a whole file went.
enum class FileRead { read, missing, failed, tooLarge };

// The whole file into `bytes`; a file larger than `limit` bytes (when given)
// is not read.
FileRead readFileBytes(const wxString& path, std::string* bytes, wxFileOffset limit = -1)
{
    bytes->clear();
    if (!wxFileName::FileExists(path))
        return FileRead::missing;
    wxLogNull quiet;
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return FileRead::failed;
    const wxFileOffset length = file.Length();
    if (length < 0)
        return FileRead::failed;
    if (limit >= 0 && length > limit)
        return FileRead::tooLarge;
    bytes->resize(static_cast<size_t>(length));
    if (length > 0 && file.Read(&(*bytes)[0], bytes->size()) != static_cast<ssize_t>(bytes->size()))
        return FileRead::failed;
    return FileRead::read;
}

// Writes through a temporary file in the same folder that then takes the
// target's place in one step, so a failed write never leaves a half-written
// document behind, nor a temporary file of its own: it is removed again when
// the target cannot be replaced (read-only, held open by another program, a
// full disk).  wxTempFile would delete the target first and keep its
// temporary file when that fails.
bool writeFileBytes(const wxString& path, const std::string& bytes)
{
    // Wine replaces a read-only target where Windows refuses to.
    const DWORD attributes = GetFileAttributesW(path.wc_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    wxLogNull quiet;
    wxFile file;
    const wxString temporary = wxFileName::CreateTempFileName(path, &file);
    if (temporary.empty())
        return false;
    // Under Wine a write to a full disk can come back short without an error.
    bool written = bytes.empty() || file.Write(bytes.data(), bytes.size()) == bytes.size();
    written = file.Close() && written;
    if (written && MoveFileExW(temporary.wc_str(), path.wc_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    wxRemoveFile(temporary);
    return false;
}

// An absolute form of `path`: the configuration class would otherwise place
// a relative name in the user's home folder instead of the working folder.
wxString absolutePath(const wxString& path)
{
    wxFileName name(path);
    name.MakeAbsolute();
    return name.GetFullPath();
}

// The largest file that can be a configuration: 1000 setup slots with long
// paths stay far below it.
const wxFileOffset kLargestConfiguration = 16 * 1024 * 1024;

// Blank space: what the configuration class skips before a line's text.
bool isBlank(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// An empty file: nothing but a byte-order mark and blank space.
bool isEmptyText(const std::string& bytes)
{
    const size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    return bytes.find_first_not_of(" \t\r\n\v\f", pos) == std::string::npos;
}

// A byte that no text holds: NUL and the control characters other than tab,
// line feed, vertical tab, form feed and carriage return.  The signatures and
// header fields that open archives, pictures, office documents and programs
// hold them within their first bytes.
bool isBinaryByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 && (u < 0x09 || u > 0x0D);
}

// Whether a markup name may begin with `c` (an element, a declaration).
bool isNameStart(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(wxUniChar c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Whether the text, read as the configuration class reads it, is markup (XML,
// SVG, HTML): its first line that is not blank opens with a declaration or
// processing instruction ("<?xml"), a document type ("<!DOCTYPE html>"), a
// comment ("<!--") or an element ("<svg", "<html lang=\"en\">").  Markup
// written one attribute a line holds lines of the entry form
// ("    model=\"V0150\"") that the reader would take.  A line that merely
// begins with '<', such as a version-control conflict marker
// ("<<<<<<< HEAD") or a note ("<<< checked 2026-12-01 >>>"), is no markup
// and stays what it is anywhere in a configuration: a line the reader skips.
// Lines that read as empty (not UTF-8, a NUL byte) are written as empty
// lines, so they count as blank here.
bool isMarkup(const wxString& text)
{
    const wxString voided = wxString::FromUTF8(kCarriedLineMark);
    size_t pos = 0;
    for (;;) {
        while (pos < text.length() && isBlank(text[pos]))
            ++pos;
        if (text.compare(pos, voided.length(), voided) != 0)
            break;
        pos += voided.length();
    }
    if (pos + 1 >= text.length() || text[pos] != '<')
        return false;
    const wxUniChar next = text[pos + 1];
    if (next == '?')
        return pos + 2 < text.length() && isNameStart(text[pos + 2]);
    if (next == '!')
        return text.compare(pos, 4, "<!--") == 0
            || (pos + 2 < text.length() && (isNameStart(text[pos + 2]) || text[pos + 2] == '['));
    if (!isNameStart(next))
        return false;
    // An element's name ends at blank space, at '>' or "/>", or at the end of
    // its line (its attributes follow on the next lines).
    pos += 2;
    while (pos < text.length() && isNameChar(text[pos]))
        ++pos;
    return pos == text.length() || isBlank(text[pos]) || text[pos] == '>' || text[pos] == '/';
}

// The file's text parsed by the configuration class, with its lines kept as
// they stand; values are taken literally, never expanded with this user's
// environment (a .qcf file may come from anywhere).  The caller keeps the
// toolkit's log quiet: a hand-edited line the parser cannot place is logged.
std::unique_ptr<wxFileConfig> parseQcf(const wxString& text)
{
    wxStringInputStream in(text);
    // The class asserts on a group line that stands a second time in a file
    // (a hand edit, a version-control merge) and then goes on as such a file
    // needs: the later line holds the entries below it.  A .qcf file is outside
    // input, not a fault of the program, so its parse runs without the
    // toolkit's assertion handler.
    const wxAssertHandler_t handler = wxSetAssertHandler(nullptr);
    std::unique_ptr<wxFileConfig> config(new wxFileConfig(in, wxConvUTF8));
    wxSetAssertHandler(handler);
    config->SetExpandEnvVars(false);
    return config;
}

// The entry that a configuration opens with and that load reads before
// anything else: "model" at the root, as the reader finds it (in any letter
// case, with blanks around the equals sign).
bool hasModel(wxFileConfig& config)
{
    config.SetPath("/");
    return config.HasEntry("model");
}

// Whether the file is text up to the line of its root "model" entry.  A
// configuration stored inside an archive or a picture follows a binary
// header; a NUL byte or a broken line further down a configuration (a
// damaged block, a hand edit) comes after its model line and voids only its
// own line.
bool openingIsText(const std::string& bytes)
{
    const size_t binary = std::find_if(bytes.begin(), bytes.end(), isBinaryByte) - bytes.begin();
    if (binary == bytes.size())
        return true;
    // The lines before the one holding the first binary byte.
    const size_t lineEnd = bytes.find_last_of("\r\n", binary);
    if (lineEnd == std::string::npos)
        return false;
    const std::unique_ptr<wxFileConfig> opening = parseQcf(decodeQcf(bytes.substr(0, lineEnd + 1)));
    return hasModel(*opening);
}

// What a file is to Open.
enum class FileKind
{
    configuration,  // text with a root "model" entry: loaded
    empty,          // no text at all: a configuration without a model
    foreign,        // anything else: refused, and replaced by a Save over it
};

// A file's text as the configuration class parsed it, and what it is.
struct QcfText
{
    std::unique_ptr<wxFileConfig> config;
    FileKind kind;
};

QcfText readQcf(const std::string& bytes)
{
    if (bytes.size() > static_cast<size_t>(kLargestConfiguration))
        return {nullptr, FileKind::foreign};
    const wxString decoded = decodeQcf(bytes);
    QcfText text{parseQcf(decoded), FileKind::configuration};
    if (isEmptyText(bytes))
        text.kind = FileKind::empty;
    else if (isMarkup(decoded) || !hasModel(*text.config) || !openingIsText(bytes))
        text.kind = FileKind::foreign;
    return text;
}

// The bytes of a configuration that holds nothing but what `write` puts in.
template <typename Write>
std::string freshQcf(Write write)
{
    wxStringInputStream nothing(wxString{});
    wxFileConfig config(nothing, wxConvUTF8);
    config.SetExpandEnvVars(false);
    write(config);
    return encodeQcf(config);
}

} // namespace

CDocument::CDocument()
    : port("com1")
{
    reset();
}

void CDocument::reset()
{
    for (auto& c : channel)
        c.reset();
    for (auto& s : dspsetup)
        s.reset();
    model = 0;
    firmwareVersion = 0;
    documentFilename.clear();
    temperature = 19.0;
    activedspsetup = -1;
    modified = false;
    numberOfChannels = maxChannels;
    numberOfDspSetups = 5;
    powerOn = false;
}

void CDocument::reset(const CDocument& other)
{
    reset();
    model = other.model;
    numberOfChannels = other.numberOfChannels;
    numberOfDspSetups = other.numberOfDspSetups;
}

double CDocument::getMeters_per_second() const
{
    // 0.0036609921288669233 is the double nearest to 1/273.15.
    return 331.5 * std::sqrt(1.0 + temperature * 0.0036609921288669233);
}

wxString CDocument::modelName(int model)
{
    switch (model) {
    case 1: return "V0150";
    case 2: return "V0151";
    default: return "V0100";
    }
}

int CDocument::modelDspSetups(int model)
{
    switch (model) {
    case 1: return 10;
    case 2: return 300;
    default: return 5;
    }
}

bool CDocument::save(const wxString& path)
{
    const auto failed = [&path] {
        showMessage(wxString::Format(_("The configuration file %s could not be written."), elided(path)),
                    wxOK | wxICON_ERROR);
        return false;
    };
    const wxString target = absolutePath(path);
    std::string before;
    const FileRead read = readFileBytes(target, &before, kLargestConfiguration);
    if (read == FileRead::failed)
        return failed();
    // The target may have been edited by hand: lines the parser cannot place
    // are kept as they are, without the toolkit's log boxes.
    wxLogNull quiet;

    // What Save writes, Open takes.  A target that Open takes keeps its lines,
    // with this document's values in them; one that Open refuses (a file of
    // another program that the user chose to replace) is replaced, and so is
    // one whose lines would not give back every value (grown past the largest
    // configuration, an entry that the configuration class will not change).
    const std::string fresh = freshQcf([this](wxConfigBase& config) { writeEntries(config); });
    std::string after = fresh;
    bool unchanged = false;
    if (read == FileRead::read) {
        QcfText existing = readQcf(before);
        if (existing.kind != FileKind::foreign) {
            const std::string was = encodeQcf(*existing.config);
            writeEntries(*existing.config);
            const std::string merged = encodeQcf(*existing.config);
            if (readsBack(merged, fresh)) {
                after = merged;
                unchanged = merged == was;
            }
        }
    }

    if (!unchanged && !writeFileBytes(target, after))
        return failed();
    documentFilename = path;
    modified = false;
    return true;
}

bool CDocument::load(const wxString& path, bool* refused, bool quiet)
{
    if (refused != nullptr)
        *refused = false;
    std::string bytes;
    const FileRead read = readFileBytes(absolutePath(path), &bytes, kLargestConfiguration);
    // A .qcf file is outside input: a line the parser cannot place reads as
    // an empty line, without the toolkit's log boxes.
    wxLogNull noLog;
    QcfText text{nullptr, read == FileRead::missing ? FileKind::empty : FileKind::foreign};
    if (read == FileRead::read)
        text = readQcf(bytes);

    // A file that is no configuration (no root "model" entry, not text, markup,
    // too large, unreadable) leaves the document as it was, so Save goes on
    // writing the document's own file, never this one.
    if (text.kind == FileKind::foreign) {
        const wxString message = read == FileRead::failed ? _("The configuration file %s could not be read.")
                                                           : _("The file %s is not an amplifier configuration.");
        if (!quiet)
            showMessage(wxString::Format(message, elided(path)), wxOK | wxICON_ERROR);
        if (refused != nullptr)
            *refused = true;
        return false;
    }

    // An empty file and a missing one are configurations without a model.
    reset();
    if (text.kind == FileKind::configuration)
        readEntries(*text.config);
    documentFilename = path;
    return text.kind == FileKind::configuration;
}

bool CDocument::readsBack(const std::string& bytes, const std::string& fresh) const
{
    const QcfText text = readQcf(bytes);
    if (text.kind != FileKind::configuration)
        return false;
    std::unique_ptr<CDocument> fromBytes(new CDocument);
    std::unique_ptr<CDocument> fromFresh(new CDocument);
    fromBytes->readEntries(*text.config);
    fromFresh->readEntries(*readQcf(fresh).config);
    // Channels that this document does not store keep what the file held.
    for (int i = std::max(numberOfChannels, 0); i < maxChannels; ++i)
        fromBytes->channel[i] = fromFresh->channel[i];
    const auto stored = [](const CDocument& doc) {
        return freshQcf([&doc](wxConfigBase& config) { doc.writeEntries(config); });
    };
    return stored(*fromBytes) == stored(*fromFresh);
}

void CDocument::writeEntries(wxConfigBase& config) const
{
    config.SetPath("/");
    config.Write("model", modelName(model));
    config.Write("port", port);
    config.Write("temperature", formatDouble(temperature));
    // An active slot outside the slots in use (the amplifier connected since
    // has fewer) is stored as no active slot, as it would be read back.
    const int slots = std::min(numberOfDspSetups, static_cast<int>(maxDspSetups));
    const int active = activedspsetup >= 0 && activedspsetup < slots ? activedspsetup : -1;
    config.Write("activedspsetup", wxString::Format("%ld", static_cast<long>(active)));
    config.Write("ampname", ampname);
    config.Write("numberOfDspSetups", wxString::Format("%ld", static_cast<long>(numberOfDspSetups)));
    for (int i = 0; i < numberOfChannels && i < maxChannels; ++i) {
        config.SetPath(wxString::Format("/channel%d", i));
        channel[i].save(config);
    }
    for (int i = 0; i < numberOfDspSetups && i < maxDspSetups; ++i) {
        config.SetPath(wxString::Format("/dspsetup%d", i));
        dspsetup[i].save(config);
    }
    config.SetPath("/");
}

void CDocument::readEntries(wxConfigBase& config)
{
    config.SetPath("/");
    wxString value;
    if (config.Read("model", &value))
        model = value == "V0150" ? 1 : value == "V0151" ? 2 : 0;
    port = config.Read("port", "com1");
    long l;
    long active = -1;
    if (config.Read("activedspsetup", &value) && !parseWholeInteger(value, &active))
        active = -1;
    double d;
    if (config.Read("temperature", &value))
        temperature = parseLeadingDouble(value, &d) ? d : 0.0;
    config.Read("ampname", &ampname);
    if (config.Read("numberOfDspSetups", &value) && parseWholeInteger(value, &l)) {
        // The document holds 1000 slots: a larger count is held there,
        // a negative one is no count at all.
        numberOfDspSetups = l < 0 ? 5 : static_cast<int>(std::min<long>(l, maxDspSetups));
    }
    // An active slot outside the slots in use is no active slot.
    activedspsetup = active >= 0 && active < numberOfDspSetups ? static_cast<int>(active) : -1;
    for (int i = 0; i < numberOfChannels; ++i) {
        config.SetPath(wxString::Format("/channel%d", i));
        channel[i].load(config);
    }
    for (int i = 0; i < numberOfDspSetups; ++i) {
        config.SetPath(wxString::Format("/dspsetup%d", i));
        dspsetup[i].load(config);
    }
    config.SetPath("/");
}
