// Reading a setup container (.qds): the header, the scrambled ZIP archive
// behind it, and the rules that make its members one valid setup.  Needs no
// window: the upload shows a message for the rule that failed.
#pragma once

#include <wx/string.h>

#include <cstddef>

// Which rule a container broke (None: it is valid).
enum class QdsFailure
{
    None,
    CannotOpen,     // the file does not open for reading, or the path names
                    // a device (a serial port, a pipe) rather than a file
    BadHeader,      // shorter than 32 bytes, or the header differs
    CannotRead,     // the rest of the file cannot be read whole
    TooLarge,       // the file is larger than kMaxContainerSize
    Damaged,        // the archive, or a setup member, cannot be read to its end
                    // (truncated, damaged data, CRC-32 mismatch); `member` names
                    // the member when the archive's directory was readable
    MemberTooLarge, // a setup member unpacks to more than kMaxMemberSize (`member`)
    WrongContent,   // a member is neither ignored nor a setup member (`member`)
    StemDiffers,    // a setup member's stem differs from the first one's (`member`)
    MemberCount,    // not exactly two setup members
    SameRole,       // both setup members are upper, or both lower (`member`: the second)
};

// A container is outside input: these caps keep a crafted file from making the
// program allocate without bound.
constexpr std::size_t kMaxContainerSize = 64u << 20; // the whole file
constexpr std::size_t kMaxMemberSize = 16u << 20;    // one setup member, unpacked

struct QdsContents
{
    QdsFailure failure = QdsFailure::None;
    // The member that broke a rule, as its name reads in the archive (folders
    // separated by backslashes).  Only ever shown, never used as a path.
    wxString member;
    // Setup members the first pass over the archive saw, the one that broke a
    // rule included: when it is not 2 the count rule failed too (the upload
    // reports it after a wrong member).
    int setupMembers = 0;
    // The part texts, one character per member byte (U+0000 to U+00FF; a byte
    // above 0x7F stays that byte: send them with To8BitData, never as UTF-8).
    wxString upperText;
    wxString lowerText;
    unsigned short crcUpper = 0;
    unsigned short crcLower = 0;

    bool ok() const { return failure == QdsFailure::None; }
};

// Reads the container file at `path`.
QdsContents readSetupContainer(const wxString& path);

// Checks a container held in memory (the whole file: header and archive).
QdsContents readSetupContainer(const unsigned char* file, std::size_t size);
