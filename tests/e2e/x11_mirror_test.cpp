// The backend's mirror of the desktop against direct reads on a connection of the test's own,
// while the test client maps, moves, restates and closes windows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/linux/steady_clock.h"
#include "desktop/x11/connection/x11_connection.h"
#include "desktop/x11/connection/x11_property.h"
#include "desktop/x11/connection/x11_reply.h"
#include "desktop/x11/windows/x11_mirror.h"
#include "desktop/x11/windows/x11_owner.h"
#include "round_trip_counter.h"
#include "support/eventually.h"
#include "support/test_client_process.h"

namespace pivora {
namespace {

// The longest expectAgreementOnceStill keeps retrying; a desktop that settles sooner ends the wait
// sooner.
constexpr auto patience = std::chrono::seconds(10);

// Tells an absent property, "unset", from one that is present with no values, which gives an empty
// string. A space follows each value, so {3, 7} gives "3 7 ", and the messages below join two
// descriptions with "/ ".
std::string describe(const PropertyValues& values) {
    if (!values) return "unset";
    std::ostringstream out;
    for (const std::uint32_t value : *values) out << value << ' ';
    return out.str();
}

// The mirror lives on connection_, while direct_ carries the test's own reads and writes. The
// server keeps no order between two connections, so a change made on direct_ needs a roundTrip()
// before a sync of the mirror can be expected to show it.
class MirrorTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body but not TearDown, which therefore checks both
    // connections for null before using them.
    void SetUp() override {
        std::string error;
        connection_ = X11Connection::open("", error);
        ASSERT_NE(connection_, nullptr) << error;
        mirror_ = std::make_unique<X11Mirror>(*connection_, clock_);
        connection_->startEvents();
        // xcb_connect does not return null on failure, so the error has to be asked for
        // separately.
        direct_ = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(direct_), 0);
        const auto atoms = X11Atoms::intern(direct_);
        ASSERT_TRUE(atoms);
        atoms_ = *atoms;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(direct_)).data->root;
        ASSERT_NE(client_.pid(), 0);
    }

    void TearDown() override {
        // Members are destroyed only after TearDown, so the event thread stops while the mirror it
        // applies events to still exists.
        if (connection_) connection_->stopEvents();
        if (direct_) xcb_disconnect(direct_);
    }

    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After
    // a failure the test goes on with 0, which is no window's id.
    std::uint32_t open(const std::string& arguments) {
        const auto window = client_.window("open " + arguments);
        EXPECT_TRUE(window) << arguments;
        return window.value_or(0);
    }

    // Every request sent before it has been carried out.
    void roundTrip() {
        // The server carries out one connection's requests in order, so this reply proves the
        // earlier ones are done. Waiting for it also flushes them. The focus itself is of no
        // interest.
        const Reply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(direct_, xcb_get_input_focus(direct_), nullptr));
    }

    // rfind from position 0 can match only at the very start, so "ok" and whatever follows it
    // passes and any other answer gives npos. The ASSERT leaves this helper, not the test that
    // called it.
    void command(const std::string& line) { ASSERT_EQ(client_.send(line).rfind("ok", 0), 0u) << line; }

    // The first difference between the mirror and the server, empty when there is none.
    std::string difference() {
        // A braced list needs all its tuples to be of one type, hence the casts of XCB's
        // enumerators and the unsigned limits.
        for (const auto& [atom, type, maxLongs] :
             {std::tuple{atoms_.netClientList, xcb_atom_t(XCB_ATOM_WINDOW), 1u << 16},
              std::tuple{atoms_.netClientListStacking, xcb_atom_t(XCB_ATOM_WINDOW), 1u << 16},
              std::tuple{atoms_.netActiveWindow, xcb_atom_t(XCB_ATOM_WINDOW), 1u},
              std::tuple{atoms_.netSupportingWmCheck, xcb_atom_t(XCB_ATOM_WINDOW), 1u}}) {
            // The server is read before the mirror, so a change landing in between shows up as a
            // difference. Callers either retry or make sure beforehand that the desktop is still.
            const PropertyValues direct = PropertyRequest(direct_, root_, atom, type, maxLongs).values32();
            const PropertyValues mirrored = mirror_->rootProperty(atom);
            if (direct != mirrored) {
                return "root atom " + std::to_string(atom) + ": " + describe(mirrored) + "/ " + describe(direct);
            }
        }
        if (mirror_->ewmhManagerRunning() != directManagerCheck()) return "window manager check";
        // The windows come from the server's list rather than the mirror's, so a client the mirror
        // has missed is reported as "not mirrored" instead of being skipped.
        const auto clients = PropertyRequest(direct_, root_, atoms_.netClientList, XCB_ATOM_WINDOW).values32();
        for (const xcb_window_t window : clients.value_or(std::vector<std::uint32_t>{})) {
            const std::string about = clientDifference(window);
            if (!about.empty()) return "window " + std::to_string(window) + ": " + about;
        }
        return {};
    }

    // Takes one copy of the mirrored client and holds each direct read against it. Returns the
    // first mismatch, or an empty string when all agree.
    std::string clientDifference(xcb_window_t window) {
        const std::optional<MirroredClient> mirrored = mirror_->client(window);
        if (!mirrored) return "not mirrored";
        // Optionals are compared whole, so an unset property differs from an empty one. The limits
        // cap the direct read: the mirror must hold no more than the first 4 extents or the first
        // transient-for window to be equal.
        for (const auto& [atom, type, maxLongs, value] :
             {std::tuple{atoms_.netWmWindowType, xcb_atom_t(XCB_ATOM_ATOM), 1u << 16, mirrored->types},
              std::tuple{atoms_.netWmState, xcb_atom_t(XCB_ATOM_ATOM), 1u << 16, mirrored->states},
              std::tuple{atoms_.netFrameExtents, xcb_atom_t(XCB_ATOM_CARDINAL), 4u, mirrored->extents},
              std::tuple{atoms_.gtkFrameExtents, xcb_atom_t(XCB_ATOM_CARDINAL), 4u, mirrored->gtkExtents},
              std::tuple{xcb_atom_t(XCB_ATOM_WM_TRANSIENT_FOR), xcb_atom_t(XCB_ATOM_WINDOW), 1u,
                         mirrored->transientFor},
              std::tuple{atoms_.wmState, atoms_.wmState, 2u, mirrored->wmState},
              std::tuple{atoms_.netWmWindowOpacity, xcb_atom_t(XCB_ATOM_CARDINAL), 1u, mirrored->opacity},
              std::tuple{xcb_atom_t(XCB_ATOM_WM_NORMAL_HINTS), xcb_atom_t(XCB_ATOM_WM_SIZE_HINTS), 18u,
                         mirrored->normalHints}}) {
            const PropertyValues direct = PropertyRequest(direct_, window, atom, type, maxLongs).values32();
            if (direct != value)
                return "atom " + std::to_string(atom) + ": " + describe(value) + "/ " + describe(direct);
        }
        // Text is compared by type as well as bytes, since the type says how the bytes are
        // encoded. WM_NAME is asked for with any type because clients may store it in several.
        for (const auto& [atom, type, value] :
             {std::tuple{atoms_.netWmName, atoms_.utf8String, mirrored->netWmName},
              std::tuple{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_GET_PROPERTY_TYPE_ANY), mirrored->wmName},
              std::tuple{xcb_atom_t(XCB_ATOM_WM_CLASS), xcb_atom_t(XCB_ATOM_STRING), mirrored->wmClass}}) {
            const std::optional<PropertyValue> direct = PropertyRequest(direct_, window, atom, type).get();
            if (direct.has_value() != value.has_value() ||
                (direct && (direct->data != value->data || direct->type != value->type))) {
                return "text atom " + std::to_string(atom);
            }
        }
        // All three requests go out before the first reply is awaited, so they cost one round trip
        // instead of three.
        const auto geometryCookie = xcb_get_geometry(direct_, window);
        // A window manager may put the client inside a frame, and its geometry is then relative to
        // that frame. Translating the client's own origin gives its place on the root.
        const auto positionCookie = xcb_translate_coordinates(direct_, window, root_, 0, 0);
        const auto attributesCookie = xcb_get_window_attributes(direct_, window);
        const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(direct_, geometryCookie, nullptr));
        const Reply<xcb_translate_coordinates_reply_t> position(
            xcb_translate_coordinates_reply(direct_, positionCookie, nullptr));
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(direct_, attributesCookie, nullptr));
        // A window destroyed since the list was read yields null replies; a retry then works from
        // a newer list.
        if (!geometry || !position || !attributes) return "gone";
        // The manager's frame around the client, less the shadow inside it.
        const auto extents = mirrored->extents.value_or(std::vector<std::uint32_t>{0, 0, 0, 0});
        const auto shadow = mirrored->gtkExtents.value_or(std::vector<std::uint32_t>{0, 0, 0, 0});
        // Converted before subtracting, because the values are unsigned and a shadow wider than
        // the border would wrap. With no border and a shadow of 20 20 10 30 the sides are -20,
        // -20, -10 and -30, so a 400x300 client at 200,300 has a visible frame of 360x260 at
        // 220,310.
        const auto side = [&](std::size_t i) { return double(extents[i]) - double(shadow[i]); };
        const std::optional<Rect> frame =
            Rect{double(position->dst_x) - side(0), double(position->dst_y) - side(2),
                 double(geometry->width) + side(0) + side(1), double(geometry->height) + side(2) + side(3)};
        if (mirrored->visibleFrame != frame) return "visible frame";
        // Viewable asks more than mapped: a mapped window inside an unmapped frame is not
        // viewable.
        if (mirrored->viewable != (attributes->map_state == XCB_MAP_STATE_VIEWABLE)) return "map state";
        if (mirrored->pid != OwnerRequest(direct_, atoms_, window).get()) return "owner";
        // The lookup by window alone must give the same owner as the full client record.
        if (mirror_->managedOwner(window) != mirrored->pid) return "managed owner";
        return {};
    }

    // A manager counts as running only if the window the root names also names itself. If the root
    // says 42, window 42 must hold 42; once that window is destroyed its property reads as unset
    // and the check fails, even though the root still names it.
    bool directManagerCheck() {
        const auto named = PropertyRequest(direct_, root_, atoms_.netSupportingWmCheck, XCB_ATOM_WINDOW, 1).values32();
        if (!named || named->empty()) return false;
        const auto own =
            PropertyRequest(direct_, (*named)[0], atoms_.netSupportingWmCheck, XCB_ATOM_WINDOW, 1).values32();
        return own == named;
    }

    // Writes the check property on the root or on the check window itself, and returns once the
    // server has it.
    void setCheck(xcb_window_t on, xcb_window_t value) {
        xcb_change_property(direct_, XCB_PROP_MODE_REPLACE, on, atoms_.netSupportingWmCheck, XCB_ATOM_WINDOW, 32, 1,
                            &value);
        roundTrip();
    }

    // Once the desktop has settled, the mirror agrees with the server.
    void expectAgreementOnceStill() {
        // Keeps the outcome of the latest try, so a timeout reports what still differed. A failed
        // sync counts as a difference and is tried again.
        std::string last;
        EXPECT_TRUE(eventually(
            [&] {
                last = mirror_->sync() ? difference() : "no sync";
                return last.empty();
            },
            patience, std::chrono::milliseconds(5)))
            << last;
    }

    SteadyClock clock_;
    std::unique_ptr<X11Connection> connection_;
    // Declared after the clock and the connection it is built on, so it is destroyed before them.
    std::unique_ptr<X11Mirror> mirror_;
    xcb_connection_t* direct_ = nullptr;
    X11Atoms atoms_{};
    xcb_window_t root_ = XCB_WINDOW_NONE;
    TestClientProcess client_;
};

TEST_F(MirrorTest, AgreesWithTheServerAsWindowsMapMoveChangeStateAndClose) {
    // Never closed, so one client is there through all the rounds and at the final comparison.
    open("keeper 50 60 300 200");
    expectAgreementOnceStill();
    std::atomic<bool> changing = true;
    // Must be joined before the test returns, or destroying the thread ends the process. The
    // ASSERTs in the helpers leave only the helper; one written directly in this body before the
    // join would not be harmless.
    std::thread reader([&] {
        // Reads while the event thread applies: the mirror answers whatever moment it is at.
        while (changing) {
            for (const std::uint32_t window :
                 mirror_->rootProperty(atoms_.netClientList).value_or(std::vector<std::uint32_t>{})) {
                // The answer is dropped: the window may have closed since the list was read, and
                // only reading at the same time as the event thread matters here.
                mirror_->client(window);
            }
        }
    });
    for (int round = 0; round < 3; ++round) {
        const std::string n = std::to_string(round);
        open("a" + n + " 100 120 400 300");
        open("b" + n + " 300 200 500 250 dialog");
        // No sync stands between these commands, so changes pile up and may reach the mirror while
        // it is still taking in the new windows.
        command("move a" + n + " 600 500");
        command("resize b" + n + " 200 150");
        command("opacity a" + n + " 0.5");
        command("min b" + n + " 250x180");
        command("title a" + n + " renamed " + n);
        command("minimise b" + n);
        open("c" + n + " 700 400 300 320");
        open("d" + n + " 200 300 400 300 shadow 20,20,10,30");
        command("shadow d" + n + " 0 0 0 0");
        // Closed before any agreement is awaited. The comparison that follows finds b minimised, c
        // withdrawn and d with its shadow set back to zeros.
        command("close a" + n);
        command("withdraw c" + n);
        expectAgreementOnceStill();
        command("close b" + n);
        command("close c" + n);
        command("close d" + n);
    }
    changing = false;
    reader.join();
    expectAgreementOnceStill();
}

// A mirror seeded while clients are up reads them all together, as it reads the clients a
// list names at once: each reply goes to its own window.
TEST_F(MirrorTest, ASeedAdoptsEveryClientThereAtOnce) {
    open("a 100 120 400 300");
    open("b 300 200 500 250 dialog");
    // Gives the seed a client that is not viewable, beside a dialog, one with a shadow and one
    // with an opacity.
    command("minimise b");
    open("c 200 300 400 300 shadow 20,20,10,30");
    open("d 700 400 300 320");
    command("opacity d 0.5");
    // Lets the desktop settle first, so that the new mirror can be compared once, with no retry.
    expectAgreementOnceStill();

    std::string error;
    std::unique_ptr<X11Connection> seeded = X11Connection::open("", error);
    ASSERT_NE(seeded, nullptr) << error;
    std::unique_ptr<X11Mirror> seededMirror = std::make_unique<X11Mirror>(*seeded, clock_);
    seeded->startEvents();
    // The helpers read connection_ and mirror_, so the new pair takes their place. The old pair
    // moves to the locals, where the mirror, declared later, is destroyed before its connection.
    std::swap(connection_, seeded);
    std::swap(mirror_, seededMirror);
    ASSERT_TRUE(mirror_->sync());
    EXPECT_EQ(difference(), "");
    // This is now the first connection; TearDown stops only the one in connection_.
    seeded->stopEvents();
}

TEST_F(MirrorTest, OneSyncShowsWhatTheServerDidBeforeIt) {
    // Each command has had its effect at the server when the client answers.
    const std::uint32_t window = open("a 100 120 400 300");
    ASSERT_TRUE(mirror_->sync());
    // Compared once, without eventually: a retry would hide a sync that returns too early.
    EXPECT_EQ(clientDifference(window), "");

    command("opacity a 0.25");
    ASSERT_TRUE(mirror_->sync());
    EXPECT_EQ(clientDifference(window), "");

    command("close a");
    ASSERT_TRUE(mirror_->sync());
    EXPECT_FALSE(mirror_->client(window));
}

// Right after a resize the server is busy with the window manager's redrawing: the client's
// new size must reach the mirror without waiting for it to answer a request.
TEST_F(MirrorTest, AResizeReachesTheMirrorWhileTheServerAnswersNoOneElse) {
    const std::uint32_t window = open("a 100 120 400 300");
    ASSERT_TRUE(mirror_->sync());
    ASSERT_EQ(clientDifference(window), "");
    // Both optionals hold a value here, since clientDifference has just matched the frame against
    // a computed one.
    const Rect before = *mirror_->client(window)->visibleFrame;
    // Out of the window manager's hands, so that a resize from here is not redirected to it.
    const std::uint32_t overrideRedirect = 1;
    xcb_change_window_attributes(direct_, window, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // Until the ungrab the server serves requests from direct_ alone, though events still go out
    // to the other connections. The mirror can learn the new size only from an event.
    xcb_grab_server(direct_);
    const std::uint32_t size[] = {250, 180};
    xcb_configure_window(direct_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    roundTrip();
    // The client shrinks from 400x300 to 250x180, 150 narrower and 120 lower. Its position and
    // borders stay, so the frame shrinks by the same amounts.
    const Rect after{before.x, before.y, before.width - 150, before.height - 120};
    // Polls client() without a sync, and keeps the result for after the ungrab so that no failed
    // check leaves the server grabbed.
    const bool mirrored = eventually([&] { return mirror_->client(window)->visibleFrame == after; },
                                     std::chrono::seconds(2), std::chrono::milliseconds(5));
    xcb_ungrab_server(direct_);
    roundTrip();
    EXPECT_TRUE(mirrored);
    expectAgreementOnceStill();
}

// A sync asked for ahead, when a shortcut is pressed, serves the decision opened with its
// ticket: it waits for no round trip of its own, and still sees what the server did before
// the press.
TEST_F(MirrorTest, ADecisionOpenedWithASyncAheadTakesItOver) {
    const std::uint32_t window = open("a 100 120 400 300");
    command("opacity a 0.25");
    const std::uint64_t ticket = mirror_->syncAhead();
    // Counting starts after syncAhead, so only what the decision itself waits for is measured: 0
    // here, against 1 in the cases below.
    round_trips::start();
    mirror_->beginDecision(ticket);
    ASSERT_TRUE(mirror_->sync());
    EXPECT_EQ(round_trips::beforeFirstSentEvent(), 0);
    EXPECT_EQ(clientDifference(window), "");
    mirror_->endDecision();

    // Each leaves one decision open around a sync ahead that is not its own to take over.
    const std::pair<const char*, std::function<void(X11Mirror&)>> opened[] = {
        {"opened without the ticket", [](X11Mirror& m) { m.syncAhead(), m.beginDecision(); }},
        {"nested in a decision open before it",
         [](X11Mirror& m) { m.beginDecision(), m.beginDecision(m.syncAhead()), m.endDecision(); }},
        {"that changed the desktop", [](X11Mirror& m) { m.beginDecision(m.syncAhead()), m.changedByDecision(); }},
        {"asked before another decision changed the desktop",
         [](X11Mirror& m) {
             const std::uint64_t early = m.syncAhead();
             // The join puts the other thread's change after the early ticket was asked and before
             // it is used, so the ticket is too old to take over.
             std::thread([&m] { m.beginDecision(), m.changedByDecision(), m.endDecision(); }).join();
             m.beginDecision(early);
         }},
    };
    for (const auto& [name, open] : opened) {
        SCOPED_TRACE(name);
        open(*mirror_);
        round_trips::start();
        ASSERT_TRUE(mirror_->sync());
        EXPECT_EQ(round_trips::beforeFirstSentEvent(), 1) << "it syncs for itself";
        // Closes the one decision each case leaves open, so the next case starts with none.
        mirror_->endDecision();
    }
}

// Input read on the event thread (a shortcut's press on the desktop's own connection) came
// after every event the server generated before it: its sync ahead asks the server nothing,
// and the decision opened with it waits for no round trip and sees what the server did.
TEST_F(MirrorTest, ASyncAheadAskedOnTheEventThreadIsAnsweredAlready) {
    const std::uint32_t window = open("a 100 120 400 300");
    command("opacity a 0.25");
    struct Asked {
        std::uint64_t ticket;
        std::uint64_t sent;  // tickets asked meanwhile
    };
    // The callback uses locals by reference, so the test waits on the future before going on.
    // Setting the value is the callback's last act.
    std::promise<Asked> asked;
    connection_->atThisMoment([&] {
        const std::uint64_t before = connection_->lastTicket();
        const std::uint64_t ticket = mirror_->syncAhead();
        // lastTicket() standing still across the call shows that syncAhead asked for no new
        // ticket.
        asked.set_value({ticket, connection_->lastTicket() - before});
    });
    const Asked ahead = asked.get_future().get();
    EXPECT_EQ(ahead.sent, 0u);
    round_trips::start();
    mirror_->beginDecision(ahead.ticket);
    ASSERT_TRUE(mirror_->sync());
    EXPECT_EQ(round_trips::beforeFirstSentEvent(), 0);
    EXPECT_EQ(clientDifference(window), "");
    mirror_->endDecision();
}

TEST_F(MirrorTest, KeepsTheLastActiveWindowThroughAMomentOfNone) {
    const std::uint32_t window = open("a 100 120 400 300");
    // The mirror must first have seen the real window active, or there would be no last one to
    // keep.
    ASSERT_TRUE(eventually(
        [&] { return mirror_->sync() && mirror_->rootProperty(atoms_.netActiveWindow) == std::vector{window}; }));
    // What openbox writes for a few ms around a keyboard grab.
    const xcb_window_t none = XCB_WINDOW_NONE;
    xcb_change_property(direct_, XCB_PROP_MODE_REPLACE, root_, atoms_.netActiveWindow, XCB_ATOM_WINDOW, 32, 1, &none);
    roundTrip();
    ASSERT_TRUE(mirror_->sync());
    // Openbox may have written the window again meanwhile; either way the last real one stays.
    const PropertyValues now = mirror_->rootProperty(atoms_.netActiveWindow);
    EXPECT_TRUE(now == std::vector{none} || now == std::vector{window}) << describe(now);
    EXPECT_EQ(mirror_->lastActiveWindow(), window);
    // Puts the real window back. A flush is enough, as nothing later in the test depends on it.
    xcb_change_property(direct_, XCB_PROP_MODE_REPLACE, root_, atoms_.netActiveWindow, XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(direct_);
}

TEST_F(MirrorTest, FollowsTheWindowManagerCheck) {
    ASSERT_TRUE(mirror_->sync());
    ASSERT_TRUE(mirror_->ewmhManagerRunning());
    // Kept so that the real manager's window can be named again at the end.
    const auto managers = PropertyRequest(direct_, root_, atoms_.netSupportingWmCheck, XCB_ATOM_WINDOW, 1).values32();
    ASSERT_TRUE(managers && !managers->empty());

    // A check window that does not name itself yet, then does, then goes.
    const xcb_window_t check = xcb_generate_id(direct_);
    xcb_create_window(direct_, 0, check, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    // The root now names a window without the property, so the two reads disagree and no manager
    // counts as running.
    setCheck(root_, check);
    ASSERT_TRUE(mirror_->sync());
    EXPECT_FALSE(mirror_->ewmhManagerRunning());
    // Only the check window changes here, not the root, so the mirror has to follow that window's
    // property too.
    setCheck(check, check);
    ASSERT_TRUE(mirror_->sync());
    EXPECT_TRUE(mirror_->ewmhManagerRunning());
    // The root still names the destroyed window, so the mirror has to learn of the loss from the
    // window itself.
    xcb_destroy_window(direct_, check);
    roundTrip();
    ASSERT_TRUE(mirror_->sync());
    EXPECT_FALSE(mirror_->ewmhManagerRunning());

    setCheck(root_, (*managers)[0]);
    ASSERT_TRUE(mirror_->sync());
    EXPECT_TRUE(mirror_->ewmhManagerRunning());
}

TEST_F(MirrorTest, FollowsTheCompositorSelection) {
    // There is one compositor selection per screen, such as _NET_WM_CM_S0 for screen 0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(connection_->screenNumber());
    const Reply<xcb_intern_atom_reply_t> selection(
        xcb_intern_atom_reply(direct_, xcb_intern_atom(direct_, 0, std::uint16_t(name.size()), name.data()), nullptr));
    ASSERT_TRUE(selection);
    ASSERT_TRUE(mirror_->sync());
    // The desktop the test runs on must have no compositor of its own, or this fails before the
    // test takes the selection.
    EXPECT_FALSE(mirror_->compositorRunning());

    const xcb_window_t owner = xcb_generate_id(direct_);
    xcb_create_window(direct_, 0, owner, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                      nullptr);
    xcb_set_selection_owner(direct_, owner, selection->atom, XCB_CURRENT_TIME);
    roundTrip();
    ASSERT_TRUE(mirror_->sync());
    EXPECT_TRUE(mirror_->compositorRunning());

    // The server clears a selection whose owner window is destroyed. Nobody takes it over, so the
    // mirror must notice the loss without a new owner.
    xcb_destroy_window(direct_, owner);
    roundTrip();
    ASSERT_TRUE(mirror_->sync());
    EXPECT_FALSE(mirror_->compositorRunning());
}

}  // namespace
}  // namespace pivora
