#include "setupfile.h"

#include "qdsformat.h"
#include "setupcodec.h"

#include <wx/file.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/regex.h>
#include <wx/zipstrm.h>

#include <cstring>
#include <memory>
#include <vector>

#include <io.h>
#include <windows.h>

namespace {

class SetupMemberNames
{
public:
    SetupMemberNames()
        : ignored_("(\\.xml$|\\.txt$|\\.qdinfo$|\\.chm$)", wxRE_EXTENDED | wxRE_ICASE)
        , setup_("^(.*)(\\.prog$|\\.data$)", wxRE_EXTENDED | wxRE_ICASE)
    {
    }

    // Members ending in .xml, .txt, .qdinfo or .chm (any case) take no part.
    bool isIgnored(const wxString& name) const { return ignored_.Matches(name); }

    // A setup member ends in .prog or .data (any case); its stem is what
    // comes before that ending.
    bool isSetupMember(const wxString& name, wxString* stem) const
    {
        if (!setup_.Matches(name))
            return false;
        *stem = setup_.GetMatch(name, 1);
        return true;
    }

private:
    wxRegEx ignored_;
    wxRegEx setup_;
};

// Reads the current member of `zip` to its end: true only when every byte
// arrived and the stored length and CRC-32 agree.
QdsFailure readMember(wxZipInputStream& zip, const wxZipEntry& entry, wxString* text)
{
    if (entry.GetSize() > static_cast<wxFileOffset>(kMaxMemberSize))
        return QdsFailure::MemberTooLarge;
    std::vector<char> bytes;
    char chunk[65536];
    while (zip.IsOk()) {
        zip.Read(chunk, sizeof chunk);
        const size_t got = zip.LastRead();
        // The stored size is not trusted: the count that arrives is capped too.
        if (bytes.size() + got > kMaxMemberSize)
            return QdsFailure::MemberTooLarge;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // The stream ends with EOF only after it has checked length and CRC-32.
    if (!zip.Eof())
        return QdsFailure::Damaged;
    *text = wxString::From8BitData(bytes.data(), bytes.size());
    return QdsFailure::None;
}

// First pass over the archive: every member that is not ignored must be a
// setup member with the stem of the first one, and there must be two.
void checkMembers(const unsigned char* archive, size_t size, const SetupMemberNames& names, QdsContents& result)
{
    wxMemoryInputStream memory(archive, size);
    wxZipInputStream zip(memory, wxConvLocal);
    wxString stemToMatch;
    for (;;) {
        std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        if (!entry) {
            if (!zip.Eof()) {
                result.failure = QdsFailure::Damaged;
                return;
            }
            break;
        }
        const wxString name = entry->GetName();
        if (names.isIgnored(name))
            continue;
        wxString stem;
        if (!names.isSetupMember(name, &stem)) {
            result.failure = QdsFailure::WrongContent;
            result.member = name;
            return;
        }
        ++result.setupMembers;
        // While no non-empty stem is known, each member's own stem is taken.
        if (stemToMatch.empty())
            stemToMatch = stem;
        if (stem != stemToMatch) {
            result.failure = QdsFailure::StemDiffers;
            result.member = name;
            return;
        }
    }
    if (result.setupMembers != 2)
        result.failure = QdsFailure::MemberCount;
}

// Second pass: reads both setup members and gives each its role by the case
// of the x in its last token.
void readParts(const unsigned char* archive, size_t size, const SetupMemberNames& names, QdsContents& result)
{
    wxMemoryInputStream memory(archive, size);
    wxZipInputStream zip(memory, wxConvLocal);
    bool haveUpper = false;
    bool haveLower = false;
    for (;;) {
        std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        if (!entry)
            break; // the first pass has seen the whole directory
        const wxString name = entry->GetName();
        if (names.isIgnored(name))
            continue;
        wxString text;
        const QdsFailure read = readMember(zip, *entry, &text);
        if (read != QdsFailure::None) {
            result.failure = read;
            result.member = name;
            return;
        }
        bool upper = false;
        const unsigned short crc = calculateCRC(text, upper);
        if (upper ? haveUpper : haveLower) {
            result.failure = QdsFailure::SameRole;
            result.member = name;
            return;
        }
        (upper ? haveUpper : haveLower) = true;
        (upper ? result.upperText : result.lowerText) = text;
        (upper ? result.crcUpper : result.crcLower) = crc;
    }
}

// Unscrambles the archive in place and applies the member rules to it.
void checkArchive(std::vector<unsigned char>& archive, QdsContents& result)
{
    // A file that is only the header holds an empty archive: no setup member.
    if (archive.empty()) {
        result.failure = QdsFailure::MemberCount;
        return;
    }
    qds::scramble(archive.data(), archive.size());
    // The rules are reported by the caller's own messages: the toolkit's log
    // would only add a second, technical message about the same archive.
    wxLogNull quiet;
    const SetupMemberNames names;
    checkMembers(archive.data(), archive.size(), names, result);
    if (result.ok())
        readParts(archive.data(), archive.size(), names, result);
}

// The 32 bytes compare as one zero-terminated line with the header text, so a
// 32nd byte other than zero breaks the header too.
bool isHeader(const unsigned char* bytes) { return std::memcmp(bytes, qds::kHeader, qds::kHeaderSize) == 0; }

} // namespace

QdsContents readSetupContainer(const unsigned char* file, std::size_t size)
{
    QdsContents result;
    if (size < qds::kHeaderSize || !isHeader(file))
        result.failure = QdsFailure::BadHeader;
    else if (size > kMaxContainerSize)
        result.failure = QdsFailure::TooLarge;
    if (!result.ok())
        return result;
    std::vector<unsigned char> archive(file + qds::kHeaderSize, file + size);
    checkArchive(archive, result);
    return result;
}

QdsContents readSetupContainer(const wxString& path)
{
    QdsContents result;
    wxFile file;
    {
        wxLogNull quiet; // the caller reports a file that does not open
        if (!file.Open(path, wxFile::read)) {
            result.failure = QdsFailure::CannotOpen;
            return result;
        }
    }
    // The path comes from a configuration file and may name a device (a
    // serial port, a pipe) rather than a file: a read there can wait for ever.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()))) != FILE_TYPE_DISK) {
        result.failure = QdsFailure::CannotOpen;
        return result;
    }
    unsigned char header[qds::kHeaderSize];
    if (file.Read(header, sizeof header) != static_cast<ssize_t>(sizeof header) || !isHeader(header)) {
        result.failure = QdsFailure::BadHeader;
        return result;
    }
    const wxFileOffset length = file.Length();
    if (length < static_cast<wxFileOffset>(qds::kHeaderSize)) {
        result.failure = QdsFailure::CannotRead;
        return result;
    }
    if (length > static_cast<wxFileOffset>(kMaxContainerSize)) {
        result.failure = QdsFailure::TooLarge;
        return result;
    }
    std::vector<unsigned char> archive(static_cast<size_t>(length) - qds::kHeaderSize);
    if (!archive.empty() && file.Read(archive.data(), archive.size()) != static_cast<ssize_t>(archive.size())) {
        result.failure = QdsFailure::CannotRead;
        return result;
    }
    checkArchive(archive, result);
    return result;
}
