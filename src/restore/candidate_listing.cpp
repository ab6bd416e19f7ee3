// One listing of the restore candidates: a row per candidate, with the open windows that may
// fill it, from live facts read once for it.
#include "restore/candidate_listing.h"

#include <algorithm>
#include <optional>
#include <set>

#include "persistence/candidate_order.h"
#include "persistence/restore_option_label.h"
#include "persistence/saved_registrations.h"

namespace pivora {
namespace {

// The running applications that may fill a candidate of `application`: the owners of the
// listed windows, in list order, as only a process with windows is an application here.
std::vector<std::int32_t> applicationPIDs(const CandidateApplication& application, const RestoreEnvironment& env) {
    std::vector<std::int32_t> pids;
    std::set<std::int32_t> seen;
    for (const CGWindowFact& window : env.cgWindows) {
        if (!seen.insert(window.pid).second) continue;
        const std::optional<RestoreEnvironment::App> app = env.app(window.pid);
        if (app && application.admits(app->bundleID)) pids.push_back(window.pid);
    }
    return pids;
}

// How far from the front the option's window lies in the window list (front to back); nothing
// when its number is not known.
std::optional<std::size_t> stackDepth(const CandidateOption& option, const RestoreEnvironment& env) {
    if (!option.windowID) return std::nullopt;
    const auto found = std::find_if(env.cgWindows.begin(), env.cgWindows.end(),
                                    [&option](const CGWindowFact& window) { return window.id == *option.windowID; });
    if (found == env.cgWindows.end()) return std::nullopt;
    return static_cast<std::size_t>(found - env.cgWindows.begin());
}

// The application's name, or nothing when it has none.
std::optional<std::string> localizedName(Processes& processes, std::int32_t pid) {
    const std::optional<RunningApplication> app = processes.application(pid);
    if (!app || app->localizedName.empty()) return std::nullopt;
    return app->localizedName;
}

// The name a candidate's row shows: the class of the lost window where it is known, else the
// name of the first of `pids` with the candidate's bundle identifier, else that identifier.
std::string appNameOf(const CandidateApplication& application, const std::vector<std::int32_t>& pids,
                      const RestoreEnvironment& env, Processes& processes) {
    if (application.windowClass) return *application.windowClass;
    const auto same = std::find_if(pids.begin(), pids.end(), [&](std::int32_t pid) {
        const std::optional<RestoreEnvironment::App> app = env.app(pid);
        return app && app->bundleID == application.bundleID;
    });
    if (same == pids.end()) return application.bundleID;
    return localizedName(processes, *same).value_or(application.bundleID);
}

// The open windows of `pids` that may fill the candidate, nearest its slot first when the
// slot has a frame now.
std::vector<CandidateOption> offeredFor(const CandidateSlot& slot, const CandidateApplication& application,
                                        const std::vector<std::int32_t>& pids, const CandidateListing::Facts& facts) {
    std::vector<CandidateOption> offered =
        CandidateMatcher::options(application, pids, facts.env, facts.registered, facts.title);
    if (const SlotKey place{slot.display, SlotID{slot.slot}}; facts.slotFrames.has(place))
        CandidateMatcher::nearestFirst(offered, facts.slotFrames[place], application.windowClass);
    return offered;
}

// Whether the candidate's former place among the windows its slot holds now can be told.
bool positionKnown(const CandidateSlot& slot, std::size_t group, std::size_t index,
                   const std::vector<std::size_t>& positions, const CandidateListing::LiveTokens& live) {
    if (index >= positions.size()) return false;
    const auto held = live.find(slotKeyText(slot.display, slot.slot));
    const std::vector<LiveToken> noWindows;
    const std::vector<LiveToken>& windows = held == live.end() ? noWindows : held->second;
    return CandidateOrder::insertionIndex(slot.entries, positions[index], group, windows).has_value();
}

// The offered windows as a row shows them, each labelled apart from the others.
std::vector<RestoreOptionModel> optionModels(const std::vector<CandidateOption>& offered, const std::string& appName,
                                             const CandidateListing::Facts& facts) {
    std::vector<std::string> labels;
    std::vector<Point> places;
    std::vector<std::optional<std::size_t>> depths;
    for (const CandidateOption& option : offered) {
        const std::string name = localizedName(facts.processes, option.pid).value_or(appName);
        labels.push_back(RestoreOptionLabel::make(name, option.title, option.frame.size()));
        places.push_back(option.frame.origin());
        depths.push_back(stackDepth(option, facts.env));
    }
    labels = RestoreOptionLabel::distinct(labels, places, depths);
    std::vector<RestoreOptionModel> models;
    for (std::size_t i = 0; i < offered.size(); ++i) models.push_back({offered[i].id, labels[i]});
    return models;
}

}  // namespace

CandidateListing CandidateListing::make(const RestoreCandidates& document, const Facts& facts) {
    CandidateListing listing;
    for (std::size_t group = 0; group < document.slots.size(); ++group) {
        const CandidateSlot& slot = document.slots[group];
        const std::vector<std::size_t> positions = slot.candidatePositions();
        for (std::size_t index = 0; index < slot.bundleIDs.size(); ++index)
            listing.add(slot, group, index, positions, facts);
    }
    return listing;
}

void CandidateListing::add(const CandidateSlot& slot, std::size_t group, std::size_t index,
                           const std::vector<std::size_t>& positions, const Facts& facts) {
    const CandidateApplication application = slot.application(index);
    const CandidateRowKey key{slot.display, slot.slot, group, index};
    const std::vector<std::int32_t> pids = applicationPIDs(application, facts.env);
    const std::vector<CandidateOption> offered = offeredFor(slot, application, pids, facts);
    for (const CandidateOption& option : offered) options.insert_or_assign(option.id, option);

    const bool known = positionKnown(slot, group, index, positions, facts.live);
    if (!known) needsAck.insert(key);

    RestoreRowModel row{
        .key = key,
        .place = facts.displayState.displayLabel(slot.display) + " ・ " +
                 facts.displays.slotJaName(slot.display, SlotID{slot.slot}),
        .appName = appNameOf(application, pids, facts.env, facts.processes),
        .available = facts.env.isDisplayActive(slot.display),
        .positionKnown = known,
        .options = {},
    };
    row.options = optionModels(offered, row.appName, facts);
    rows.push_back(std::move(row));
}

}  // namespace pivora
