// The proof of which window-server window an accessibility window is: by the window number
// where the desktop names it, else by the frames, each rule and refusal on facts alone;
// then a stack of one application's windows at one frame on the simulated desktop.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/sim/sim_desktop.h"
#include "display/display_registry.h"
#include "environment_scene.h"
#include "log/log_redactor.h"
#include "persistence/registration_matcher.h"

namespace pivora {
namespace {

// The facts of one proof; windows are known by element handle, and their window-server
// numbers only where `named` gives them.
using Scene = EnvironmentScene;
using Registered = RegistrationMatcher::Registered;
// These take the scene's own values, so a proof built by the helpers below agrees with a window
// the scene adds in process, start and frame unless a row changes one of them on purpose.
constexpr std::int32_t pid = Scene::pid;
constexpr double start = Scene::start;
constexpr Rect frame = Scene::frame;

// Moves the origin and keeps the size. The offsets used below sit on the edges of two tolerances:
// 3 still counts as the same frame, 3.5 and 6 are near but not the same, and 6.5 is no longer
// near.
Rect shifted(double dx, double dy = 0) { return {frame.x + dx, frame.y + dy, frame.width, frame.height}; }
// The handle is not the window-server number: add(1, 11) pairs handle 1 with number 11, and in a
// stack handle 2 belongs to number 12.
Element window(std::uint32_t handle) { return Element::forWindow(pid, handle); }
// The method is part of the proof and matters beyond logging: an exclusion may lean on a proof by
// frame, number or hit test, but not on one that is itself an exclusion.
WindowProof proofOf(std::uint32_t number, std::string method = "unique frame") {
    return {number, pid, start, std::move(method)};
}
// Without a proof the window is registered but accounts for no number, so it cannot help to
// exclude anything.
Registered registration(std::uint32_t handle, std::optional<WindowProof> proof) {
    return {window(handle), std::move(proof)};
}

// One call of prove and its outcome. On success the reason is also the method stored in the proof,
// so a row states it only once; on refusal `proven` stays empty and the reason says why.
struct ProveCase {
    const char* name;
    Scene scene;
    std::uint32_t handle;  // the window to prove
    std::optional<std::uint32_t> claimed;
    // Whether the claimed number was found by a hit test. Without it a claim can only agree with
    // or contradict what another rule finds; it cannot pick a window out of a stack.
    bool hitTest;
    std::string reason;
    std::optional<std::uint32_t> proven;      // the window number of a proof
    std::vector<Registered> registered = {};  // what an exclusion may lean on
};

// Checks both halves of the result in either case, so a refusal that still carried a proof, or a
// proof whose method differs from the reported reason, would fail.
void expectProof(const ProveCase& c) {
    SCOPED_TRACE(c.name);
    const auto result =
        RegistrationMatcher::prove(window(c.handle), pid, c.claimed, c.hitTest, c.registered, c.scene.env());
    EXPECT_EQ(result.reason, c.reason);
    if (c.proven) EXPECT_EQ(result.proof, (WindowProof{*c.proven, pid, start, c.reason}));
    else EXPECT_EQ(result.proof, std::nullopt);
}

const std::string changed = "the app's windows at this frame changed during the check";
const std::string hitTestMethod = "front of stack (hit-test)";
const std::string exclusionMethod = "only window left at this frame";
// The number in these two reasons counts the window server's windows, not the accessibility ones:
// a row below with one accessibility window and two server windows expects this text.
const std::string twoShare = "2 windows of the app share this frame";
const std::string threeShare = "3 windows of the app share this frame";

// Sets the window list that prove compares with at the end, while the scene's first list stays as
// it was. A row can so let a window move, appear or be replaced between the choice and its
// confirmation.
Scene withFresh(Scene scene, std::vector<CGWindowFact> fresh) {
    scene.fresh = std::move(fresh);
    return scene;
}
// The index is the position in the accessibility list, not the handle: 0 is the window added
// first, handle 1 in the rows below. An index out of range throws.
Scene withAX(Scene scene, std::size_t index, std::optional<Rect> axFrame, bool standard) {
    scene.ax.at(index).frame = axFrame;
    scene.ax.at(index).isStandard = standard;
    return scene;
}

// The standard check also comes ahead of the window number: SheetWithKnownNumber names the
// matching number 11 at the right frame and is refused all the same.
TEST(ProveTest, TheElementMustBeAListedStandardWindowWithAFrame) {
    const ProveCase cases[] = {
        {"NotListed", Scene().add(1, 11), 2, {}, false, "AX window not listed", {}},
        // A sheet is refused before its frame is looked at.
        {"Sheet", withAX(Scene().add(1, 11), 0, std::nullopt, false), 1, {}, false, "not a standard window", {}},
        {"SheetWithKnownNumber",
         withAX(Scene().add(1, 11).named(1, 11), 0, frame, false),
         1,
         {},
         false,
         "not a standard window",
         {}},
        {"FrameUnreadable", withAX(Scene().add(1, 11), 0, std::nullopt, true), 1, {}, false, "AX frame unreadable", {}},
    };
    for (const auto& c : cases) expectProof(c);
}

// A known number replaces the search by frame but not the checks on it: the number must be listed,
// belong to the process, lie within 3 of the accessibility frame and agree with a claim if there
// is one. ClaimDiffers shows that even a hit-tested claim of 12 does not outweigh number 11; the
// two contradict each other, so nothing is proven.
TEST(ProveTest, ByWindowNumberWhereTheDesktopNamesIt) {
    const ProveCase cases[] = {
        {"Named", Scene().add(1, 11, shifted(3, -3)).named(1, 11), 1, {}, false, "window number", 11},
        {"ClaimAgrees", Scene().add(1, 11).named(1, 11), 1, 11, false, "window number", 11},
        // No registrations and no hit test needed inside a stack.
        {"InsideAStack", Scene().stack(3).named(2, 12), 2, {}, false, "window number", 12},
        {"ClaimDiffers",
         Scene().add(1, 11).named(1, 11),
         1,
         12,
         true,
         "claimed CG#12 but window number gives CG#11",
         {}},
        {"NotInTheList", Scene().add(1, 11).named(1, 77), 1, {}, false, "CG#77 not in the window list", {}},
        {"OfAnotherProcess",
         [] {
             Scene s = Scene().add(1, 11).named(1, 11);
             // Only the server's owner changes; the element stays with pid. The number is still
             // found in the list, so the refusal comes from comparing owners.
             s.cg[0].pid = pid + 1;
             return s;
         }(),
         1,
         {},
         false,
         "CG#11 belongs to another process",
         {}},
        {"ElsewhereThanTheElement",
         Scene().add(1, 11, shifted(3.5)).named(1, 11),
         1,
         {},
         false,
         "CG frame differs from the AX frame",
         {}},
    };
    for (const auto& c : cases) expectProof(c);
}

// The search takes windows within 6 and then demands a match within 3. At 6.5 nothing is found, at
// 6 one window is found but refused, at 3 it is proven. The confirming list is held to the
// narrower limit: MovedMeanwhile is off by only 4 and still counts as changed.
TEST(ProveTest, ByUniqueFrame) {
    const ProveCase cases[] = {
        {"Unique", Scene().add(1, 11, shifted(-3, 3)), 1, {}, false, "unique frame", 11},
        {"ClaimAgrees", Scene().add(1, 11), 1, 11, false, "unique frame", 11},
        {"OtherProcessesIgnored",
         [] {
             Scene s = Scene().add(1, 11);
             // It lies exactly at the frame, so without the filter by process the frame would hold
             // two windows and no longer be unique.
             s.cg.push_back({90, pid + 1, frame});
             return s;
         }(),
         1,
         {},
         false,
         "unique frame",
         11},
        {"NoWindowAtTheFrame",
         Scene().add(1, 11, shifted(6.5)),
         1,
         {},
         false,
         "no CG window of the app at this frame",
         {}},
        {"NearButNotTheSame", Scene().add(1, 11, shifted(6)), 1, {}, false, "CG frame differs from the AX frame", {}},
        // The server lists one window where the application has two at the frame.
        {"TwoAXWindowsAtTheFrame",
         [] {
             Scene s = Scene().add(1, 11);
             // An offset of 2 is within the tolerance, so both elements fit server window 11. A
             // single server window is therefore not enough: either element could be the one it
             // belongs to.
             s.ax.push_back({window(2), shifted(2), true});
             return s;
         }(),
         1,
         {},
         false,
         "AX and CG disagree at this frame (2 AX, 1 CG)",
         {}},
        {"ClaimDiffers", Scene().add(1, 11), 1, 12, false, "claimed CG#12 but unique frame gives CG#11", {}},
        {"MovedMeanwhile", withFresh(Scene().add(1, 11), {{11, pid, shifted(4)}}), 1, {}, false, changed, {}},
        {"SecondWindowMeanwhile",
         withFresh(Scene().add(1, 11), {{11, pid, frame}, {12, pid, frame}}),
         1,
         {},
         false,
         changed,
         {}},
        {"ReplacedMeanwhile", withFresh(Scene().add(1, 11), {{12, pid, frame}}), 1, {}, false, changed, {}},
    };
    for (const auto& c : cases) expectProof(c);
}

// The claimed number must come from a hit test and be one of the stack's numbers, and the whole
// stack must be unchanged afterwards. In StackMovedMeanwhile the claimed window 11 stays in place,
// but 12 moves by 5 and the proof is refused.
TEST(ProveTest, FrontOfAStackByHitTest) {
    const ProveCase cases[] = {
        {"FoundInFront", Scene().stack(3), 2, 12, true, hitTestMethod, 12},
        {"StackChangedMeanwhile", withFresh(Scene().stack(2), {{11, pid, frame}}), 1, 11, true, changed, {}},
        {"StackMovedMeanwhile",
         withFresh(Scene().stack(2), {{11, pid, frame}, {12, pid, shifted(5)}}),
         1,
         11,
         true,
         changed,
         {}},
        // A claim outside the stack, or one not found by a hit test, proves nothing by itself.
        {"ClaimOutsideTheStack", Scene().stack(2), 1, 99, true, twoShare, {}},
        {"ClaimWithoutHitTest", Scene().stack(2), 1, 11, false, twoShare, {}},
    };
    for (const auto& c : cases) expectProof(c);
}

// Every other window of the stack must be registered with a proof that still holds, was not made
// by exclusion and names its own number in the stack. With 11, 12 and 13 at the frame and 11 and
// 13 taken, 12 is left for handle 2. If one of the others is unaccounted for, more than one number
// is left and the result is a refusal.
TEST(ProveTest, OnlyWindowLeftAtTheFrame) {
    const std::vector<Registered> secondByFrame{registration(2, proofOf(12))};
    const ProveCase cases[] = {
        {"OtherProvenByFrame", Scene().stack(2), 1, {}, false, exclusionMethod, 11, secondByFrame},
        {"OthersProvenByNumberAndHitTest",
         Scene().stack(3),
         2,
         {},
         false,
         exclusionMethod,
         12,
         {registration(1, proofOf(11, "window number")), registration(3, proofOf(13, hitTestMethod))}},
        {"ClaimAgrees", Scene().stack(2), 1, 11, false, exclusionMethod, 11, secondByFrame},
        {"ClaimDiffers",
         Scene().stack(2),
         1,
         12,
         false,
         "claimed CG#12 but only window left at this frame gives CG#11",
         {},
         secondByFrame},
        {"ChangedMeanwhile",
         withFresh(Scene().stack(2), {{11, pid, frame}, {12, pid, frame}, {13, pid, frame}}),
         1,
         {},
         false,
         changed,
         {},
         secondByFrame},
        // An exclusion never proves another: one mistake would carry on through the stack.
        {"OtherProvenByExclusion",
         Scene().stack(2),
         1,
         {},
         false,
         twoShare,
         {},
         {registration(2, proofOf(12, exclusionMethod))}},
        {"OtherNotRegistered", Scene().stack(2), 1, {}, false, twoShare, {}},
        {"OtherWithoutProof", Scene().stack(2), 1, {}, false, twoShare, {}, {registration(2, std::nullopt)}},
        {"OtherProofOfAnotherProcess",
         Scene().stack(2),
         1,
         {},
         false,
         twoShare,
         {},
         {registration(2, WindowProof{12, pid + 1, start, "unique frame"})}},
        {"OtherProofBroken",
         Scene().stack(2),
         1,
         {},
         false,
         twoShare,
         {},
         {registration(2, WindowProof{12, pid, start + 1, "unique frame"})}},
        {"OtherProofOutsideTheStack",
         [] {
             Scene s = Scene().stack(2);
             // Window 99 really exists in this process, so the proof of handle 2 holds by itself.
             // It still takes neither 11 nor 12 out of the stack, which leaves two candidates.
             s.cg.push_back({99, pid, shifted(500)});
             return s;
         }(),
         1,
         {},
         false,
         twoShare,
         {},
         {registration(2, proofOf(99))}},
        {"TwoOthersClaimOneNumber",
         Scene().stack(3),
         1,
         {},
         false,
         threeShare,
         {},
         {registration(2, proofOf(12)), registration(3, proofOf(12))}},
        // The server lists two windows at the frame where the application has one.
        {"FewerAXWindowsThanServerWindows",
         [] {
             Scene s = Scene().stack(2);
             // Handle 2 disappears from the accessibility list while both server windows stay. The
             // registration for 12 would leave just 11, yet with unequal counts the subtraction is
             // not trusted.
             s.ax.pop_back();
             return s;
         }(),
         1,
         {},
         false,
         twoShare,
         {},
         secondByFrame},
    };
    for (const auto& c : cases) expectProof(c);
}

// Three windows of one application at one frame: the normal state of a slot, and common
// where one process owns every window of a terminal.
class StackOnTheDesktopTest : public ::testing::Test {
protected:
    static constexpr std::int32_t terminal = 600;

    // A fatal failure here keeps the test body from running, so no test works with numbers that
    // were never filled in.
    void SetUp() override {
        ASSERT_TRUE(desktop.addProcess({.pid = terminal, .startTime = start, .bundleIdentifier = "Terminal"}));
        for (std::uint32_t& number : numbers) number = desktop.addWindow(terminal, {.frame = frame});
        // Each new window opens in front: the last one leads the stack.
    }

    // Built anew for each proof, so that a proof after hiding the numbers or closing a window
    // starts from the desktop as it is then.
    RestoreEnvironment live() {
        return RestoreEnvironment::live(desktop.accessibility(), desktop.windowList(), desktop.processes(), registry,
                                        redactor);
    }
    // Names the window by its true number, so a test knows the right answer in advance. prove
    // itself receives just the element and has to find the number again.
    RegistrationMatcher::ProveResult prove(std::uint32_t number, std::optional<std::uint32_t> claimed, bool hitTest,
                                           const std::vector<Registered>& registered) {
        const Element element = desktop.windowElement(number);
        return RegistrationMatcher::prove(element, terminal, claimed, hitTest, registered, live());
    }
    WindowProof proof(std::uint32_t number, std::string method) { return {number, terminal, start, std::move(method)}; }

    SimDesktop desktop;
    DisplayRegistry registry;
    LogRedactor redactor;
    // In the order of opening, which is from the back of the stack to the front.
    std::uint32_t numbers[3]{};
};

// No claim, hit test or registration is given, so the number alone has to tell the three windows
// apart.
TEST_F(StackOnTheDesktopTest, KnownNumbersProveEveryWindow) {
    for (const std::uint32_t number : numbers) {
        SCOPED_TRACE(number);
        const auto result = prove(number, std::nullopt, false, {});
        EXPECT_EQ(result.proof, proof(number, "window number"));
        EXPECT_EQ(result.reason, "window number");
    }
}

TEST_F(StackOnTheDesktopTest, HiddenNumbersLeaveTheFrameRules) {
    // From here on the rule by window number has nothing to work with. The windows stay exactly as
    // they were.
    desktop.setWindowNumbersHidden(true);
    const auto [back, middle, front] = numbers;
    const auto element = [this](std::uint32_t number) { return desktop.windowElement(number); };

    for (const std::uint32_t number : numbers) {
        SCOPED_TRACE(number);
        EXPECT_EQ(prove(number, std::nullopt, false, {}).reason, threeShare) << "nothing tells them apart";
    }
    // The hit test is the caller's task: prove gets only its result and the flag. That is why the
    // middle window can be proven here without being brought to the front.
    EXPECT_EQ(prove(front, front, true, {}).proof, proof(front, hitTestMethod));
    EXPECT_EQ(prove(middle, middle, true, {}).proof, proof(middle, hitTestMethod));

    const std::vector<Registered> twoProven{{element(front), proof(front, hitTestMethod)},
                                            {element(middle), proof(middle, hitTestMethod)}};
    EXPECT_EQ(prove(back, std::nullopt, false, twoProven).proof, proof(back, exclusionMethod));

    // The back window's proof is an exclusion and does not count, so only the front one is taken
    // away. Two candidates remain for the middle window, and the reason still counts all three.
    const std::vector<Registered> oneByExclusion{{element(front), proof(front, hitTestMethod)},
                                                 {element(back), proof(back, exclusionMethod)}};
    EXPECT_EQ(prove(middle, std::nullopt, false, oneByExclusion).reason, threeShare);

    // A registration whose window closed no longer stands in the stack.
    desktop.close(front);
    // The list was built before the window closed and still holds its entry. That entry must not
    // block the exclusion: two windows remain, and the middle one's proof leaves only the back
    // one.
    EXPECT_EQ(prove(back, std::nullopt, false, twoProven).proof, proof(back, exclusionMethod));
}

}  // namespace
}  // namespace pivora
