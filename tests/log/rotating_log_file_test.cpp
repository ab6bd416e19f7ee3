// The log file: header, appending, setting aside older files, rotation, cut lines, and what
// failures to open, rotate or write cost.
#include "log/rotating_log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <regex>

#include "support/temp_folder.h"

namespace pivora {
namespace {

// Used as a limit out of reach where rotation should not interfere, and as the real limit in the
// boundary test.
constexpr std::size_t twoMiB = 2 * 1024 * 1024;

class RotatingLogFileTest : public ::testing::Test {
protected:
    std::filesystem::path at(const std::string& name) const { return folder_.path() / name; }
    std::vector<std::string> namesInFolder() const { return fileNames(folder_.path()); }

    // Must stay declared before file_, which is initialized through at() and so needs the folder's
    // path.
    TempFolder folder_;
    const std::filesystem::path file_ = at("PivoraPoC.log");
    // The constant has no line feed; this is the header as it stands in a file.
    const std::string header_ = std::string(RotatingLogFile::header) + "\n";
};

TEST_F(RotatingLogFileTest, FirstStartWritesOnlyTheHeaderThenEachLine) {
    // Constructing is enough to create the file and its header; the first check runs before any
    // append().
    RotatingLogFile log(file_, twoMiB, 2);
    EXPECT_EQ(readFile(file_), header_);
    log.append("10:00:00.000 FIRST");
    // A line feed inside the text is written as it is; append() adds just one at the end.
    log.append("10:00:00.001 multi\nline");
    EXPECT_EQ(readFile(file_), header_ + "10:00:00.000 FIRST\n10:00:00.001 multi\nline\n");
    EXPECT_FALSE(log.lastError().has_value());
    EXPECT_EQ(namesInFolder(), std::vector<std::string>{"PivoraPoC.log"});
}

TEST_F(RotatingLogFileTest, TellsAnOwnFileByItsHeader) {
    // What becomes of a file found at the path: continued, renamed to the legacy name, or replaced
    // by a new one with nothing kept.
    enum class Fate { appended, setAside, deleted };
    struct Case {
        const char* name;
        std::string contents;
        Fate fate;
    } const cases[] = {
        {"header and lines", header_ + "old\n", Fate::appended},
        {"header without its line feed", std::string(RotatingLogFile::header), Fate::appended},
        {"header cut short", header_.substr(0, 20), Fate::setAside},
        {"another text", "some other log\n", Fate::setAside},
        {"empty", "", Fate::deleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case set aside. A leftover would occupy the plain legacy name and
        // also show up in the exact folder listings.
        std::filesystem::remove_all(file_.parent_path() / "PivoraPoC.legacy.log");
        writeFile(file_, c.contents);
        {
            RotatingLogFile log(file_, twoMiB, 2);
            log.append("new");
        }
        switch (c.fate) {
            case Fate::appended:
                // Appending goes on at the very end of the old contents. In the case without a
                // line feed, "new" therefore directly follows the header's text.
                EXPECT_EQ(readFile(file_), c.contents + "new\n");
                EXPECT_EQ(namesInFolder(), std::vector<std::string>{"PivoraPoC.log"});
                break;
            case Fate::setAside:
                EXPECT_EQ(readFile(file_), header_ + "new\n");
                EXPECT_EQ(readFile(at("PivoraPoC.legacy.log")), c.contents);
                break;
            // An empty file holds nothing to keep, so no legacy file may appear.
            case Fate::deleted:
                EXPECT_EQ(readFile(file_), header_ + "new\n");
                EXPECT_EQ(namesInFolder(), std::vector<std::string>{"PivoraPoC.log"});
                break;
        }
    }
}

// The size counts from the file's length: a line that exactly fills it is written there.
TEST_F(RotatingLogFileTest, AppendsToAHeadedFileFromItsLength) {
    const std::string before = header_ + "10:00:00.000 OLD\n";
    writeFile(file_, before);
    // Leaves room for exactly four bytes, the length of "new" and its line feed. Two more bytes
    // for "x" would pass the limit, so the file is rotated before "x" is written, and "x" starts
    // the next file.
    RotatingLogFile log(file_, before.size() + 4, 2);
    log.append("new");
    EXPECT_EQ(readFile(file_), before + "new\n");
    log.append("x");
    EXPECT_EQ(readFile(at("PivoraPoC.1.log")), before + "new\n");
    EXPECT_EQ(readFile(file_), header_ + "x\n");
}

// Local time as eight digits, a hyphen and six digits, the form that the legacy names are matched
// against. These 15 characters and the terminator fit well in the 32 bytes.
std::string stampAt(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

TEST_F(RotatingLogFileTest, SetsAsideAnOldFileUnderTheFirstFreeLegacyName) {
    // Time-stamped names are taken for every second the test may run in.
    const auto takeStamped = [this](const std::string& suffix) {
        const std::time_t now = std::time(nullptr);
        // The log reads the clock itself, later than this code, so its exact second is unknown
        // here. Taking 33 names, from two seconds back to 30 ahead, covers it as long as the case
        // runs no longer than that.
        for (std::time_t t = now - 2; t <= now + 30; ++t)
            writeFile(at("PivoraPoC.legacy-" + stampAt(t) + suffix + ".log"), "taken\n");
    };
    struct Case {
        const char* name;
        std::function<void()> takeNames;
        // Matched against the whole name, so the -2 and -3 endings cannot pass for a plain stamped
        // name. The broken link counts as a taken name although following it finds nothing.
        std::string expected;  // pattern of the legacy name
    } const cases[] = {
        {"plain name free", [] {}, R"(PivoraPoC\.legacy\.log)"},
        {"plain name taken", [&] { writeFile(at("PivoraPoC.legacy.log"), "taken\n"); },
         R"(PivoraPoC\.legacy-\d{8}-\d{6}\.log)"},
        {"plain name taken by a broken link",
         [&] { std::filesystem::create_symlink(at("nowhere"), at("PivoraPoC.legacy.log")); },
         R"(PivoraPoC\.legacy-\d{8}-\d{6}\.log)"},
        {"stamped name taken",
         [&] {
             writeFile(at("PivoraPoC.legacy.log"), "taken\n");
             takeStamped("");
         },
         R"(PivoraPoC\.legacy-\d{8}-\d{6}-2\.log)"},
        {"stamped -2 taken",
         [&] {
             writeFile(at("PivoraPoC.legacy.log"), "taken\n");
             takeStamped("");
             // With the bare stamp and -2 both occupied, the search has to go on to -3.
             takeStamped("-2");
         },
         R"(PivoraPoC\.legacy-\d{8}-\d{6}-3\.log)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Names left by the case before would count as taken. Removing a broken link deletes the
        // link itself.
        for (const auto& name : namesInFolder()) std::filesystem::remove(at(name));
        c.takeNames();
        writeFile(file_, "09:00:00.000 LINE FROM AN OLDER VERSION\n");
        // Counts the taken names and the old file. Setting aside renames the old file and creates
        // a new one, so exactly one name is added: 1 becomes 2 when the plain name is free.
        const std::size_t before = namesInFolder().size();

        RotatingLogFile log(file_, twoMiB, 2);

        EXPECT_EQ(readFile(file_), header_);
        EXPECT_EQ(namesInFolder().size(), before + 1);
        // The old file is found by its contents, as its stamp cannot be known beforehand. Exactly
        // one holder means it was neither copied twice nor lost, and no taken file was
        // overwritten.
        std::vector<std::string> holders;
        for (const auto& name : namesInFolder())
            if (readFile(at(name)) == "09:00:00.000 LINE FROM AN OLDER VERSION\n") holders.push_back(name);
        ASSERT_EQ(holders.size(), 1u);
        EXPECT_TRUE(std::regex_match(holders[0], std::regex(c.expected))) << holders[0];
    }
}

TEST_F(RotatingLogFileTest, RotatesIntoTwoGenerationsDroppingTheOldest) {
    writeFile(at("PivoraPoC.1.log"), "generation 1\n");
    writeFile(at("PivoraPoC.2.log"), "generation 2\n");
    // Room for ten bytes after the header, which "aaaa" and "bbbb" fill with their line feeds.
    // "cccc" then forces a rotation: generation 1 moves to .2.log over the old generation 2, the
    // current file becomes .1.log, and "cccc" opens a new file.
    RotatingLogFile log(file_, header_.size() + 10, 2);
    log.append("aaaa");
    log.append("bbbb");  // 10 bytes after the header: fits exactly
    log.append("cccc");
    EXPECT_EQ(readFile(file_), header_ + "cccc\n");
    EXPECT_EQ(readFile(at("PivoraPoC.1.log")), header_ + "aaaa\nbbbb\n");
    EXPECT_EQ(readFile(at("PivoraPoC.2.log")), "generation 1\n");
    EXPECT_EQ(namesInFolder(), (std::vector<std::string>{"PivoraPoC.1.log", "PivoraPoC.2.log", "PivoraPoC.log"}));
}

TEST_F(RotatingLogFileTest, RotatesAtTheRealTwoMiBBoundary) {
    struct Case {
        const char* name;
        // The line adds 100 bytes. 2,097,100 + 100 = 2,097,200 exceeds 2,097,152 and rotates;
        // 2,097,052 + 100 meets the limit exactly and stays.
        std::size_t fileBytes;
        bool rotates;
    } const cases[] = {
        {"100 more bytes do not fit", 2'097'100, true},
        {"exactly 2 MiB fits", 2'097'152 - 100, false},
    };
    // 99 characters, since append() adds the line feed as the hundredth byte.
    const std::string line(99, 'L');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves this file behind, and the second expects that none exists.
        std::filesystem::remove(at("PivoraPoC.1.log"));
        // Starts with the header so the log continues the file instead of setting it aside. The
        // padding leaves out the header and one byte for the line feed, which brings the file to
        // exactly fileBytes.
        writeFile(file_, header_ + std::string(c.fileBytes - header_.size() - 1, 'x') + "\n");
        {
            RotatingLogFile log(file_, twoMiB, 2);
            log.append(line);
        }
        if (c.rotates) {
            EXPECT_EQ(std::filesystem::file_size(at("PivoraPoC.1.log")), c.fileBytes);
            EXPECT_EQ(readFile(file_), header_ + line + "\n");
        } else {
            EXPECT_FALSE(std::filesystem::exists(at("PivoraPoC.1.log")));
            EXPECT_EQ(std::filesystem::file_size(file_), twoMiB);
        }
    }
}

// The cap of 16,384 bytes includes the line feed, so 16,383 characters pass whole and 16,384 do
// not. A line over the cap keeps its first 16,320 bytes, then the mark. The "é" takes two bytes:
// after 16,319 others the cut splits it and the half left over becomes U+FFFD; after 16,318 it
// ends right at the cut and survives.
TEST_F(RotatingLogFileTest, CutsLinesLongerThanTheCap) {
    const std::string mark = " …(truncated)";
    struct Case {
        const char* name;
        std::string line;
        std::string written;
    } const cases[] = {
        {"20,000 bytes with its line feed", std::string(19'999, 'a'), std::string(16'320, 'a') + mark},
        {"exactly 16,384 bytes with its line feed", std::string(16'383, 'a'), std::string(16'383, 'a')},
        {"one byte more", std::string(16'384, 'a'), std::string(16'320, 'a') + mark},
        {"cut inside a character", std::string(16'319, 'a') + "é" + std::string(100, 'b'),
         std::string(16'319, 'a') + "\uFFFD" + mark},
        {"character just before the cut", std::string(16'318, 'a') + "é" + std::string(100, 'b'),
         std::string(16'318, 'a') + "é" + mark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a file holding nothing but the header and its own line.
        std::filesystem::remove(file_);
        {
            RotatingLogFile log(file_, twoMiB, 2);
            log.append(c.line);
        }
        EXPECT_EQ(readFile(file_), header_ + c.written + "\n");
    }
}

TEST_F(RotatingLogFileTest, AfterAnOpenFailureDrops199LinesAndRetriesWithThe200th) {
    const std::filesystem::path missing = at("missing");
    const std::filesystem::path file = missing / "PivoraPoC.log";
    RotatingLogFile log(file, twoMiB, 2);
    EXPECT_EQ(log.lastError(), "open: No such file or directory");

    const auto appendLines = [&](int first, int last) {
        for (int n = first; n <= last; ++n) log.append("line " + std::to_string(n));
    };
    // None of these 199 lines triggers an attempt to open the file; they only count towards the
    // next one.
    appendLines(1, 199);
    appendLines(200, 200);  // retries, and fails: the folder is still missing
    EXPECT_EQ(log.lastError(), "open: No such file or directory");

    std::filesystem::create_directory(missing);
    appendLines(201, 399);
    EXPECT_FALSE(std::filesystem::exists(file));
    appendLines(400, 401);
    // The line that triggers a successful retry is written, not dropped, and the success clears
    // the error.
    EXPECT_EQ(readFile(file), header_ + "line 400\nline 401\n");
    EXPECT_FALSE(log.lastError().has_value());
}

TEST_F(RotatingLogFileTest, AFullDiskCostsTheLineWithoutLeavingPartOfIt) {
    RotatingLogFile log(file_, twoMiB, 2);
    log.append("first");
    const std::string before = readFile(file_);
    {
        // Leaves ten bytes for a longer line. Linux writes the part that fits and reports the
        // error only on the next write, so those ten bytes have to be taken out again for the file
        // to equal its former contents.
        const FileSizeLimit limit(before.size() + 10);
        log.append("a line longer than the ten bytes left");
        EXPECT_EQ(log.lastError(), "write: File too large");
        EXPECT_EQ(readFile(file_), before);
    }
    // Runs one time fewer than retryAfterLines. The limit is already lifted, but the lines are
    // still dropped; "back" completes the count, triggers the retry and is written without a
    // second header.
    for (int n = 1; n < RotatingLogFile::retryAfterLines; ++n) log.append("dropped");
    EXPECT_EQ(readFile(file_), before);
    log.append("back");
    EXPECT_EQ(readFile(file_), before + "back\n");
}

TEST_F(RotatingLogFileTest, AHeaderThatCannotBeWrittenLeavesNoFile) {
    // Less than the header needs, so the file can be created but not filled. That counts as a
    // failure to open, and the file just created must be gone: its partial header would not be
    // recognized at the next start.
    const FileSizeLimit limit(10);
    RotatingLogFile log(file_, twoMiB, 2);
    EXPECT_EQ(log.lastError(), "open: File too large");
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(RotatingLogFileTest, AFailedRotationKeepsTheCurrentFile) {
    // A folder where the oldest generation belongs blocks the rotation. The file inside matters,
    // since an empty folder could simply be removed.
    std::filesystem::create_directory(at("PivoraPoC.2.log"));
    writeFile(at("PivoraPoC.2.log") / "inside", "x");
    RotatingLogFile log(file_, header_.size() + 5, 2);
    log.append("aaaa");
    // "aaaa" has filled the five bytes of room, so this line needs the rotation that fails. It is
    // lost, and the full file stays under its own name.
    log.append("bbbb");
    EXPECT_EQ(log.lastError(), "rotate: Is a directory");
    EXPECT_EQ(readFile(file_), header_ + "aaaa\n");
}

TEST_F(RotatingLogFileTest, RefusesWhatIsNotARegularFile) {
    struct Case {
        const char* name;
        // Returns void because ASSERT_EQ, used for the FIFO, leaves its function with a plain
        // return.
        std::function<void()> make;
    } const cases[] = {
        // Reading a FIFO would wait for a writer forever.
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directory(file_); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        {
            RotatingLogFile log(file_, twoMiB, 2);
            EXPECT_EQ(log.lastError(), "open: not a regular file");
            log.append("line");
        }
        // What stood at the path is still there, neither set aside nor replaced, even after an
        // append().
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"PivoraPoC.log"});
        // Frees the path, as the next case creates something of another kind there.
        std::filesystem::remove(file_);
    }
}

}  // namespace
}  // namespace pivora
