// Start at login: the autostart entry's text and Exec quoting, and turning it on and off in
// a temporary configuration folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop_entry.h"
#include "app/login_item.h"
#include "log/log.h"
#include "support/log_capture.h"
#include "support/log_lines.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace pivora {
namespace {

namespace fs = std::filesystem;

// Undoes an Exec value as a launcher does (Desktop Entry format, "The Exec key"):
// the string escapes first, then "%%", then the quoting of the one argument that follows
// `env` or stands alone.
std::string decodedExec(std::string value) {
    // A path with a percent sign is written as an argument of `env`, so the prefix goes before the
    // path is decoded.
    if (value.starts_with("env ")) value.erase(0, 4);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            // An escape without a special meaning yields the character itself, so two backslashes
            // become one. For the Dollar case, `\\$HOME` in the file becomes `\$HOME` here, and
            // the quoting step below turns that into `$HOME`.
            unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
        } else {
            unescaped += value[i];
        }
    }
    std::string percents;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        percents += unescaped[i];
        // Skips the second sign of a pair, so `100%%` becomes `100%`; a single percent sign stays
        // as it is.
        if (unescaped[i] == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') ++i;
    }
    // A value without surrounding quotes has no quoting to undo and is returned as it stands.
    if (percents.size() < 2 || percents.front() != '"' || percents.back() != '"') return percents;
    std::string argument;
    for (std::size_t i = 1; i + 1 < percents.size(); ++i) {
        // Inside the quotes a backslash only protects the next character, which is then copied
        // even if it is a quote or another backslash. The loop bounds leave out the outer quotes.
        if (percents[i] == '\\') ++i;
        argument += percents[i];
    }
    return argument;
}

// `name` becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
struct ExecCase {
    const char* name;
    std::string executable;
    std::string expected;  // the Exec value as the file holds it
};

class DesktopEntryExecTest : public ::testing::TestWithParam<ExecCase> {};

// Checks the exact text and the way back: the first pins the form written to the file, the second
// shows that the escaping layers undo each other and lose nothing of the path.
TEST_P(DesktopEntryExecTest, QuotesAndEscapesThePathSoALauncherGetsItBack) {
    std::string why;
    const std::optional<std::string> value = DesktopEntry::execValue(GetParam().executable, why);
    // Stops the test on a refusal, since reading an empty optional below would be undefined.
    ASSERT_TRUE(value) << why;
    EXPECT_EQ(*value, GetParam().expected);
    EXPECT_EQ(decodedExec(*value), GetParam().executable);
}

// Quotes appear only where a character calls for them: plain and Japanese paths stay bare, and a
// single quote needs quoting but no backslash. A percent sign is doubled and brings in `env`, with
// or without quotes. Newline and tab are written as string escapes inside the quotes.
INSTANTIATE_TEST_SUITE_P(
    Paths, DesktopEntryExecTest,
    ::testing::Values(ExecCase{"Plain", "/usr/bin/ostrel", "/usr/bin/ostrel"},
                      ExecCase{"Space", "/opt/My Apps/ostrel", "\"/opt/My Apps/ostrel\""},
                      ExecCase{"DoubleQuote", "/opt/say \"hi\"/ostrel", "\"/opt/say \\\\\"hi\\\\\"/ostrel\""},
                      ExecCase{"SingleQuote", "/opt/it's/ostrel", "\"/opt/it's/ostrel\""},
                      // Four backslashes stand for one: quoting doubles it, the string escape again.
                      ExecCase{"Backslash", "/opt/back\\slash/ostrel", "\"/opt/back\\\\\\\\slash/ostrel\""},
                      ExecCase{"Dollar", "/opt/$HOME/ostrel", "\"/opt/\\\\$HOME/ostrel\""},
                      ExecCase{"Backtick", "/opt/`x`/ostrel", "\"/opt/\\\\`x\\\\`/ostrel\""},
                      ExecCase{"Percent", "/opt/100%/ostrel", "env /opt/100%%/ostrel"},
                      ExecCase{"PercentAndSpace", "/opt/100 %d/ostrel", "env \"/opt/100 %%d/ostrel\""},
                      ExecCase{"Newline", "/opt/a\nb/ostrel", "\"/opt/a\\nb/ostrel\""},
                      ExecCase{"Tab", "/opt/a\tb/ostrel", "\"/opt/a\\tb/ostrel\""},
                      ExecCase{"Japanese", "/opt/オストレル/ostrel", "/opt/オストレル/ostrel"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    std::string executable;
};

class DesktopEntryRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DesktopEntryRefusedTest, RefusesAPathAnExecLineCannotHold) {
    std::string why;
    EXPECT_FALSE(DesktopEntry::execValue(GetParam().executable, why));
    EXPECT_FALSE(why.empty());
}

// The Desktop Entry format forbids an equals sign in the program's path. Newline and tab are
// accepted above because they have string escapes; the control character here has none. Its
// literal is split because `b` is a hexadecimal digit and would otherwise extend the `\x01`
// escape.
INSTANTIATE_TEST_SUITE_P(Paths, DesktopEntryRefusedTest,
                         ::testing::Values(RefusedCase{"Empty", ""}, RefusedCase{"Relative", "bin/ostrel"},
                                           RefusedCase{"EqualsSign", "/opt/a=b/ostrel"},
                                           RefusedCase{"ControlCharacter",
                                                       "/opt/a\x01"
                                                       "b/ostrel"},
                                           RefusedCase{"NotUtf8", "/opt/\xff/ostrel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopEntryTest, CountsAsDeletedOnlyWhenItsMainGroupSaysHidden) {
    EXPECT_FALSE(DesktopEntry::isHidden(DesktopEntry::autostartText("/usr/bin/ostrel")));
    // Spaces around the equals sign are allowed.
    EXPECT_TRUE(DesktopEntry::isHidden("[Desktop Entry]\nType=Application\nHidden = true\n"));
    EXPECT_FALSE(DesktopEntry::isHidden("[Desktop Entry]\nHidden=false\n"));
    // The key sits in an action's group, so it says nothing about the entry itself.
    EXPECT_FALSE(DesktopEntry::isHidden("[Desktop Entry]\n[Desktop Action x]\nHidden=true\n"));
    // Neither a comment nor another key's value that contains the text may count, so a plain
    // search for `Hidden=true` would not do.
    EXPECT_FALSE(DesktopEntry::isHidden("# Hidden=true\n[Desktop Entry]\nName=Hidden=true\n"));
}

// Writes the file, making its folders first.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    writeFile(path, text);
}

class LoginItemTest : public ::testing::Test {
protected:
    // Keeps the entry inside the test's temporary folder, away from the user's own autostart
    // entries. The default path has a space, so its Exec value is quoted.
    LoginItem::Place place(const std::string& executable = "/opt/My Apps/ostrel") const {
        return {folder_ / "config" / "autostart" / "ostrel.desktop", executable};
    }

    // The messages logged since the last call, without their times.
    std::vector<std::string> newLines() {
        const std::vector<std::string> messages = capture_.messages();
        // `seen_` counts the messages already handed out, so a test can check the lines of one
        // step without those of earlier ones. It must be updated after the cut, or the new lines
        // would be dropped too.
        std::vector<std::string> lines = withoutFirst(messages, seen_);
        seen_ = messages.size();
        return lines;
    }

    // Must stay the first member: `folder_` and `log_` are initialized from it, in the order of
    // declaration.
    LogCapture capture_;
    const fs::path folder_ = capture_.folder();
    Log& log_ = capture_.log();
    std::size_t seen_ = 0;
};

TEST_F(LoginItemTest, WritesAnAutostartEntryThatRunsTheProgram) {
    LoginItem item(place(), log_);
    item.setEnabled(true);
    EXPECT_EQ(readFile(place().file),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Ostrel\n"
              "Exec=\"/opt/My Apps/ostrel\"\n"
              "Terminal=false\n");
    EXPECT_FALSE(fs::exists(place().file.string() + ".tmp"));
}

// GLib's launcher, as desktops that start the autostart entries use it, runs the program at
// paths a plain Exec line cannot hold.
TEST_F(LoginItemTest, GLibsLauncherRunsTheEntryWhateverThePath) {
    for (const std::string folder : {"100% sure", "100%", "My Apps"}) {
        SCOPED_TRACE(folder);
        const fs::path program = folder_ / folder / "ostrel";
        const fs::path ran = folder_ / "ran";
        // The result of the previous folder would otherwise end the wait below at once and be
        // compared with the wrong path.
        fs::remove(ran);
        fs::create_directories(program.parent_path());
        writeFile(program, "#!/bin/sh\necho \"$0\" > '" + ran.string() + "'\n");
        fs::permissions(program, fs::perms::owner_all);
        LoginItem item(place(program.string()), log_);
        item.setEnabled(true);
        const std::string launch = "gio launch '" + place().file.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(launch.c_str()), 0) << readFile(place().file);
        // The launcher can return before the program has written its file, so this polls for up to
        // 200 * 25 ms = 5 seconds.
        for (int i = 0; i < 200 && readFile(ran).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_EQ(readFile(ran), program.string() + "\n");
        item.setEnabled(false);
    }
}

TEST_F(LoginItemTest, TurnsOnAndOffThroughTheConfigFolderAndLogsEachStep) {
    // The variable is set only while the place is worked out and is restored when the lambda
    // returns.
    const LoginItem::Place defaults = [&] {
        const ScopedEnvironment config("XDG_CONFIG_HOME", (folder_ / "config").c_str());
        return LoginItem::defaultPlace();
    }();
    // Has to hold before anything is written: a place outside the temporary folder would mean
    // changing the real autostart entry.
    ASSERT_EQ(defaults.file, folder_ / "config" / "autostart" / "ostrel.desktop");
    ASSERT_EQ(defaults.executable, fs::read_symlink("/proc/self/exe").string());

    LoginItem item(defaults, log_);
    item.refresh();
    EXPECT_EQ(item.state(), LoginItem::State::off);
    EXPECT_EQ(newLines(), std::vector<std::string>{});

    item.setEnabled(true);
    EXPECT_EQ(item.state(), LoginItem::State::on);
    EXPECT_EQ(item.lastError(), std::nullopt);
    EXPECT_TRUE(fs::exists(defaults.file));
    // Turning it on logs the request with its outcome, then the change of status. A refresh that
    // finds the same status adds no line.
    EXPECT_EQ(newLines(), (std::vector<std::string>{"LOGIN ITEM: register requested → status=enabled",
                                                    "LOGIN ITEM: status=enabled"}));

    item.refresh();
    EXPECT_EQ(newLines(), std::vector<std::string>{});

    item.setEnabled(false);
    EXPECT_EQ(item.state(), LoginItem::State::off);
    EXPECT_FALSE(fs::exists(defaults.file));
    EXPECT_EQ(newLines(), (std::vector<std::string>{"LOGIN ITEM: unregister requested → status=notRegistered",
                                                    "LOGIN ITEM: status=notRegistered"}));

    // Nothing to remove: a success that changes nothing.
    item.setEnabled(false);
    EXPECT_EQ(item.lastError(), std::nullopt);
    // The status line is missing because the state was off before the request as well.
    EXPECT_EQ(newLines(), std::vector<std::string>{"LOGIN ITEM: unregister requested → status=notRegistered"});
}

TEST_F(LoginItemTest, LaunchReadsAnExistingEntryAndChangesNothing) {
    const std::string text = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/local/bin/ostrel --x\n";
    write(place().file, text);
    LoginItem item(place(), log_);
    item.refresh();
    item.logLaunchStatus();
    // The entry runs another path with an argument and still counts as on: the state does not
    // depend on the Exec value matching this program.
    EXPECT_EQ(item.state(), LoginItem::State::on);
    // The first line comes from refresh(), which found a status other than the initial off; the
    // second comes from logLaunchStatus().
    EXPECT_EQ(newLines(), (std::vector<std::string>{
                              "LOGIN ITEM: status=enabled",
                              "LOGIN ITEM: launch status=enabled (read only, nothing registered by launch)"}));
    EXPECT_EQ(readFile(place().file), text);
}

TEST_F(LoginItemTest, AHiddenEntryIsOffAndTurningOnReplacesIt) {
    write(place().file, "[Desktop Entry]\nType=Application\nExec=/old/ostrel\nHidden=true\n");
    LoginItem item(place(), log_);
    item.refresh();
    EXPECT_EQ(item.state(), LoginItem::State::off);
    item.setEnabled(false);
    EXPECT_TRUE(fs::exists(place().file));  // not ours to remove: it counts as deleted already

    item.setEnabled(true);
    EXPECT_EQ(item.state(), LoginItem::State::on);
    // The old text is replaced as a whole; a Hidden line left in it would keep the entry off.
    EXPECT_FALSE(DesktopEntry::isHidden(readFile(place().file)));
}

TEST_F(LoginItemTest, DefaultFolderFollowsTheXdgRules) {
    // Stays set through both blocks below, so the fallback folder is known whoever runs the test.
    const ScopedEnvironment home("HOME", "/home/someone");
    const fs::path underHome("/home/someone/.config/autostart/ostrel.desktop");
    {
        const ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(LoginItem::defaultPlace().file, underHome);
    }
    {
        const ScopedEnvironment config("XDG_CONFIG_HOME", "relative/config");  // ignored: not absolute
        EXPECT_EQ(LoginItem::defaultPlace().file, underHome);
    }
}

// `arrange` and `reason` are functions of the place because the temporary folder does not exist
// yet when the parameters are listed; its path is known only once the fixture is built.
struct FailureCase {
    const char* name;
    std::string executable;
    std::function<void(const LoginItem::Place&)> arrange;
    // What the user reads after the prefix, with the path it names.
    std::function<std::string(const LoginItem::Place&)> reason;
};

// LoginItemTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LoginItemFailureTest : public LoginItemTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoginItemFailureTest, KeepsTheReasonForTheUserAndLogsIt) {
    const LoginItem::Place target = place(GetParam().executable);
    // The obstacle has to be in place before the entry is turned on.
    GetParam().arrange(target);
    LoginItem item(target, log_);

    item.setEnabled(true);
    EXPECT_EQ(item.lastError(), "自動起動を登録できませんでした：" + GetParam().reason(target));
    const std::vector<std::string> lines = newLines();
    // A failed request logs its failure and no status line, as the state stays off. The assertion
    // also guards front() against an empty list.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines.front().starts_with("LOGIN ITEM: register FAILED — ")) << lines.front();
    EXPECT_EQ(item.state(), LoginItem::State::off);

    item.setEnabled(false);  // succeeds: nothing to remove
    // A later success clears the kept reason, even where a file still blocks the folder.
    EXPECT_EQ(item.lastError(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LoginItemFailureTest,
    ::testing::Values(
        FailureCase{"PathAnExecLineCannotHold", "/opt/a=b/ostrel", [](const LoginItem::Place&) {},
                    [](const LoginItem::Place&) {
                        return std::string("プログラムのパスを自動起動の項目に書けません（/opt/a=b/ostrel）");
                    }},
        FailureCase{"FileWhereTheFolderGoes", "/usr/bin/ostrel",
                    [](const LoginItem::Place& p) { write(p.file.parent_path(), "not a folder"); },
                    [](const LoginItem::Place& p) {
                        return "フォルダーがあるべき場所にファイルがあります（" + p.file.parent_path().string() + "）";
                    }},
        FailureCase{"FileWhereTheFolderAboveGoes", "/usr/bin/ostrel",
                    [](const LoginItem::Place& p) { write(p.file.parent_path().parent_path(), "not a folder"); },
                    [](const LoginItem::Place& p) {
                        // The message names the autostart folder here too, although the file
                        // stands one level above it, at `config`.
                        return "フォルダーがあるべき場所にファイルがあります（" + p.file.parent_path().string() + "）";
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pivora
