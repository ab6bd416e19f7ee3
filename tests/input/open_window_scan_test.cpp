// The scanner's list of open windows on the simulated desktop: which windows get a row,
// which stack rows stand for windows that cannot be told apart, the order of the rows,
// and the check that a listed row still names its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/canonical_text.h"
#include "scanner_desk.h"

namespace pivora {
namespace {

using namespace scanner_desk;

constexpr const char* stackNote = "同じ位置に重なっています・前面のものから登録できます";
constexpr const char* registeredInFrontNote =
    "同じ位置に重なっています・手前の登録済みウインドウも同じ位置のため特定できません";

class OpenWindowScanTest : public ::testing::Test, protected Desk {
protected:
    std::vector<OpenWindow> scan(const std::vector<OpenWindow>& previous = {}) {
        lines.clear();
        return scanner.scan(registered, previous, lines);
    }
    void registerWindow(std::int32_t pid, std::uint32_t number) { registered.push_back({pid, element(number)}); }
    std::vector<Element> registeredElements() const {
        std::vector<Element> elements;
        for (const auto& r : registered) elements.push_back(r.element);
        return elements;
    }
    std::vector<std::int64_t> ids(const std::vector<OpenWindow>& rows) const {
        std::vector<std::int64_t> numbers;
        for (const OpenWindow& row : rows) numbers.push_back(row.id);
        return numbers;
    }

    std::vector<SlotModel::RegisteredWindow> registered;
    std::vector<std::string> lines;
};

TEST_F(OpenWindowScanTest, AnUnregisteredWindowIsOneRowAndOneLine) {
    const std::uint32_t window = add(mail, {.title = "Inbox", .frame = frame});
    const std::vector<OpenWindow> rows = scan();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (OpenWindow{window, mail, "Mail", "Inbox", std::nullopt, element(window), frame, std::nullopt}));
    EXPECT_EQ(rows[0].resolvedBy, "unique frame match");
    EXPECT_EQ(lines, (std::vector<std::string>{"OPEN WINDOW: app=Mail pid=500 CG#=" + std::to_string(window) +
                                               " CG frame=(100,50 800x600) AX title=\"Inbox\" AX resolve=unique "
                                               "frame match registerable=YES listed=YES"}));
    EXPECT_EQ(redactor.sanitize("open — Inbox"), "open — ‹title›") << "the title read registers it";
}

TEST_F(OpenWindowScanTest, RegisteredAndOwnWindowsGiveNoRow) {
    const std::uint32_t window = add(mail, {.title = "Inbox", .frame = frame});
    registerWindow(mail, window);
    desktop.setOwnPid(files);
    add(files, {.frame = {1000, 0, 400, 300}});
    EXPECT_TRUE(scan().empty());
    ASSERT_EQ(lines.size(), 1u) << "our own window is not looked at";
    EXPECT_TRUE(lines[0].ends_with("registerable=YES listed=NO reason=registered")) << lines[0];
}

TEST_F(OpenWindowScanTest, AnApplicationWithOnlyWindowsATaskbarLeavesOutIsNotLooked) {
    const struct {
        const char* name;
        SimWindowSpec spec;
    } cases[] = {
        {"utility", {.title = "Tools", .frame = frame, .utility = true}},
        {"skip-taskbar", {.title = "Tools", .frame = frame, .skipTaskbar = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.add(mail, c.spec);
        std::vector<std::string> seen;
        EXPECT_TRUE(desk.scanner.scan({}, {}, seen).empty());
        EXPECT_TRUE(seen.empty()) << "no diagnostics line either";

        const std::uint32_t normal = desk.add(mail, {.title = "Inbox", .frame = {1000, 0, 400, 300}});
        const std::vector<OpenWindow> rows = desk.scanner.scan({}, {}, seen);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const OpenWindow& row) { return row.id == normal; }))
            << "a normal window makes the application regular";
    }
}

TEST_F(OpenWindowScanTest, AStackOfThreeIsItsFrontWindowAndTwoStackRows) {
    const std::uint32_t back = add(mail, {.frame = frame});
    const std::uint32_t middle = add(mail, {.frame = frame});
    const std::uint32_t front = add(mail, {.title = "Front", .frame = frame});
    desktop.activate(front);
    const std::vector<OpenWindow> rows = scan();
    ASSERT_EQ(rows.size(), 3u);
    // The untitled stack rows sort first, by number.
    EXPECT_EQ(ids(rows), (std::vector<std::int64_t>{back, middle, front}));
    EXPECT_EQ(rows[2].resolvedBy, "front of stack (hitTest + main)");
    for (int i : {0, 1}) {
        EXPECT_EQ(rows[i].element, std::nullopt);
        EXPECT_EQ(rows[i].note, stackNote);
    }
    EXPECT_NE(lines[1].find("AX resolve=not unique registerable=NO listed=YES reason=3 windows share this frame; "
                            "only the front one can be identified"),
              std::string::npos)
        << lines[1];
}

TEST_F(OpenWindowScanTest, BehindARegisteredFrontWindowTheStackRowsSaySo) {
    add(mail, {.frame = frame});
    add(mail, {.frame = frame});
    const std::uint32_t front = add(mail, {.frame = frame});
    desktop.activate(front);
    registerWindow(mail, front);
    const std::vector<OpenWindow> rows = scan();
    ASSERT_EQ(rows.size(), 2u) << "the allowance is 3 - 1";
    for (const OpenWindow& row : rows) EXPECT_EQ(row.note, registeredInFrontNote);
    EXPECT_TRUE(lines[1].ends_with("(1 of them registered and still here)")) << lines[1];
}

TEST_F(OpenWindowScanTest, TwoStackedWithOneRegistered) {
    const struct {
        const char* name;
        bool frontRegistered;
        std::vector<std::string> endings;
        bool backListed;
    } cases[] = {
        {"FrontRegistered",
         true,
         {"reason=registered",
          "AX resolve=only unregistered window at this frame (1 registered) registerable=YES "
          "listed=YES"},
         true},
        // The one behind names the front window, already listed.
        {"BackRegistered",
         false,
         {"AX resolve=front of stack (hitTest + main) registerable=YES listed=YES",
          "listed=NO reason=same AX window already listed"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registered.clear();
        Desk desk;
        const std::uint32_t back = desk.add(mail, {.frame = frame});
        const std::uint32_t front = desk.add(mail, {.frame = frame});
        desk.desktop.activate(front);
        const std::uint32_t mine = c.frontRegistered ? front : back;
        std::vector<SlotModel::RegisteredWindow> regs{{mail, desk.element(mine)}};
        std::vector<std::string> out;
        const std::vector<OpenWindow> rows = desk.scanner.scan(regs, {}, out);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].id, c.backListed ? back : front);
        ASSERT_EQ(out.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(out[i].ends_with(c.endings[i])) << out[i];
    }
}

TEST_F(OpenWindowScanTest, AListedWindowThatWentBehindItsStackKeepsItsRow) {
    const std::uint32_t first = add(mail, {.title = "A", .frame = frame});
    const std::uint32_t second = add(mail, {.title = "B", .frame = frame});
    desktop.activate(second);
    const std::vector<OpenWindow> before = scan();
    desktop.activate(first);
    const std::vector<OpenWindow> after = scan(before);
    EXPECT_EQ(ids(after), (std::vector<std::int64_t>{first, second}));
    EXPECT_EQ(after[1].resolvedBy, "front of stack (hitTest + main)") << "the row's own note is carried over";
    EXPECT_NE(lines[1].find("AX resolve=kept from the previous list (validated) registerable=YES listed=YES"),
              std::string::npos)
        << lines[1];
}

TEST_F(OpenWindowScanTest, WindowsWithoutAnAccessibilityMatch) {
    // Files exposes no window at all: each of its windows is resolved when dropped.
    desktop.failRead(Element::application(files), Attribute::windows, AXError::cannotComplete);
    const std::uint32_t unexposed = add(files, {.frame = {0, 700, 300, 200}});
    // Mail's panel is no registrable window, but Mail has a standard one elsewhere.
    add(mail, {.subrole = "AXFloatingWindow", .frame = {1000, 50, 300, 300}});
    add(mail, {.frame = frame});
    const std::vector<OpenWindow> rows = scan();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, unexposed);
    EXPECT_EQ(rows[0].element, std::nullopt);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].ends_with("reason=app has other standard AX windows, none at this frame")) << lines[1];
    EXPECT_TRUE(
        lines[2].ends_with("AX resolve=no AX frame match registerable=YES listed=YES reason=resolved at drop "
                           "(direct fallbacks)"))
        << lines[2];
}

TEST_F(OpenWindowScanTest, RowsSortByNameTitleAndNumberInCanonicalForm) {
    desktop.addProcess({.pid = 700, .name = "Notes"});
    const std::uint32_t notes = add(700, {.title = "a", .frame = {0, 0, 100, 100}});
    const std::uint32_t decomposed = add(mail, {.title = "Cafe\u0301 2", .frame = {0, 200, 100, 100}});
    const std::uint32_t composed = add(mail, {.title = "Caf\u00e9 1", .frame = {0, 400, 100, 100}});
    const std::uint32_t later = add(mail, {.title = "Z", .frame = {0, 600, 100, 100}});
    const std::uint32_t earlier = add(mail, {.title = "Z", .frame = {200, 0, 100, 100}});
    const std::uint32_t untitled = add(mail, {.frame = {200, 200, 100, 100}});
    EXPECT_EQ(ids(scan()), (std::vector<std::int64_t>{untitled, composed, decomposed, later, earlier, notes}));
}

TEST(CanonicalFormTest, ComposedAndDecomposedAreOneText) {
    EXPECT_EQ(canonicalForm("Cafe\u0301"), "Caf\u00e9");
    EXPECT_EQ(canonicalForm("Caf\u00e9"), "Caf\u00e9");
    EXPECT_EQ(canonicalForm(""), "");
}

TEST_F(OpenWindowScanTest, ValidateNamesWhatChanged) {
    const struct {
        const char* name;
        std::function<void(Desk&, std::uint32_t, OpenWindow&)> change;
        std::optional<std::string> reason;
    } cases[] = {
        {"StillGood", [](Desk&, std::uint32_t, OpenWindow&) {}, std::nullopt},
        {"NoElement", [](Desk&, std::uint32_t, OpenWindow& row) { row.element.reset(); },
         "no AX window recorded for this row"},
        {"Closed", [](Desk& d, std::uint32_t w, OpenWindow&) { d.desktop.close(w); }, "AX window no longer valid"},
        {"Minimised", [](Desk& d, std::uint32_t w, OpenWindow&) { d.desktop.setMinimized(w, true); },
         "not a standard window (minimized)"},
        {"OtherProcess", [](Desk&, std::uint32_t, OpenWindow& row) { row.pid = files; }, "process changed or gone"},
        {"Registered", nullptr, "already registered"},
        {"Moved",
         [](Desk& d, std::uint32_t w, OpenWindow&) {
             d.desktop.move(w, {110, 50, 800, 600});
         },
         "frame changed ((110,50 800x600) ≠ listed (100,50 800x600))"},
        {"OtherNumber", [](Desk&, std::uint32_t, OpenWindow& row) { row.id = 4242; },
         "CG#4242 no longer on screen at the listed frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        const std::uint32_t window = desk.add(mail, {.frame = frame});
        OpenWindow row{window, mail, "Mail", "", std::nullopt, desk.element(window), frame, std::nullopt};
        std::vector<Element> regs;
        if (c.change) c.change(desk, window, row);
        else regs.push_back(desk.element(window));
        EXPECT_EQ(desk.scanner.validate(row, regs), c.reason);
    }
}

}  // namespace
}  // namespace pivora
