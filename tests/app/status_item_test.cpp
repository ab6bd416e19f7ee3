// The status item offscreen: the menu built afresh at every opening from the state of that
// moment, its commands, and an icon that waits for a tray to appear.
#include "app/status_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <QAction>
#include <QFontMetrics>
#include <QKeySequence>
#include <QTest>

#include "app/login_item.h"
#include "app/menu_bar_icon.h"
#include "shell_fixture.h"
#include "support/qt_test_application.h"

namespace pivora {
namespace {

constexpr int waitMs = 10000;  // a bound for a loaded machine, not an expected duration

// The text a menu shows for an action's text: "&&" is one '&', a lone '&' marks the next
// character as the mnemonic and is not shown.
std::string shown(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out.toStdString();
}

struct Line {
    std::string text;  // "---" for a separator
    bool enabled = true;
    bool checked = false;
    friend bool operator==(const Line&, const Line&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Line& line) {
        return out << '"' << line.text << '"' << (line.enabled ? "" : " disabled") << (line.checked ? " checked" : "");
    }
};

class StatusItemTest : public ShellFixture {
protected:
    static void SetUpTestSuite() { testApplication(); }

    StatusItem& item() {
        if (!item_) {
            item_.emplace(
                MenuBarIcon::systemSymbol(), loginItem, log,
                [this](bool altHeld) {
                    StatusMenuState state;
                    state.trusted = trusted;
                    if (candidates > 0) state.candidates = candidates;
                    state.startsAtLogin = loginItem.state() == LoginItem::State::on;
                    if (registered) {
                        SlotSnapshot::Item editor;
                        editor.label = label;
                        state.snapshot.slots[{"main", SlotID{0}}] = {editor};
                    }
                    state.diagnostics = altHeld;
                    state.recentLog = recentLog;
                    StatusMenuActions actions;
                    actions.openSettings = [this] { ++settingsOpened; };
                    actions.openRestoreCandidates = [this] { ++restoreOpened; };
                    actions.toggleLoginItem = [this] { item().toggleLoginItem(); };
                    actions.realignAll = [this] { ++realigns; };
                    actions.quit = [this] { ++quits; };
                    return statusMenuRows(state, registry, actions);
                },
                [this] { return trayRunning; }, [this] { return altHeld; });
        }
        return *item_;
    }

    // The menu as it opens now.
    std::vector<Line> open() {
        QMenu& menu = item().menu();
        Q_EMIT menu.aboutToShow();
        std::vector<Line> lines;
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator()) {
                lines.push_back({"---"});
            } else {
                lines.push_back({shown(action->text()), action->isEnabled(), action->isChecked()});
            }
        }
        return lines;
    }

    void choose(const std::string& text) {
        for (QAction* action : item().menu().actions()) {
            if (shown(action->text()) == text) return action->trigger();
        }
        ADD_FAILURE() << "no menu item " << text;
    }

    LoginItem loginItem{{folder / "autostart" / "ostrel.desktop", "/usr/bin/ostrel"}, log};
    bool trusted = true;
    bool registered = false;
    std::string label = "Editor";  // of the registered window
    std::vector<std::string> recentLog;
    bool trayRunning = true;
    bool altHeld = false;
    std::size_t candidates = 0;  // restore candidates stored
    int restoreOpened = 0;
    int settingsOpened = 0;
    int realigns = 0;
    int quits = 0;

private:
    std::optional<StatusItem> item_;
};

TEST_F(StatusItemTest, TheMenuShowsTheStateOfTheMomentItOpens) {
    EXPECT_EQ(open(), (std::vector<Line>{{"設定…"},
                                         {"前回の登録を復元…", false},
                                         {"ログイン時に自動起動"},
                                         {"モニター選択パレットを表示"},
                                         {"登録ウインドウを再配置", false},
                                         {"---"},
                                         {"オストレルを終了"}}));
    registered = true;
    trusted = false;
    EXPECT_EQ(open(), (std::vector<Line>{{"\u26A0\uFE0E アクセシビリティの許可が必要です", false},
                                         {"ウインドウの切り替えと登録に使います", false},
                                         {"アクセシビリティ許可の案内…"},
                                         {"---"},
                                         {"設定…"},
                                         {"前回の登録を復元…", false},
                                         {"ログイン時に自動起動"},
                                         {"モニター選択パレットを表示"},
                                         {"登録ウインドウを再配置"},
                                         {"---"},
                                         {"オストレルを終了"}}));
}

// The menu's texts are Japanese: a character that neither the menu's font nor any fallback
// Qt finds for it covers shows as a box (a desktop without a CJK font).
TEST_F(StatusItemTest, EveryCharacterOfTheMenuHasAGlyph) {
    trusted = false;  // the longest menu: the permission lines too
    registered = true;
    candidates = 12;
    open();
    const QMenu& menu = item().menu();
    const QFontMetrics metrics(menu.font());
    for (const QAction* action : menu.actions()) {
        QString missing;
        for (const char32_t character : action->text().toUcs4()) {
            if (!metrics.inFontUcs4(character)) missing += QString(" U+%1").arg(character, 4, 16, QChar('0')).toUpper();
        }
        EXPECT_EQ(missing.toStdString(), "") << "no glyph in \"" << action->text().toStdString() << "\" (font "
                                             << QFontInfo(menu.font()).family().toStdString() << ")";
    }
}

TEST_F(StatusItemTest, ItsCommandsOpenSettingsRealignQuitAndTurnStartAtLoginOnAndOff) {
    registered = true;
    open();
    choose("設定…");
    EXPECT_EQ(settingsOpened, 1);
    choose("登録ウインドウを再配置");
    EXPECT_EQ(realigns, 1);
    choose("オストレルを終了");
    EXPECT_EQ(quits, 1);

    choose("ログイン時に自動起動");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "autostart" / "ostrel.desktop"));
    EXPECT_TRUE(open()[2].checked);
    choose("ログイン時に自動起動");
    EXPECT_FALSE(std::filesystem::exists(folder / "autostart" / "ostrel.desktop"));
    EXPECT_FALSE(open()[2].checked);
}

// Usable only while candidates are stored, with their count.
TEST_F(StatusItemTest, WhileCandidatesAreStoredAnItemWithTheirCountOpensTheRestoreWindow) {
    const auto restoreItem = [this] {
        const std::vector<Line> lines = open();
        return *std::ranges::find_if(lines, [](const Line& line) { return line.text.starts_with("前回の登録を復元"); });
    };
    EXPECT_EQ(restoreItem(), (Line{"前回の登録を復元…", false}));
    candidates = 2;
    EXPECT_EQ(restoreItem(), (Line{"前回の登録を復元…（2件）"}));
    choose("前回の登録を復元…（2件）");
    EXPECT_EQ(restoreOpened, 1);
}

// The nested rows become nested menus, rebuilt at every opening.
class StatusItemDiagnosticsTest : public StatusItemTest {
protected:
    // The nested menu under the row that shows `title`.
    static QMenu* submenu(const QMenu& menu, const std::string& title) {
        for (const QAction* action : menu.actions()) {
            if (shown(action->text()) == title) return action->menu();
        }
        return nullptr;
    }

    static std::vector<std::string> titles(const QMenu& menu) {
        std::vector<std::string> texts;
        for (const QAction* action : menu.actions()) texts.push_back(shown(action->text()));
        return texts;
    }
};

TEST_F(StatusItemDiagnosticsTest, WithAltHeldTheDiagnosticsSubmenuListsTheSlotsEntries) {
    registered = true;
    EXPECT_EQ(std::ranges::count(open(), Line{"診断"}), 0);
    altHeld = true;
    const std::vector<Line> lines = open();
    ASSERT_EQ(std::ranges::count(lines, Line{"診断"}), 1);

    QMenu* diagnostics = submenu(item().menu(), "診断");
    ASSERT_NE(diagnostics, nullptr);
    QMenu* slots = submenu(*diagnostics, "枠と登録の一覧");
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(titles(*slots),
              (std::vector<std::string>{"左（1件）", "        Editor", "右（0件）", "    （登録なし）"}));
    QMenu* entry = submenu(*slots, "        Editor");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->actions().size(), 2);
}

// A window's title and the log lines that quote it show as they are: an '&' in them is
// neither lost nor the mark of a mnemonic.
TEST_F(StatusItemDiagnosticsTest, TextsWithAmpersandsShowAsTheyAre) {
    registered = true;
    altHeld = true;
    label = "Tom & Jerry && more";
    recentLog = {"REGISTER Left: Tom & Jerry && more", "a trailing &"};
    open();
    QMenu* diagnostics = submenu(item().menu(), "診断");
    ASSERT_NE(diagnostics, nullptr);
    QMenu* slots = submenu(*diagnostics, "枠と登録の一覧");
    QMenu* log = submenu(*diagnostics, "最近のログ");
    ASSERT_NE(slots, nullptr);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(titles(*slots)[1], "        Tom & Jerry && more");
    EXPECT_EQ(titles(*log), recentLog);
    for (const QMenu* menu : {slots, log}) {
        for (const QAction* action : menu->actions()) {
            EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
        }
    }
}

TEST_F(StatusItemTest, WithoutATrayTheIconWaitsAndAppearsOnceOneRuns) {
    trayRunning = false;
    item();
    EXPECT_FALSE(item().iconShown());
    EXPECT_EQ(count("STATUS ITEM: no system tray yet"), 1u);

    trayRunning = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return item().iconShown(); }, waitMs));
    EXPECT_EQ(count("STATUS ITEM: shown in the system tray"), 1u);
    EXPECT_EQ(count("STATUS ITEM: no system tray yet"), 1u);
}

}  // namespace
}  // namespace pivora
