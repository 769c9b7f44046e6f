// Reading setup containers: containers made by mkqds (with Info-ZIP's zip) in
// the test fixture, and a few made in memory for the limits.
#include "ampsim_fixture.h"
#include "qdsformat.h"
#include "setupfile.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

const wxString kFixtures = QDS_FIXTURES;
const wxString kData = QDS_DATA;

// The CRC-16 of the test parts' byte sequences, computed outside this program.
const unsigned short kHallProgCrc = 0xADAB;
const unsigned short kHallDataCrc = 0xEFAC;

std::string readBytes(const wxString& path)
{
    wxFFile f(path, "rb");
    std::string bytes;
    if (f.IsOpened() && f.Length() > 0) {
        bytes.resize(static_cast<size_t>(f.Length()));
        f.Read(&bytes[0], bytes.size());
    }
    return bytes;
}

std::string bytesOf(const wxString& text)
{
    const wxCharBuffer b = text.To8BitData();
    return std::string(b.data(), b.length());
}

const char* failureName(QdsFailure f)
{
    switch (f) {
    case QdsFailure::None: return "None";
    case QdsFailure::CannotOpen: return "CannotOpen";
    case QdsFailure::BadHeader: return "BadHeader";
    case QdsFailure::CannotRead: return "CannotRead";
    case QdsFailure::TooLarge: return "TooLarge";
    case QdsFailure::Damaged: return "Damaged";
    case QdsFailure::MemberTooLarge: return "MemberTooLarge";
    case QdsFailure::WrongContent: return "WrongContent";
    case QdsFailure::StemDiffers: return "StemDiffers";
    case QdsFailure::MemberCount: return "MemberCount";
    case QdsFailure::SameRole: return "SameRole";
    }
    return "?";
}

TEST(SetupContainer, ValidContainersGiveBothPartsAndTheirCrcs)
{
    // The parts come back byte for byte (CR LF lines, and the lower part's
    // Latin-1 byte 0xE9 as one byte) and each in its role.
    const std::string prog = readBytes(kData + "/hall.prog");
    const std::string data = readBytes(kData + "/hall.data");
    ASSERT_FALSE(prog.empty());
    ASSERT_NE(data.find('\xE9'), std::string::npos);
    for (const char* name : {"stored.qds", "deflated.qds", "mixed.qds", "ignored.qds", "case-ok.qds"}) {
        SCOPED_TRACE(name);
        const QdsContents c = readSetupContainer(kFixtures + "/" + name);
        ASSERT_EQ(failureName(c.failure), std::string("None"));
        EXPECT_EQ(c.setupMembers, 2);
        EXPECT_EQ(bytesOf(c.upperText), prog);
        EXPECT_EQ(bytesOf(c.lowerText), data);
        EXPECT_EQ(c.crcUpper, kHallProgCrc);
        EXPECT_EQ(c.crcLower, kHallDataCrc);
    }
}

TEST(SetupContainer, EachBrokenContainerFailsWithItsOwnRule)
{
    struct Case
    {
        const char* file;
        QdsFailure failure;
        const char* member; // the member named in the result
        int setupMembers;   // as far as the first pass came
    };
    const Case cases[] = {
        {"missing.qds", QdsFailure::CannotOpen, "", 0},
        {"bad-header.qds", QdsFailure::BadHeader, "", 0},          // 32nd byte not zero
        {"three-members.qds", QdsFailure::MemberCount, "", 3},
        {"unequal-stems.qds", QdsFailure::StemDiffers, "hall-other.data", 2},
        {"case-stems.qds", QdsFailure::StemDiffers, "a.data", 2},  // A.prog and a.data
        {"folder-stem.qds", QdsFailure::StemDiffers, "sub\\hall.data", 2},
        {"wrong-content.qds", QdsFailure::WrongContent, "hall.bin", 2},
        {"same-roles.qds", QdsFailure::SameRole, "hall.data", 2},
        {"truncated.qds", QdsFailure::Damaged, "", 0},             // no directory left
        {"bad-crc.qds", QdsFailure::Damaged, "hall.prog", 2},      // CRC-32 mismatch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QdsContents r = readSetupContainer(kFixtures + "/" + c.file);
        EXPECT_EQ(failureName(r.failure), std::string(failureName(c.failure)));
        EXPECT_EQ(r.member, c.member);
        EXPECT_EQ(r.setupMembers, c.setupMembers);
        // A partly read setup never comes out.
        EXPECT_TRUE(r.upperText.empty() || r.lowerText.empty());
    }
}

// Reads `path` on a thread of its own; false when the read has not ended
// within `ms` (the reader is then left waiting, and the test fails instead
// of hanging).
bool readsWithin(const wxString& path, unsigned ms, QdsContents* result)
{
    auto done = std::make_shared<std::promise<QdsContents>>();
    std::future<QdsContents> read = done->get_future();
    std::thread([done, path] { done->set_value(readSetupContainer(path)); }).detach();
    if (read.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready)
        return false;
    *result = read.get();
    return true;
}

TEST(SetupContainer, PathThatNamesADeviceIsNotRead)
{
    // A configuration file may name a serial port or a pipe as a setup file;
    // neither ever sends a header, so a read there would wait for ever.
    AmpSimFixture sim("--silent");
    ASSERT_TRUE(sim.running()) << sim.error();
    const std::string pipeName = "\\\\.\\pipe\\qv-setup-" + std::to_string(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                         4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    for (const std::string& path : {sim.device(), pipeName}) {
        SCOPED_TRACE(path);
        QdsContents r;
        if (!readsWithin(path, 5000, &r)) {
            ADD_FAILURE() << "the read waits for the device";
            continue;
        }
        EXPECT_EQ(failureName(r.failure), std::string("CannotOpen"));
    }
    CloseHandle(pipe);
}

// A container in memory: the header, then `archive` scrambled.
std::vector<unsigned char> containerOf(std::vector<unsigned char> archive)
{
    qds::scramble(archive.data(), archive.size());
    std::vector<unsigned char> file(qds::kHeaderSize + archive.size());
    std::memcpy(file.data(), qds::kHeader, qds::kHeaderSize);
    if (!archive.empty())
        std::memcpy(file.data() + qds::kHeaderSize, archive.data(), archive.size());
    return file;
}

TEST(SetupContainer, HeaderAloneOrShorter)
{
    // Only the header: an empty archive, so no setup member.
    const std::vector<unsigned char> header = containerOf({});
    QdsContents r = readSetupContainer(header.data(), header.size());
    EXPECT_EQ(failureName(r.failure), std::string("MemberCount"));
    EXPECT_EQ(r.setupMembers, 0);

    r = readSetupContainer(header.data(), header.size() - 1);
    EXPECT_EQ(failureName(r.failure), std::string("BadHeader"));

    // Garbage behind a good header is a damaged archive, not a crash.
    const std::vector<unsigned char> garbage = containerOf(std::vector<unsigned char>(100, 0x50));
    r = readSetupContainer(garbage.data(), garbage.size());
    EXPECT_EQ(failureName(r.failure), std::string("Damaged"));
}

TEST(SetupContainer, OversizedContainerIsRefusedBeforeItIsRead)
{
    std::vector<unsigned char> file = containerOf({});
    file.resize(kMaxContainerSize + 1, 0);
    const QdsContents r = readSetupContainer(file.data(), file.size());
    EXPECT_EQ(failureName(r.failure), std::string("TooLarge"));
}

TEST(SetupContainer, MemberThatUnpacksBeyondTheLimitIsRefused)
{
    // 17 MiB of zero tokens deflate to a few kilobytes: a small container that
    // would make the reader allocate far more than any real setup needs.
    wxMemoryOutputStream out;
    {
        wxZipOutputStream zip(out, 9);
        std::string tokens;
        for (int i = 0; i < 65536 / 5; ++i)
            tokens += "0x00,";
        zip.PutNextEntry("big.prog");
        for (size_t written = 0; written <= kMaxMemberSize; written += tokens.size())
            zip.Write(tokens.data(), tokens.size());
        zip.PutNextEntry("big.data");
        zip.Write("0x01,", 5);
        zip.Close();
    }
    std::vector<unsigned char> archive(out.GetLength());
    out.CopyTo(archive.data(), archive.size());
    ASSERT_LT(archive.size(), 1u << 20);
    const std::vector<unsigned char> file = containerOf(archive);
    const QdsContents r = readSetupContainer(file.data(), file.size());
    EXPECT_EQ(failureName(r.failure), std::string("MemberTooLarge"));
    EXPECT_EQ(r.member, "big.prog");
}

// Containers spoilt as a bad disk or a cut download spoils them: the archive
// behind the header with bytes changed, lost or put in, its length fields set
// to their extremes, cut off.  Each read must end, with a failure or with a
// whole setup: never a partly read one, and never an answer that took long.
TEST(SetupContainer, SpoiltContainersEndInAFailureOrAWholeSetup)
{
    std::vector<std::vector<unsigned char>> archives;
    for (const char* name : {"stored.qds", "deflated.qds", "mixed.qds"}) {
        const std::string bytes = readBytes(kFixtures + "/" + name);
        ASSERT_GT(bytes.size(), qds::kHeaderSize) << name;
        std::vector<unsigned char> archive(bytes.begin() + qds::kHeaderSize, bytes.end());
        qds::scramble(archive.data(), archive.size());  // back to the plain archive
        archives.push_back(archive);
    }
    const std::string prog = readBytes(kData + "/hall.prog");
    const std::string data = readBytes(kData + "/hall.data");
    std::mt19937 random(2026);
    auto below = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
    int whole = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<unsigned char> archive = archives[below(archives.size())];
        for (int change = 1 + below(4); change > 0; --change) {
            const size_t at = below(archive.size());
            switch (below(6)) {
            case 0:  // a byte changed
                archive[at] = static_cast<unsigned char>(random());
                break;
            case 1:  // a 16- or 32-bit field at its extremes
                for (size_t k = 0; k < 2u + 2u * below(2) && at + k < archive.size(); ++k)
                    archive[at + k] = below(2) ? 0xFF : 0x00;
                break;
            case 2:  // bytes lost
                archive.erase(archive.begin() + at, archive.begin() + std::min(archive.size(), at + 1 + below(64)));
                break;
            case 3:  // bytes put in
                archive.insert(archive.begin() + at, 1 + below(64), static_cast<unsigned char>(random()));
                break;
            case 4:  // cut off
                archive.resize(at);
                break;
            default:  // a bit flipped
                if (!archive.empty())
                    archive[at] ^= static_cast<unsigned char>(1u << below(8));
                break;
            }
            if (archive.empty())
                break;
        }
        const std::vector<unsigned char> file = containerOf(archive);
        const auto start = std::chrono::steady_clock::now();
        const QdsContents r = readSetupContainer(file.data(), file.size());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (r.failure == QdsFailure::None) {
            // Only the setup the container holds: a spoilt part is caught by
            // its CRC-32, so what comes out is the parts as they were made.
            ++whole;
            EXPECT_EQ(r.setupMembers, 2);
            EXPECT_EQ(bytesOf(r.upperText), prog);
            EXPECT_EQ(bytesOf(r.lowerText), data);
        } else {
            EXPECT_TRUE(r.upperText.empty() || r.lowerText.empty());
        }
    }
    // Spoilt parts the archive does not check (its extra fields and
    // comments) still give a setup; most spoilt containers fail.
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, 3000);
}

} // namespace
