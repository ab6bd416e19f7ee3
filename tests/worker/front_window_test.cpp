// Bringing a process forward with its front window only, after looking it up.
#include "worker/front_window.h"

#include <gtest/gtest.h>

#include "desktop/sim/sim_desktop.h"

namespace pivora {
namespace {

// Each test builds a simulated desktop, calls setFrontProcessFrontWindowOnly for one pid and
// compares two results: the returned status of the whole operation and the lookup status written
// through the optional pointer. Presetting that value to `unset` exposes a call that never writes
// it.
constexpr std::int32_t unset = 12345;

TEST(FrontWindowOnly, MissingProcessReportsTheLookupAndAttemptsNothing) {
    struct Case {
        const char* name;
        SimProcessSpec process;
    } const cases[] = {
        {"no process with that pid", {.pid = 300}},
        {"a process that is no application", {.pid = 500, .application = false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop sim;
        sim.addProcess(c.process);
        // Both cases look up pid 500. The window belongs to pid 300 in the first and to the
        // non-application 500 in the second, so a wrong activation would have something to bring
        // forward.
        sim.addWindow(c.process.pid, {});
        std::int32_t first = unset;
        EXPECT_EQ(setFrontProcessFrontWindowOnly(sim.processes(), 500, &first), ProcessStatus::processNotFound);
        EXPECT_EQ(first, ProcessStatus::processNotFound);
        EXPECT_TRUE(sim.requests().empty());
        EXPECT_EQ(sim.activeWindow(), std::nullopt);
    }
}

TEST(FrontWindowOnly, FoundProcessIsActivatedAndReportsBothStatuses) {
    SimDesktop sim;
    sim.addProcess({.pid = 500});
    sim.addProcess({.pid = 501});
    const std::uint32_t back = sim.addWindow(500, {});
    const std::uint32_t front = sim.addWindow(500, {});
    sim.addWindow(501, {});
    std::int32_t first = unset;
    EXPECT_EQ(setFrontProcessFrontWindowOnly(sim.processes(), 500, &first), ProcessStatus::ok);
    EXPECT_EQ(first, ProcessStatus::ok);
    EXPECT_EQ(sim.requests(), std::vector<SimRequest>{SimRequest::activate(500)});
    EXPECT_EQ(sim.activeWindow(), front);
    // If every window of 500 had been raised, the window of 501 would be last here instead.
    EXPECT_EQ(sim.stacking().back(), back);
}

TEST(FrontWindowOnly, ActivationFailureComesBackAfterASuccessfulLookup) {
    SimDesktop sim;
    sim.addProcess({.pid = 500});
    // The only window is minimized, so the two statuses differ and tell which step failed.
    sim.addWindow(500, {.minimized = true});
    std::int32_t first = unset;
    EXPECT_EQ(setFrontProcessFrontWindowOnly(sim.processes(), 500, &first), ProcessStatus::noWindow);
    EXPECT_EQ(first, ProcessStatus::ok);
}

TEST(FrontWindowOnly, StatusPointerIsOptional) {
    SimDesktop sim;
    EXPECT_EQ(setFrontProcessFrontWindowOnly(sim.processes(), 500), ProcessStatus::processNotFound);
}

}  // namespace
}  // namespace pivora
