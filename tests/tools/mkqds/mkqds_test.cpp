// mkqds: the containers it makes, unscrambled, are archives that Info-ZIP's
// unzip reads (or, for the damaged kinds, refuses), with the members asked for.
#include "qdsformat.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exit code, or -1 when a signal ended the program or no pipe could be made.
struct Run
{
    int status;
    std::string out;
};

// Runs a program with its arguments (no shell) and collects its output.
Run run(std::vector<std::string> args)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {-1, ""};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        // execvp searches PATH, so "unzip" is found as in a shell; if nothing can be run, the
        // status is 127.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Run r{-1, ""};
    char buffer[4096];
    ssize_t n;
    // Reads to end of file before waiting, so a child with more output than the pipe holds cannot
    // block forever; stderr is not collected.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        r.out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The line of unzip's listing that ends with `name`.
std::string lineOf(const std::string& listing, const std::string& name)
{
    // The space before the name and the newline after it keep "setup.prog" from matching inside a
    // longer name.
    const size_t at = listing.find(" " + name + "\n");
    if (at == std::string::npos)
        return std::string();
    // The line starts after the previous newline, or at 0 for the first line, and ends before the
    // space before the name; for example "-rw stor 24 setup.prog\n" gives "-rw stor 24".
    const size_t start = listing.rfind('\n', at);
    return listing.substr(start == std::string::npos ? 0 : start + 1, at - (start == std::string::npos ? 0 : start + 1));
}

class Mkqds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mkqds_tests.XXXXXX";
        // A failed assertion in SetUp ends the test before its body runs.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes a container with generated parts of 1000 bytes and the given
    // switches, checks its header and writes its unscrambled archive.
    fs::path make(const std::vector<std::string>& switches, std::string* header = nullptr)
    {
        // Each call uses the same file names and overwrites the last result, so callers read what
        // they need from one archive before making the next.
        const fs::path qds = dir_ / "c.qds";
        std::vector<std::string> args = {MKQDS, qds.string(), "--generate", "1000"};
        args.insert(args.end(), switches.begin(), switches.end());
        EXPECT_EQ(run(args).status, 0);
        std::string bytes = readFile(qds);
        EXPECT_GE(bytes.size(), qds::kHeaderSize);
        if (header)
            *header = bytes.substr(0, qds::kHeaderSize);
        std::string archive = bytes.substr(qds::kHeaderSize);
        // Scrambling the bytes after the header once more undoes the container's scrambling and
        // leaves a plain zip archive.
        qds::scramble(reinterpret_cast<unsigned char*>(&archive[0]), archive.size());
        const fs::path zip = dir_ / "c.zip";
        std::ofstream(zip, std::ios::binary) << archive;
        return zip;
    }

    fs::path dir_;
};

TEST_F(Mkqds, ArchivesThatUnzipReads)
{
    struct Case
    {
        std::vector<std::string> switches;
        std::vector<std::string> methods; // as unzip's listing shows each member
    };
    const Case cases[] = {
        {{"--method", "stored"}, {"stor", "stor"}},
        {{"--method", "deflated"}, {"def", "def"}},
        {{"--method", "mixed"}, {"def", "stor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches[1]);
        std::string header;
        const fs::path zip = make(c.switches, &header);
        EXPECT_EQ(header, std::string(qds::kHeader, qds::kHeaderSize));
        // -tqq quietly tests every member; status 0 means unzip found no error.
        EXPECT_EQ(run({"unzip", "-tqq", zip.string()}).status, 0);
        // unzip -Z prints a zipinfo listing whose lines show each member's method as stor or def;
        // with mixed, setup.prog is deflated and setup.data is stored.
        const std::string listing = run({"unzip", "-Z", zip.string()}).out;
        EXPECT_NE(lineOf(listing, "setup.prog").find(c.methods[0]), std::string::npos) << listing;
        EXPECT_NE(lineOf(listing, "setup.data").find(c.methods[1]), std::string::npos) << listing;
    }
}

TEST_F(Mkqds, GeneratedPartsAreTheSameEveryRunAndMarkTheirRoles)
{
    const fs::path zip = make({});
    const std::string upper = run({"unzip", "-p", zip.string(), "setup.prog"}).out;
    const std::string lower = run({"unzip", "-p", zip.string(), "setup.data"}).out;
    // A generated part comes within 20 bytes of the 1000 asked for.
    EXPECT_LE(upper.size(), 1000u);
    EXPECT_GT(upper.size(), 980u);
    // The upper part uses only 0X and the lower part only 0x: the case of the prefix marks the
    // part's role.
    EXPECT_NE(upper.find("0X"), std::string::npos);
    EXPECT_EQ(upper.find("0x"), std::string::npos);
    EXPECT_NE(lower.find("0x"), std::string::npos);
    EXPECT_EQ(lower.find("0X"), std::string::npos);
    const fs::path again = make({});
    EXPECT_EQ(run({"unzip", "-p", again.string(), "setup.prog"}).out, upper);
}

TEST_F(Mkqds, BrokenKinds)
{
    std::string header;
    make({"--bad-header"}, &header);
    // --bad-header keeps the first 31 bytes and puts a space at byte 31.
    EXPECT_EQ(header.substr(0, 31), std::string(qds::kHeader, 31));
    EXPECT_EQ(header[31], ' ');

    // A truncated archive and a stored one with a wrong CRC must both fail unzip's test.
    EXPECT_NE(run({"unzip", "-tqq", make({"--truncate"}).string()}).status, 0);
    EXPECT_NE(run({"unzip", "-tqq", make({"--bad-crc", "--method", "stored"}).string()}).status, 0);

    struct Case
    {
        std::vector<std::string> switches;
        std::string names; // unzip -Z1: one name a line
    };
    const Case cases[] = {
        {{"--three-members"}, "setup.prog\nsetup.data\nsetup.PROG\n"},
        {{"--unequal-stems"}, "setup.prog\nsetup-other.data\n"},
        {{"--upper-name", "A.prog", "--lower-name", "sub/a.data", "--add", "readme.TXT"},
         "A.prog\nsub/a.data\nreadme.TXT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        // -Z1 lists one name per line in archive order, so the extra, renamed and added members
        // must appear exactly as given.
        EXPECT_EQ(run({"unzip", "-Z1", make(c.switches).string()}).out, c.names);
    }
    const fs::path same = make({"--same-roles"});
    // With --same-roles the data member has no 0x, so it is marked as an upper part too.
    EXPECT_EQ(run({"unzip", "-p", same.string(), "setup.data"}).out.find("0x"), std::string::npos);
}

} // namespace
