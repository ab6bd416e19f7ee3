// The log end to end: where its file lies, the lines it writes, what recent() holds, what a
// failing file costs, and that no registered title reaches the file.
#include "log/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include "support/log_lines.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

// Far above what any LogTest case writes, so rotation never mixes into these results: the biggest,
// one message of 20,000 bytes, comes nowhere near 2,097,152.
constexpr std::size_t twoMiB = 2 * 1024 * 1024;

// Only paths are compared; the test creates nothing under the folder. The 64 and 65 character
// cases pin the longest usable name from both sides: 64 is kept, 65 falls back to the fixed name.
TEST(LogLocation, NamesTheFileAfterAUsableBundleName) {
    const std::filesystem::path folder = "/state/ostrel";
    struct Case {
        const char* name;
        std::optional<std::string> bundleName;
        // Null means the expected file is the bundle name itself plus ".log".
        const char* file;
    } const cases[] = {
        {"plain name", "Vuzez", "Vuzez.log"},
        {"digits, dots, hyphens, underscores", "Ostrel-2.0_beta", "Ostrel-2.0_beta.log"},
        {"64 characters", std::string(64, 'a'), nullptr},
        {"blank inside", "Vu zez", "PivoraPoC.log"},
        {"leading dot", ".Vuzez", "PivoraPoC.log"},
        {"leading hyphen", "-Vuzez", "PivoraPoC.log"},
        {"65 characters", std::string(65, 'a'), "PivoraPoC.log"},
        {"trailing line feed", "Vuzez\n", "PivoraPoC.log"},
        {"slash", "a/b", "PivoraPoC.log"},
        {"non-ASCII", "オストレル", "PivoraPoC.log"},
        {"empty", "", "PivoraPoC.log"},
        {"none", std::nullopt, "PivoraPoC.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bundle name is dereferenced only when file is null, so a case with std::nullopt must
        // give its file name.
        const std::string file = c.file != nullptr ? c.file : *c.bundleName + ".log";
        EXPECT_EQ(Log::defaultPath(c.bundleName, folder), folder / file);
    }
}

// Each test gets its own folder and redactor. Tests build the log as a local, so it is gone before
// the folder and the redactor it was given are destroyed.
class LogTest : public ::testing::Test {
protected:
    // The last argument turns standard output on; these tests leave it off, and the one that reads
    // standard output builds its own Log with true.
    std::unique_ptr<Log> makeLog(const std::filesystem::path& file) {
        return std::make_unique<Log>(file, twoMiB, 2, redactor_, false);
    }
    // The file's lines after its header.
    std::vector<std::string> fileLines() const {
        std::vector<std::string> lines = linesOf(readFile(file_));
        // The emptiness check must come first, because front() on an empty vector is undefined.
        // Only a header in first place is dropped; a second one further down would stay and upset
        // the line counts.
        if (!lines.empty() && lines.front() == RotatingLogFile::header) lines.erase(lines.begin());
        return lines;
    }

    // Must stay declared before file_, whose initializer asks it for the path; members are
    // initialized in order of declaration.
    TempFolder folder_;
    const std::filesystem::path file_ = folder_.path() / "Ostrel.log";
    LogRedactor redactor_;
};

// Linux lists each thread of the process as a folder under /proc/self/task, and its comm file
// holds the thread's name. The kernel cuts names to 15 bytes, so a longer argument could never
// match; "PivoraPoC.log" has 13.
bool threadNamed(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        if (linesOf(readFile(task.path() / "comm")) == std::vector<std::string>{name}) return true;
    return false;
}

TEST_F(LogTest, WritesStampedLinesToTheFileAndRecent) {
    auto log = makeLog(file_);
    EXPECT_EQ(log->path(), file_);
    // The expected thread name is fixed: the log writes to Ostrel.log here, yet its thread is not
    // named after that file.
    EXPECT_TRUE(threadNamed("PivoraPoC.log"));
    log->write("HELLO: one");
    log->write("SECOND");
    // The file may be compared only after flush(), since write() can return before the line is on
    // disk.
    log->flush();

    const std::vector<std::string> lines = fileLines();
    ASSERT_EQ(lines.size(), 2u);
    // regex_match has to cover the whole line, so a missing stamp or fewer than three digits of
    // milliseconds fails.
    const std::regex stamped(R"([0-2][0-9]:[0-5][0-9]:[0-5][0-9]\.[0-9]{3} .*)");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    EXPECT_EQ(messageOf(lines[0]), "HELLO: one");
    EXPECT_EQ(messageOf(lines[1]), "SECOND");
    // Compares stamps as well as messages: a line must carry the same time in memory and in the
    // file.
    EXPECT_EQ(log->recent(), lines);
    EXPECT_EQ(linesOf(readFile(file_)).front(), RotatingLogFile::header);
}

TEST_F(LogTest, RecentHoldsTheLast30LinesWithoutWaitingForAFlush) {
    auto log = makeLog(file_);
    for (int n = 0; n <= 30; ++n) log->write("LINE " + std::to_string(n));
    const std::vector<std::string> recent = log->recent();
    ASSERT_EQ(recent.size(), Log::recentCapacity);
    EXPECT_EQ(messageOf(recent.front()), "LINE 1");
    EXPECT_EQ(messageOf(recent.back()), "LINE 30");
}

TEST_F(LogTest, DestroyingTheLogWritesEveryLineHandedOver) {
    {
        // The inner scope ends the log before the file is read. With no flush() call, the
        // destructor alone has to get all 100 lines out.
        auto log = makeLog(file_);
        for (int n = 0; n < 100; ++n) log->write("LINE " + std::to_string(n));
    }
    const std::vector<std::string> lines = fileLines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(messageOf(lines.back()), "LINE 99");
}

TEST_F(LogTest, KeepsEachThreadsLinesInOrder) {
    auto log = makeLog(file_);
    // Keep this at ten or fewer: the check below reads the thread number from a single digit.
    constexpr int threads = 4;
    constexpr int perThread = 250;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&log, t] {
            const std::string prefix = std::string(1, 'T').append(std::to_string(t)).append(" ");
            for (int n = 0; n < perThread; ++n) log->write(prefix + std::to_string(n));
        });
    // Joining first means every line has been handed over before flush() is called, so the count
    // of 1,000 can be exact.
    for (auto& writer : writers) writer.join();
    log->flush();

    // The number expected next from each thread. Lines of different threads may interleave freely;
    // only the order within one thread is checked.
    std::vector<int> next(threads, 0);
    const std::vector<std::string> lines = fileLines();
    ASSERT_EQ(lines.size(), std::size_t{threads * perThread});
    for (const std::string& line : lines) {
        const std::string message = messageOf(line);
        const int thread = message[1] - '0';
        // For "T2 17", message[1] gives thread 2 and substr(3) gives 17, which must equal next[2]
        // before it moves on to 18. A lost, doubled or swapped line breaks the sequence.
        EXPECT_EQ(std::stoi(message.substr(3)), next[thread]++) << line;
    }
}

TEST_F(LogTest, RepairsIllFormedUtf8BeforeAnyoneSeesIt) {
    auto log = makeLog(file_);
    // 0xFF can never occur in UTF-8, and E2 80 begins a three-byte character whose last byte is
    // absent. Each of the two faults becomes one U+FFFD, so the two bytes at the end give a single
    // mark.
    log->write("BAD \xFF text \xE2\x80");
    log->flush();
    EXPECT_EQ(messageOf(log->recent().at(0)), "BAD \uFFFD text \uFFFD");
    EXPECT_EQ(messageOf(fileLines().at(0)), "BAD \uFFFD text \uFFFD");
}

TEST_F(LogTest, CutsOnlyTheFilesCopyOfALongLine) {
    auto log = makeLog(file_);
    const std::string message(20'000, 'x');
    log->write(message);
    log->flush();
    EXPECT_EQ(messageOf(log->recent().at(0)), message);
    // The whole line is measured, stamp included, so the stamp uses up part of cutLineBytes and
    // less of the message survives. The mark adds 15 bytes, as its ellipsis takes three in UTF-8.
    EXPECT_EQ(fileLines().at(0).size(), RotatingLogFile::cutLineBytes + std::string(" …(truncated)").size());
}

TEST_F(LogTest, AFailingFileCostsOnlyTheFilesLines) {
    struct Case {
        const char* name;
        std::filesystem::path file;
        // For the full disk this is the header plus one byte for its line feed, so the header fits
        // exactly and the first byte of a line does not.
        rlim_t sizeLimit;
    } const cases[] = {
        {"missing folder", folder_.path() / "missing" / "Ostrel.log", RLIM_INFINITY},
        {"full disk", file_, std::string(RotatingLogFile::header).size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = makeLog(c.file);
        std::vector<std::string> recent;
        {
            const FileSizeLimit limit(c.sizeLimit);
            for (int n = 0; n < 3; ++n) log->write("LINE " + std::to_string(n));
            // Taken while the limit still holds, to show that memory keeps the lines whatever
            // happens to the file.
            recent = log->recent();
        }
        ASSERT_EQ(recent.size(), 3u);
        EXPECT_EQ(messageOf(recent.back()), "LINE 2");
        EXPECT_EQ(readFile(c.file), std::filesystem::exists(c.file) ? std::string(RotatingLogFile::header) + "\n" : "");
    }
}

// Standard output into a pipe while it lives. A pipe, not a file: a file size limit that
// stands in for a full disk does not hold for it.
class StdoutPipe {
public:
    // Flushes first, so text already buffered goes to the old standard output and not into the
    // pipe. The read end is made non-blocking for text(), and saved_ keeps the old target for the
    // destructor.
    StdoutPipe() {
        std::fflush(stdout);
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            std::perror("pipe2");
            std::abort();
        }
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(ends_[1], STDOUT_FILENO);
    }
    // A copy would restore and close the same descriptors a second time.
    StdoutPipe(const StdoutPipe&) = delete;
    StdoutPipe& operator=(const StdoutPipe&) = delete;
    ~StdoutPipe() {
        // Must come before standard output is switched back, or text still in the stdio buffer
        // would land on the real output.
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        for (const int descriptor : {saved_, ends_[0], ends_[1]}) ::close(descriptor);
    }

    // What has been written and flushed so far.
    std::string text() const {
        std::string text;
        char buffer[4096];
        // Ends when the pipe is empty: the non-blocking read then returns -1. A blocking read
        // would hang, since the write end is still open and no end of file comes. Bytes read are
        // gone from the pipe, so a second call returns only newer text. Nothing drains the pipe in
        // between, so output larger than its capacity would block the writer.
        for (ssize_t got; (got = ::read(ends_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
        return text;
    }

private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
};

// Root may write anywhere, so the failures are ones that permissions play no part in.
TEST_F(LogTest, LinesStillReachStandardOutputWhenTheFileFails) {
    const std::filesystem::path plainFile = folder_.path() / "plain";
    writeFile(plainFile, "a file, not a folder\n");
    const std::filesystem::path folderInTheWay = folder_.path() / "folder.log";
    std::filesystem::create_directory(folderInTheWay);
    struct Case {
        const char* name;
        std::filesystem::path file;
        rlim_t sizeLimit;
    } const cases[] = {
        {"a folder at the path", folderInTheWay, RLIM_INFINITY},
        {"a path under a regular file", plainFile / "Ostrel.log", RLIM_INFINITY},
        {"full disk", file_, std::string(RotatingLogFile::header).size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string printed;
        {
            // Declared before the log so that it is destroyed after it; whatever the log prints
            // while closing still goes into the pipe. The checks wait until both are gone, so that
            // their failure messages reach the real output.
            const StdoutPipe out;
            const auto log = std::make_unique<Log>(c.file, twoMiB, 2, redactor_, true);
            {
                const FileSizeLimit limit(c.sizeLimit);
                for (int n = 0; n < 3; ++n) log->write("LINE " + std::to_string(n));
                // Flushed inside the limit's scope, so the file is tried while the disk still
                // counts as full.
                log->flush();
            }
            printed = out.text();
        }
        EXPECT_EQ(messagesOf(linesOf(printed)), (std::vector<std::string>{"LINE 0", "LINE 1", "LINE 2"})) << printed;
        // The file, where there is one, took none of them.
        if (std::filesystem::is_regular_file(c.file)) {
            // Only the full disk case gets here; the other two paths are a folder and a place that
            // cannot exist.
            EXPECT_EQ(messagesInFile(c.file), std::vector<std::string>{});
        }
    }
}

// Titles with the characters that end or open a masked place must not escape their mask.
TEST_F(LogTest, NoRegisteredTitleReachesTheFile) {
    // Every title contains "secret", the one word searched for later. Several imitate text that
    // follows a title in the messages below: 'secret 6" AX resolve=' holds the quote and the words
    // that come after a title in DRAG REGISTER.
    const std::vector<std::string> titles = {
        "se\"cret 1",           "secret\\2",        "secret 3 — Editor",
        "secret 4 CG#77",       "\"secret 5\"",     "secret 6\" AX resolve=",
        "secret 7\" CG#1 tail", "secret 8 ‹title›", "secret 9 (= target element)",
        "secret \xFF 10",
    };
    for (const std::string& title : titles) redactor_.remember(title);
    auto log = makeLog(file_);
    for (const std::string& title : titles) {
        log->write("FOCUS: Mail — " + title);
        log->write("SWITCH #4 \"" + title + "\" CG#12");
        log->write("DRAG REGISTER: title=\"" + title + "\" AX resolve=ok");
        log->write("DRAG RESOLVE: title=\"" + title + "\" (= target element)");
        log->write("SCAN title=\"" + title + "\" CG#9");
        log->write("SCAN title=\"" + title + "\"");
        // No closing quote: the mask has to reach the end of the line by itself.
        log->write("SCAN title=\"" + title);
    }
    log->flush();
    const std::string contents = readFile(file_);
    EXPECT_EQ(contents.find("secret"), std::string::npos) << contents;
    // Ten titles in seven messages give 70 lines. Without this count an empty file would pass the
    // search above.
    EXPECT_EQ(fileLines().size(), titles.size() * 7);
}

// Readers on other threads register each title just before they use it in a message.
TEST_F(LogTest, MasksTitlesRegisteredOnOtherThreadsJustBefore) {
    auto log = makeLog(file_);
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&, t] {
            for (int n = 0; n < 300; ++n) {
                // t * 1000 + n keeps titles distinct across threads: 0 to 299, 1000 to 1299 and
                // 2000 to 2299.
                const std::string title = std::string("secret ").append(std::to_string(t * 1000 + n));
                // Has to precede the write, and happens after the log was built, so the log must
                // see titles added to the redactor later.
                redactor_.remember(title);
                log->write(std::string("FOCUS — ").append(title));
            }
        });
    for (auto& reader : readers) reader.join();
    log->flush();
    const std::string contents = readFile(file_);
    EXPECT_EQ(contents.find("secret"), std::string::npos);
    EXPECT_EQ(fileLines().size(), 900u);
}

TEST_F(LogTest, SharedLogWritesToTheFolderOfItsFirstOpening) {
    const std::filesystem::path folder = folder_.path();
    // The first opening in the process decides the folder, so this test holds only if nothing
    // opened the shared log before it. The second call names another folder and must still return
    // the same object.
    Log& log = Log::openShared(folder);
    EXPECT_EQ(&log, &Log::openShared(folder_.path() / "elsewhere"));
    EXPECT_EQ(log.path(), folder / "Ostrel.log");
    // The shared log masks with the shared redactor; a title given to redactor_ would not count
    // here.
    LogRedactor::shared().remember("Shared Secret");
    log.write("SHARED — Shared Secret");
    log.flush();
    EXPECT_EQ(messageOf(linesOf(readFile(log.path())).back()), "SHARED — ‹title›");
}

}  // namespace
}  // namespace pivora
