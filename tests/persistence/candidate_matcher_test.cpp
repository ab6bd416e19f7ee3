// The open windows offered for a restore candidate, and their labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "persistence/candidate_matcher.h"
#include "persistence/process_identity.h"
#include "persistence/restore_option_label.h"

namespace pivora {
namespace {

using App = RestoreEnvironment::App;
const std::string notesID = "org.example.Notes";
const Rect frameA{0, 0, 800, 600};
const Rect frameB{900, 0, 400, 300};

// What the test compares of an option; its id is new for each listing.
struct Offered {
    std::int32_t pid;
    ProcessStart start;
    std::optional<std::uint32_t> windowID;
    Rect frame;
    Element element;
    std::string title;
    friend bool operator==(const Offered&, const Offered&) = default;
};

RestoreEnvironment desktop() {
    RestoreEnvironment env;
    const std::map<std::int32_t, App> apps{
        {10, {notesID, 1700000000.5, std::nullopt}},
        {11, {"org.example.Mail", 1700000000.5, std::nullopt}},
        {13, {notesID, std::nullopt, 1700000100.25}},
        {14, {notesID, std::nullopt, std::nullopt}},
    };
    env.app = [apps](std::int32_t pid) -> std::optional<App> {
        const auto found = apps.find(pid);
        return found == apps.end() ? std::nullopt : std::optional(found->second);
    };
    env.axWindows = [](std::int32_t pid) {
        return std::vector<AXWindowFact>{
            {Element::forWindow(pid, 1), frameA, true},
            {Element::forWindow(pid, 2), frameB, true},
            {Element::forWindow(pid, 3), frameA, false},       // a dialog
            {Element::forWindow(pid, 4), std::nullopt, true},  // no frame
        };
    };
    // Process 10 has one window-server window at frame A; at frame B two lie on top of
    // each other, so the frame does not tell which one it is.
    env.cgWindows = {{501, 10, frameA}, {502, 10, frameB}, {503, 10, frameB}, {601, 13, frameB}};
    return env;
}

std::string titleOf(const Element& window) {
    return "Window " + std::to_string(window.pid) + "." + std::to_string(window.window);
}

TEST(CandidateMatcherTest, OffersTheFreeStandardWindowsOfTheApplication) {
    const std::vector<Element> registered{Element::forWindow(10, 1)};
    const std::vector<CandidateOption> options =
        CandidateMatcher::options({notesID}, {13, 11, 12, 14, 10}, desktop(), registered, titleOf);

    std::vector<Offered> offered;
    std::set<Uuid> ids;
    for (const CandidateOption& option : options) {
        EXPECT_EQ(option.bundleID, notesID);
        offered.push_back({option.pid, option.start, option.windowID, option.frame, option.element, option.title});
        ids.insert(option.id);
    }
    const ProcessStart launchDate{1700000000.5, std::nullopt};
    const ProcessStart kernelStart{1700000100.25, "sysctl"};
    const std::vector<Offered> expected{
        {13, kernelStart, std::nullopt, frameA, Element::forWindow(13, 1), "Window 13.1"},
        {13, kernelStart, 601, frameB, Element::forWindow(13, 2), "Window 13.2"},
        {10, launchDate, std::nullopt, frameB, Element::forWindow(10, 2), "Window 10.2"},
    };
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(ids.size(), options.size());
}

TEST(CandidateMatcherTest, RegisteredWindowsAreToldByTheEnvironmentsSameness) {
    RestoreEnvironment env = desktop();
    // The desktop calls two handles of one X window the same window.
    env.same = [](const Element& a, const Element& b) { return a.window == b.window; };
    const std::vector<CandidateOption> options =
        CandidateMatcher::options({notesID}, {10}, env, {Element::forWindow(99, 1)}, titleOf);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].element, Element::forWindow(10, 2));
}

// Two applications of one interpreter, the interpreter a version on, a third program with a
// window of the same class; a program mounted or installed in a path of each run; and an
// office suite that names the class of each window after its kind of document.
TEST(CandidateMatcherTest, WindowsOfOneProgramAreToldApartByTheClassOfTheLostWindow) {
    const std::string python = "/usr/bin/python3";
    const std::string mounted = "/tmp/.mount_GammaAb1/usr/bin/gamma";
    const std::string office = "/usr/lib/libreoffice/program/soffice.bin";
    const std::map<std::int32_t, std::string> programs{
        {20, python},
        {21, python},
        {22, "/usr/bin/wish"},
        {23, "/usr/bin/python3.12"},
        {24, "/tmp/.mount_GammaZz9/usr/bin/gamma"},
        {25, "/snap/gamma/41/usr/bin/gamma"},
        {26, "/usr/bin/gammaray"},
        {27, office},
        {28, "/usr/bin/libreoffice-look-alike"},
    };
    struct Kind {
        Element window;
        std::string windowClass, instance;
    };
    // One instance for both kinds of pid 20, as one client names all its windows.
    const std::vector<Kind> kinds{
        {Element::forWindow(20, 1), "Alphaapp", "python"},
        {Element::forWindow(20, 2), "Betaapp", "python"},
        {Element::forWindow(21, 1), "Alphaapp", "alphaapp"},
        {Element::forWindow(22, 1), "Alphaapp", "alphaapp"},
        {Element::forWindow(23, 1), "Alphaapp", "alphaapp"},
        {Element::forWindow(24, 1), "Gammaapp", "gamma"},
        {Element::forWindow(24, 2), "Gammaprefs", "gamma"},
        {Element::forWindow(25, 1), "Gammaapp", "gamma"},
        {Element::forWindow(26, 1), "Gammaapp", "gammaray"},
        {Element::forWindow(27, 1), "libreoffice-calc", "libreoffice"},
        {Element::forWindow(27, 2), "libreoffice-startcenter", "libreoffice"},
        {Element::forWindow(27, 3), "Dialogs", "libreoffice"},
        {Element::forWindow(28, 1), "libreoffice-calc", "libreoffice"},
    };
    RestoreEnvironment env;
    env.app = [programs](std::int32_t pid) -> std::optional<App> {
        const auto found = programs.find(pid);
        return found == programs.end() ? std::nullopt : std::optional(App{found->second, 1700000000.5, {}});
    };
    env.axWindows = [&kinds](std::int32_t pid) {
        std::vector<AXWindowFact> windows;
        for (const Kind& kind : kinds)
            if (kind.window.pid == pid) windows.push_back({kind.window, frameA, true});
        return windows;
    };
    const auto kindOf = [&kinds](const Element& window) {
        return std::find_if(kinds.begin(), kinds.end(), [&window](const Kind& kind) { return kind.window == window; });
    };
    env.windowClass = [&kindOf, &kinds](const Element& window) -> std::optional<std::string> {
        const auto kind = kindOf(window);
        return kind == kinds.end() ? std::nullopt : std::optional(kind->windowClass);
    };
    env.windowInstance = [&kindOf, &kinds](const Element& window) -> std::optional<std::string> {
        const auto kind = kindOf(window);
        return kind == kinds.end() ? std::nullopt : std::optional(kind->instance);
    };

    using Offer = std::tuple<Element, std::string, std::optional<std::string>>;  // window, bundle, class
    const Offer alpha20{Element::forWindow(20, 1), python, "Alphaapp"};
    const Offer beta20{Element::forWindow(20, 2), python, "Betaapp"};
    const Offer alpha21{Element::forWindow(21, 1), python, "Alphaapp"};
    const Offer alpha22{Element::forWindow(22, 1), "/usr/bin/wish", "Alphaapp"};
    const Offer alpha23{Element::forWindow(23, 1), "/usr/bin/python3.12", "Alphaapp"};
    const Offer gamma24{Element::forWindow(24, 1), programs.at(24), "Gammaapp"};
    const Offer gamma25{Element::forWindow(25, 1), programs.at(25), "Gammaapp"};
    const Offer calc27{Element::forWindow(27, 1), office, "libreoffice-calc"};
    const Offer start27{Element::forWindow(27, 2), office, "libreoffice-startcenter"};
    const Offer dialogs27{Element::forWindow(27, 3), office, "Dialogs"};
    const struct {
        const char* name;
        CandidateApplication application;
        std::vector<Offer> expected;
    } cases[] = {
        // The same program: any of its windows, those of the lost window's class first; a
        // program moved between runs only by that class.
        {"ProgramAndClass", {python, "Alphaapp"}, {alpha20, alpha21, alpha23, beta20}},
        // A class changed while the program that saved it was stopped.
        {"ClassChangedMeanwhile", {"/usr/bin/wish", "Startcenter"}, {alpha22}},
        {"MountedElsewhereUnderAnotherClass", {mounted, "Startcenter"}, {}},
        {"ProgramWithoutClass", {python, std::nullopt}, {alpha20, beta20, alpha21}},
        {"MountedElsewhere", {mounted, "Gammaapp"}, {gamma24, gamma25}},
        {"AnotherSnapRevision", {"/snap/gamma/40/usr/bin/gamma", "Gammaapp"}, {gamma24, gamma25}},
        // A class per document, named after the program's instance: any document of the
        // program first, then its other kinds of windows, and not another program's.
        {"AnotherDocumentOfTheProgram", {office, "libreoffice-writer"}, {calc27, start27, dialogs27}},
        // Without the class, a path of another run names nothing.
        {"MountedElsewhereWithoutClass", {mounted, std::nullopt}, {}},
        // Saved under a class: its windows, of any program, saved again under their program.
        {"ClassSavedBefore", {"Alphaapp", std::nullopt}, {alpha20, alpha21, alpha22, alpha23}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Offer> offered;
        for (const CandidateOption& option :
             CandidateMatcher::options(c.application, {20, 21, 22, 23, 24, 25, 26, 27, 28}, env, {}, titleOf))
            offered.emplace_back(option.element, option.bundleID, option.windowClass);
        EXPECT_EQ(offered, c.expected);
    }
}

// A program that moved between runs keeps its file name, but for the version at its end.
TEST(SameProgramMovedTest, TheFileNameWithoutItsVersionDecides) {
    const struct {
        const char* name;
        const char* saved;
        const char* live;
        bool moved;
    } cases[] = {
        {"AppImageMount", "/tmp/.mount_FooAb12/usr/bin/foo", "/tmp/.mount_FooX9z3/usr/bin/foo", true},
        {"SnapRevision", "/snap/foo/2041/usr/lib/foo/foo", "/snap/foo/2107/usr/lib/foo/foo", true},
        {"InterpreterUpgrade", "/usr/bin/python3.11", "/usr/bin/python3.12", true},
        {"SamePath", "/usr/bin/foo", "/usr/bin/foo", true},
        {"AnotherName", "/usr/bin/foo", "/usr/bin/foobar", false},
        {"VersionInsideTheName", "/usr/bin/foo2bar", "/usr/bin/foo3bar", false},
        {"OnlyAVersion", "/opt/foo/12", "/opt/foo/13", false},
        {"SavedUnderAClass", "Foo", "/usr/bin/foo", false},
        {"CommandNameOnly", "/usr/bin/foo", "foo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameProgramMoved(c.saved, c.live), c.moved);
    }
}

// ---- Labels ----

// `count` times `text`.
std::string repeated(const std::string& text, std::size_t count) {
    std::string result;
    for (std::size_t i = 0; i < count; ++i) result += text;
    return result;
}

TEST(RestoreOptionLabelTest, MakesTheLabelOfAWindow) {
    const struct {
        const char* name;
        std::string title;
        Size size;
        std::string expected;
    } cases[] = {
        {"AppTitleAndSize", "Shopping list", {840, 600.5}, "Notes — Shopping list（840×600）"},
        {"FractionDropped", "a", {839.99, 0.4}, "Notes — a（839×0）"},
        {"BlankTitleLeftOut", " \t\n ", {840, 600}, "Notes（840×600）"},
        {"TrimmedOfUnicodeSpaceAndBreaks", "\u3000\u00a0 Plan\r\n\u2028", {1, 2}, "Notes — Plan（1×2）"},
        {"InnerSpaceKept", " a  b ", {1, 2}, "Notes — a  b（1×2）"},
        {"SixtyCharactersKept", repeated("x", 60), {1, 2}, "Notes — " + repeated("x", 60) + "（1×2）"},
        {"SeventyJapaneseCharactersCut", repeated("日", 70), {1, 2}, "Notes — " + repeated("日", 59) + "…（1×2）"},
        {"CutCountsAfterTrimming", "  " + repeated("é", 60) + "  ", {1, 2}, "Notes — " + repeated("é", 60) + "（1×2）"},
        {"IllFormedUtf8Replaced", "a\xff", {1, 2}, "Notes — a\uFFFD（1×2）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RestoreOptionLabel::make("Notes", c.title, c.size), c.expected);
    }
}

TEST(RestoreOptionLabelTest, EqualLabelsAreNumberedInListOrder) {
    EXPECT_EQ(RestoreOptionLabel::distinct({"A（1×2）", "B（1×2）", "A（1×2）", "A（1×2）"}),
              (std::vector<std::string>{"A（1×2） ・1", "B（1×2）", "A（1×2） ・2", "A（1×2） ・3"}));
    EXPECT_EQ(RestoreOptionLabel::distinct({"A", "B"}), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(RestoreOptionLabel::distinct({}), std::vector<std::string>{});
}

// Windows of one application that read the same are told apart by where they stand; two at
// one place are numbered still. A label of its own shows no place.
TEST(RestoreOptionLabelTest, EqualLabelsShowWhereTheirWindowsStand) {
    const std::string firefox = "firefox-esr — Mozilla Firefox（960×1056）";
    EXPECT_EQ(RestoreOptionLabel::distinct({firefox, "xterm（484×316）", firefox, firefox},
                                           {{0, 24}, {5, 5}, {960.7, 24}, {0, 24}}),
              (std::vector<std::string>{firefox + " ・位置 (0, 24) ・1", "xterm（484×316）",
                                        firefox + " ・位置 (960, 24)", firefox + " ・位置 (0, 24) ・2"}));
}

// Three xterms with one title, two at one place: the labels said ・1 and ・2, and nothing told
// which of the two lay in front. Where the stacking is not known for each, numbers remain.
TEST(RestoreOptionLabelTest, EqualsAtOnePlaceSayWhichLiesInFront) {
    const std::string xterm = "XTerm — W（486×341）";
    const std::vector<std::string> labels{xterm, xterm, xterm};
    const std::vector<Point> places{{0, 0}, {500, 0}, {0, 0}};
    const struct {
        const char* name;
        std::vector<std::optional<std::size_t>> depths;
        std::vector<std::string> expected;
    } cases[] = {
        {"BackOneListedFirst",
         {7, 1, 3},
         {xterm + " ・位置 (0, 0) ・手前から2番目", xterm + " ・位置 (500, 0)",
          xterm + " ・位置 (0, 0) ・いちばん手前"}},
        {"StackingNotKnown",
         {7, 1, std::nullopt},
         {xterm + " ・位置 (0, 0) ・1", xterm + " ・位置 (500, 0)", xterm + " ・位置 (0, 0) ・2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RestoreOptionLabel::distinct(labels, places, c.depths), c.expected);
    }
}

// The window standing where the lost one stood comes first; the others by their distance,
// equals in the desktop's order.
TEST(CandidateMatcherTest, TheOptionNearestTheLostWindowsPlaceComesFirst) {
    const Rect left{0, 24, 960, 1056}, right{960, 24, 960, 1056};
    const auto option = [](std::uint32_t window, Rect frame) {
        CandidateOption made;
        made.element = Element::forWindow(10, window);
        made.frame = frame;
        return made;
    };
    std::vector<CandidateOption> options{option(1, {0, 600, 400, 300}), option(2, right), option(3, left),
                                         option(4, {960, 24, 960, 1056})};
    CandidateMatcher::nearestFirst(options, right);
    std::vector<std::uint32_t> order;
    for (const CandidateOption& each : options) order.push_back(each.element.window);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 4, 3, 1}));

    // Those of the lost window's class stay first, however far.
    options[3].windowClass = "Lost";
    CandidateMatcher::nearestFirst(options, right, "Lost");
    order.clear();
    for (const CandidateOption& each : options) order.push_back(each.element.window);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 4, 3}));
}

}  // namespace
}  // namespace pivora
