// mkqds: makes a setup container (.qds) from two part files or from generated
// parts.  Info-ZIP's zip packs the parts into an archive, so the configurator
// is tested against archives written by an independent ZIP implementation;
// mkqds then puts the header in front and scrambles the archive with the
// container key.  Fault switches make each kind of broken container.
#include "qdsformat.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Printed whole for --help and appended to the messages for an unknown switch and a wrong count of
// file arguments.
const char kUsage[] =
    "usage: mkqds [switches] OUTPUT.qds [UPPER_PART LOWER_PART]\n"
    "Packs two part files (or, with --generate, two generated parts) as a setup\n"
    "container.  Members are named after the part files, or STEM.prog (upper part,\n"
    "capital X tokens) and STEM.data (lower part, small x tokens) when generated.\n"
    "  --generate N       generate both parts with about N bytes of tokens each\n"
    "  --name STEM        stem of generated parts' members (default: setup)\n"
    "  --upper-name NAME  member name of the upper part (may hold folders: a/b.prog)\n"
    "  --lower-name NAME  member name of the lower part\n"
    "  --method M         stored, deflated (default) or mixed (upper deflated,\n"
    "                     lower stored)\n"
    "  --add NAME         add a further member NAME holding a short text\n"
    "broken containers:\n"
    "  --bad-header       the header's 32nd byte is a blank instead of zero\n"
    "  --three-members    a third setup member with the same stem\n"
    "  --unequal-stems    the lower part's member gets another stem\n"
    "  --same-roles       the lower part is written with capital X tokens\n"
    "  --truncate         the archive is cut in half, losing its directory\n"
    "  --bad-crc          a data byte of the first member is changed after packing\n"
    "                     (its CRC-32 no longer matches; use with --method stored)\n";

// The work folder of this run, removed on every way out.
fs::path workFolder;

// Every error leaves through here with exit status 2, after removing the work folder if one has
// been made. That is why main sets workFolder as soon as mkdtemp succeeds and clears it once the
// folder is gone.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "mkqds: %s\n", message.c_str());
    if (!workFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(workFolder, ignored);
    }
    std::exit(2);
}

struct Options
{
    std::string output;
    std::string upperFile, lowerFile;
    // A negative value means the parts come from files. parse accepts only counts of zero or more.
    long generate = -1;
    std::string stem = "setup";
    std::string upperName, lowerName;
    std::string method = "deflated";
    std::vector<std::string> extra;
    bool badHeader = false, threeMembers = false, unequalStems = false, sameRoles = false;
    bool truncate = false, badCrc = false;
};

Options parse(int argc, char** argv)
{
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the switch's value by advancing i past it, so the value is never read again as a
        // switch or a file. A switch given last, with no value after it, fails.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--generate") {
            const std::string v = value();
            char* end = nullptr;
            o.generate = std::strtol(v.c_str(), &end, 10);
            // A nonzero *end rejects trailing text, so "12k" fails and "12" passes.
            if (*end != 0 || o.generate < 0)
                fail("--generate needs a byte count");
        } else if (a == "--name") o.stem = value();
        else if (a == "--upper-name") o.upperName = value();
        else if (a == "--lower-name") o.lowerName = value();
        else if (a == "--method") o.method = value();
        else if (a == "--add") o.extra.push_back(value());
        else if (a == "--bad-header") o.badHeader = true;
        else if (a == "--three-members") o.threeMembers = true;
        else if (a == "--unequal-stems") o.unequalStems = true;
        else if (a == "--same-roles") o.sameRoles = true;
        else if (a == "--truncate") o.truncate = true;
        else if (a == "--bad-crc") o.badCrc = true;
        else if (a == "--help" || a == "-h") { std::fputs(kUsage, stdout); std::exit(0); }
        else if (!a.empty() && a[0] == '-') fail("unknown switch " + a + "\n" + kUsage);
        else positional.push_back(a);
    }
    if (o.method != "stored" && o.method != "deflated" && o.method != "mixed")
        fail("--method is stored, deflated or mixed");
    // With --generate only OUTPUT is allowed, so one argument. Without it, OUTPUT and both part
    // files make three.
    if (o.generate >= 0 ? positional.size() != 1 : positional.size() != 3)
        fail(std::string("give the output file and either two part files or --generate\n") + kUsage);
    o.output = positional[0];
    if (o.generate < 0) {
        o.upperFile = positional[1];
        o.lowerFile = positional[2];
    }
    return o;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    // Creates the folders a member name such as a/b.prog needs inside the work folder, so zip
    // stores the name with its folders.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        fail("cannot write " + path.string());
}

// A part text of about `size` bytes: lines of sixteen tokens "0X3A," (or
// "0x3a,") ending in CR LF, with bytes from a fixed-seed generator, so the same
// switches always give the same parts.
std::string generatePart(long size, bool capitalX, unsigned seed)
{
    std::string text;
    text.reserve(static_cast<size_t>(size) + 8);
    unsigned state = seed;
    int onLine = 0;
    char token[8];
    // Stops once another 5-byte token no longer fits. For example, size 12 gives two one-token
    // lines of 6 bytes ("0X..\r\n") and stops at 12.
    while (static_cast<long>(text.size()) + 5 <= size) {
        state = state * 1103515245u + 12345u;
        const unsigned value = (state >> 16) & 0xFF;
        ++onLine;
        // Ends the line early when this token, its LF and one more token (5 + 1 + 5) would pass
        // size. The last token then carries the CR.
        const bool endOfLine = onLine == 16 || static_cast<long>(text.size()) + 11 > size;
        // Each token is 5 characters plus the terminating NUL, which fits token[8]. Only the final
        // token's ',' becomes '\r'.
        std::snprintf(token, sizeof token, capitalX ? "0X%02X%c" : "0x%02x%c", value, endOfLine ? '\r' : ',');
        text += token;
        if (endOfLine) {
            // The LF is left off when the CR already reaches size. With size 5 the text is a
            // single token ending in a bare CR.
            if (static_cast<long>(text.size()) < size)
                text += '\n';
            onLine = 0;
        }
    }
    return text;
}

// Runs Info-ZIP's zip in `folder` (no shell: member names go to it as plain
// arguments).  `level` is "-0" (store) or "-9" (deflate).
void runZip(const fs::path& folder, const std::string& level, const std::vector<std::string>& members)
{
    // -X leaves out extra file attributes and -D adds no folder entries. Later calls in the same
    // folder add to the same archive.zip.
    std::vector<std::string> args = {"zip", "-q", "-X", "-D", level, "archive.zip"};
    args.insert(args.end(), members.begin(), members.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        fail("cannot start zip");
    if (child == 0) {
        // Info-ZIP reads default switches from these environment variables. Clearing them keeps
        // the archive determined by the arguments alone.
        unsetenv("ZIPOPT");
        unsetenv("ZIP");
        // Member names are relative to the work folder, so zip must run inside it. The 126 and 127
        // exits reach the parent as a nonzero status and become "zip failed".
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        execvp("zip", argv.data());
        std::perror("mkqds: zip (Debian package zip)");
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("zip failed");
}

// The name up to its last dot, for example "setup.prog" gives "setup". With no dot the whole name
// is the stem.
std::string stemOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The name from its last dot, dot included, for example ".data". With no dot it is empty, so a
// rebuilt name gets no extension.
std::string extensionOf(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Changes one byte in the middle of the first member's data, which the local
// header at the start of the archive locates.
void damageFirstMember(std::string& archive)
{
    auto u16 = [&](size_t at) { return static_cast<unsigned char>(archive[at]) | static_cast<unsigned char>(archive[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return static_cast<unsigned long>(u16(at)) | static_cast<unsigned long>(u16(at + 2)) << 16; };
    // The ZIP local header signature must sit at offset 0. Its fixed part is 30 bytes long.
    if (archive.size() < 30 || u32(0) != 0x04034b50)
        fail("no local header at the start of the archive");
    const unsigned long compressed = u32(18);
    // Data starts after the fixed header, the name (length at 26) and the extra field (length at
    // 28). The compressed size comes from offset 18.
    const size_t data = 30 + u16(26) + u16(28);
    if (compressed == 0 || data + compressed > archive.size())
        fail("the first member has no data to damage");
    // Flips the low bit of the middle data byte. For example, compressed size 100 with a 10-byte
    // name gives data at 40 and the changed byte at 90.
    archive[data + compressed / 2] ^= 0x01;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);

    std::string upper, lower, upperName, lowerName;
    if (o.generate >= 0) {
        // Different seeds give the two parts different bytes, and repeated runs give the same
        // bytes.
        upper = generatePart(o.generate, true, 1u);
        lower = generatePart(o.generate, false, 2u);
        upperName = o.stem + ".prog";
        lowerName = o.stem + ".data";
    } else {
        upper = readFile(o.upperFile);
        lower = readFile(o.lowerFile);
        upperName = fs::path(o.upperFile).filename().string();
        lowerName = fs::path(o.lowerFile).filename().string();
    }
    if (!o.upperName.empty())
        upperName = o.upperName;
    if (!o.lowerName.empty())
        lowerName = o.lowerName;
    // For example, "setup.data" becomes "setup-other.data".
    if (o.unequalStems)
        lowerName = stemOf(lowerName) + "-other" + extensionOf(lowerName);
    // Turns each "0x" into "0X", so the lower part uses the upper part's prefix. The hex digits
    // keep their case.
    if (o.sameRoles)
        for (size_t i = 0; i + 1 < lower.size(); ++i)
            if (lower[i] == '0' && lower[i + 1] == 'x')
                lower[i + 1] = 'X';

    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-ended buffer.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mkqds.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        fail("cannot create a work folder");
    const fs::path work = buffer.data();
    workFolder = work;

    writeFile(work / upperName, upper);
    writeFile(work / lowerName, lower);
    std::vector<std::string> others;
    if (o.threeMembers) {
        // Differs from a *.prog upper name only in the case of its extension, so it shares the
        // stem. It is refused when it would overwrite one of the two parts.
        const std::string third = stemOf(upperName) + ".PROG";
        if (third == upperName || third == lowerName)
            fail("--three-members needs an upper member not named *.PROG");
        writeFile(work / third, upper);
        others.push_back(third);
    }
    // Each extra member holds one token line. Extras go into a separate zip run below, after the
    // two parts.
    for (const std::string& name : o.extra) {
        writeFile(work / name, "0x00,\r\n");
        others.push_back(name);
    }

    // Mixed needs two runs because one zip call uses one level for every member. The second run
    // adds to the archive the first made.
    if (o.method == "mixed") {
        runZip(work, "-9", {upperName});
        runZip(work, "-0", {lowerName});
    } else {
        runZip(work, o.method == "stored" ? "-0" : "-9", {upperName, lowerName});
    }
    if (!others.empty())
        runZip(work, o.method == "stored" ? "-0" : "-9", others);

    std::string archive = readFile((work / "archive.zip").string());
    // The archive is already in memory, so the folder goes before the faults are applied. Clearing
    // workFolder stops fail from removing it again.
    fs::remove_all(work);
    workFolder.clear();

    if (o.badCrc)
        damageFirstMember(archive);
    if (o.truncate)
        archive.resize(archive.size() / 2);

    std::string header(qds::kHeader, qds::kHeaderSize);
    if (o.badHeader)
        header[qds::kHeaderSize - 1] = ' ';
    // Only the archive bytes are scrambled, in place, after every fault is applied. The plain
    // header is then put in front.
    qds::scramble(reinterpret_cast<unsigned char*>(&archive[0]), archive.size());
    writeFile(o.output, header + archive);
    return 0;
}
