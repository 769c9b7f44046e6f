#include "document.h"

#include "messages.h"
#include "numbers.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// wxFileConfig's stream reader drops empty lines, which an existing file must
// keep; they travel through it as this comment line and are restored when the
// file is written.  U+FFFF is a noncharacter that no text of ours contains.
const char kBlankLineMark[] = ";\xEF\xBF\xBF";

// The file's bytes as text for wxFileConfig: a leading byte-order mark is
// skipped, and a line that is not valid UTF-8 or holds a NUL byte reads as an
// empty line (the toolkit's text handling would end the whole text at a NUL).
wxString decodeQcf(const std::string& bytes)
{
    size_t pos = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    wxString text;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        const bool last = end == std::string::npos;
        if (last)
            end = bytes.size();
        size_t stop = end;
        if (stop > pos && bytes[stop - 1] == '\r')
            --stop;
        const std::string line = bytes.substr(pos, stop - pos);
        wxString decoded;
        if (line.find('\0') == std::string::npos)
            decoded = wxString::FromUTF8(line.data(), line.size());
        if (decoded.empty())
            decoded = wxString::FromUTF8(kBlankLineMark);
        text << decoded << '\n';
        pos = last ? end : end + 1;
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
    const std::string mark = std::string(kBlankLineMark);
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        size_t stop = end;
        if (stop > pos && bytes[stop - 1] == '\r')
            --stop;
        const std::string line = bytes.substr(pos, stop - pos);
        if (line != mark)
            result += line;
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

// Writes through a temporary file in the same folder that then replaces the
// target, so a failed write never leaves a half-written document behind.
bool writeFileBytes(const wxString& path, const std::string& bytes)
{
    wxLogNull quiet;
    wxTempFile file(path);
    if (!file.IsOpened())
        return false;
    if (!bytes.empty() && !file.Write(bytes.data(), bytes.size())) {
        file.Discard();
        return false;
    }
    return file.Commit();
}

// An absolute form of `path`: the configuration class would otherwise place
// a relative name in the user's home folder instead of the working folder.
wxString absolutePath(const wxString& path)
{
    wxFileName name(path);
    name.MakeAbsolute();
    return name.GetFullPath();
}

// Whether the file's text is markup (XML, HTML, SVG): its first character
// after a byte-order mark and blank space is '<', which no configuration
// begins with.  Markup written with one attribute a line holds lines of the
// entry form ("    temperature=\"24\"/>") that the reader would take.
bool isMarkup(const std::string& bytes)
{
    size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\t' || bytes[pos] == '\r' || bytes[pos] == '\n'))
        ++pos;
    return pos < bytes.size() && bytes[pos] == '<';
}

// A configuration parsed from a file that counts the entries found by the
// reads made on it, so the reader itself tells whether the file holds any
// of its entries.
class CountingConfig : public wxFileConfig
{
public:
    explicit CountingConfig(wxInputStream& in)
        : wxFileConfig(in, wxConvUTF8)
    {
    }
    int entriesFound() const { return found_; }

protected:
    bool DoReadString(const wxString& key, wxString* value) const override
    {
        const bool found = wxFileConfig::DoReadString(key, value);
        if (found)
            ++found_;
        return found;
    }

private:
    mutable int found_ = 0;
};

// The largest file that can be a configuration: 1000 setup slots with long
// paths stay far below it.
const wxFileOffset kLargestConfiguration = 16 * 1024 * 1024;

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
    const wxString target = absolutePath(path);
    std::string before;
    if (readFileBytes(target, &before) == FileRead::failed) {
        showMessage(wxString::Format(_("The configuration file %s could not be written."), elided(path)),
                    wxOK | wxICON_ERROR);
        return false;
    }
    wxStringInputStream in(decodeQcf(before));
    // The file may have been edited by hand: lines the parser cannot place are
    // kept as they are, without the toolkit's log boxes.
    wxLogNull quiet;
    wxFileConfig config(in, wxConvUTF8);
    config.SetExpandEnvVars(false);
    const std::string unchanged = encodeQcf(config);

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

    const std::string after = encodeQcf(config);
    const bool exists = wxFileName::FileExists(target);
    if ((!exists || after != unchanged) && !writeFileBytes(target, after)) {
        showMessage(wxString::Format(_("The configuration file %s could not be written."), elided(path)),
                    wxOK | wxICON_ERROR);
        return false;
    }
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
    wxStringInputStream in(read == FileRead::read ? decodeQcf(bytes) : wxString());
    // A .qcf file is outside input: a line the parser cannot place reads as
    // an empty line, without the toolkit's log boxes.
    wxLogNull noLog;
    CountingConfig config(in);
    // A .qcf file may come from anywhere: its values are taken literally,
    // never expanded with this user's environment.
    config.SetExpandEnvVars(false);

    // A file is a configuration when the reader finds at least one of its
    // entries there (read into a document of its own, model or not): another
    // program's INI file, an SVG or a picture with its metadata hold lines of
    // the same form, but none of ours.  An empty file and a missing one are
    // configurations without a model; markup never is one.
    bool foreign = false;
    if (read == FileRead::read && isMarkup(bytes)) {
        foreign = true;
    } else if (read == FileRead::read && !bytes.empty()) {
        std::unique_ptr<CDocument> probe(new CDocument);
        probe->readEntries(config);
        foreign = config.entriesFound() == 0;
    }
    // A file that is no configuration at all leaves the document as it was,
    // so nothing is ever saved over it.
    if (read == FileRead::failed || read == FileRead::tooLarge || foreign) {
        const wxString message = read == FileRead::failed ? _("The configuration file %s could not be read.")
                                                           : _("The file %s is not an amplifier configuration.");
        if (!quiet)
            showMessage(wxString::Format(message, elided(path)), wxOK | wxICON_ERROR);
        if (refused != nullptr)
            *refused = true;
        return false;
    }

    reset();
    config.SetPath("/");
    const bool result = config.HasEntry("model");
    if (result)
        readEntries(config);
    documentFilename = path;
    return result;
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
