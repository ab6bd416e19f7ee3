// Opening the confirmation window, listing the candidates with the windows that may fill
// them, and discarding the candidates.
#include <algorithm>
#include <set>

#include "persistence/candidate_order.h"
#include "persistence/restore_option_label.h"
#include "persistence/saved_registrations.h"
#include "platform/ax.h"
#include "restore/restore_candidates_controller.h"

namespace pivora {
namespace {

constexpr const char* notTrustedStatus = "アクセシビリティが許可されていないため、ウインドウを表示できません";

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

}  // namespace

std::shared_ptr<RestoreCandidatesController> RestoreCandidatesController::create(Services services,
                                                                                 std::shared_ptr<SlotManager> manager,
                                                                                 Window window) {
    return std::shared_ptr<RestoreCandidatesController>(
        new RestoreCandidatesController(std::move(services), std::move(manager), std::move(window)));
}

RestoreCandidatesController::RestoreCandidatesController(Services services, std::shared_ptr<SlotManager> manager,
                                                         Window window)
    : services_(std::move(services)), manager_(std::move(manager)), window_(std::move(window)) {}

void RestoreCandidatesController::open() {
    if (!services_.restoring) return;
    window_.show();
    reload("");
}

void RestoreCandidatesController::reload(const std::string& status) {
    std::optional<RestoreCandidates> document = services_.store.load();
    if (!document) {
        window_.setRows({}, status);
        return;
    }
    window_.markBusy();
    services_.worker.async([weak = weak_from_this(), document = std::move(*document), status] {
        if (const auto self = weak.lock()) self->list(document, status);
    });
}

void RestoreCandidatesController::discard() {
    services_.store.discard();
    services_.log.write("RESTORE CANDIDATES: discarded by the user");
    reload("復元候補を破棄しました");
}

void RestoreCandidatesController::list(const RestoreCandidates& document, const std::string& status) {
    const RestoreEnvironment env = liveEnvironment();
    const std::vector<Element> registered = registeredElements();
    const LiveTokens live = liveTokens(env);
    Processes& processes = services_.desktop.processes();
    const AX ax(services_.desktop.accessibility(), services_.redactor);
    const CandidateMatcher::TitleReader title = [&ax](const Element& window) {
        return ax.string(window, Attribute::title).value_or("");
    };
    const DisplayRegistry::State displays = services_.displays.state();
    // A registered window stood on its slot's frame.
    const SlotFrames slotFrames = services_.displays.slotFrameMap();

    CandidateMatcher::Options options;
    std::unordered_set<CandidateRowKey> needsAck;
    std::vector<RestoreRowModel> rows;
    for (std::size_t group = 0; group < document.slots.size(); ++group) {
        const CandidateSlot& slot = document.slots[group];
        const std::vector<std::size_t> positions = slot.candidatePositions();
        const auto slotLive = live.find(slotKeyText(slot.display, slot.slot));
        const std::vector<LiveToken> noWindows;
        const std::vector<LiveToken>& windows = slotLive == live.end() ? noWindows : slotLive->second;
        for (std::size_t index = 0; index < slot.bundleIDs.size(); ++index) {
            const CandidateApplication application = slot.application(index);
            const CandidateRowKey key{slot.display, slot.slot, group, index};
            const std::vector<std::int32_t> pids = applicationPIDs(application, env);
            std::vector<CandidateOption> offered = CandidateMatcher::options(application, pids, env, registered, title);
            if (const SlotKey place{slot.display, SlotID{slot.slot}}; slotFrames.has(place))
                CandidateMatcher::nearestFirst(offered, slotFrames[place], application.windowClass);
            for (const CandidateOption& option : offered) options.insert_or_assign(option.id, option);

            const bool positionKnown =
                index < positions.size() &&
                CandidateOrder::insertionIndex(slot.entries, positions[index], group, windows).has_value();
            if (!positionKnown) needsAck.insert(key);

            RestoreRowModel row{
                .key = key,
                .place = displays.displayLabel(slot.display) + " ・ " +
                         services_.displays.slotJaName(slot.display, SlotID{slot.slot}),
                .appName = appNameOf(application, pids, env, processes),
                .available = env.isDisplayActive(slot.display),
                .positionKnown = positionKnown,
                .options = {},
            };
            std::vector<std::string> labels;
            std::vector<Point> places;
            std::vector<std::optional<std::size_t>> depths;
            for (const CandidateOption& option : offered) {
                const std::string appName = localizedName(processes, option.pid).value_or(row.appName);
                labels.push_back(RestoreOptionLabel::make(appName, option.title, option.frame.size()));
                places.push_back(option.frame.origin());
                depths.push_back(stackDepth(option, env));
            }
            labels = RestoreOptionLabel::distinct(labels, places, depths);
            for (std::size_t i = 0; i < offered.size(); ++i) row.options.push_back({offered[i].id, labels[i]});
            rows.push_back(std::move(row));
        }
    }

    const std::size_t optionCount = options.size();
    candidateOptions_ = std::move(options);
    candidateSnapshot_ = document;
    candidateNeedsAck_ = needsAck;
    services_.log.write("RESTORE CANDIDATES: listed " + std::to_string(rows.size()) + " candidates (" +
                        std::to_string(needsAck.size()) + " with unknown position), " + std::to_string(optionCount) +
                        " open windows" + (env.isTrusted ? "" : " (Accessibility not trusted)"));
    const std::string shown = env.isTrusted ? status : notTrustedStatus;
    services_.postToMain([weak = weak_from_this(), rows = std::move(rows), shown] {
        if (const auto self = weak.lock()) self->window_.setRows(rows, shown);
    });
}

RestoreCandidatesController::LiveTokens RestoreCandidatesController::liveTokens(const RestoreEnvironment& env) const {
    const RegistrationMatcher::KnownRecords known = services_.known();
    LiveTokens tokens;
    for (const LiveSlot& slot : manager_->liveSlots()) {
        std::vector<LiveToken>& list = tokens[slotKeyText(slot.display, slot.slot)];
        for (const LiveSlot::Item& item : slot.items) list.push_back({RegistrationMatcher::identity(item, known, env)});
    }
    return tokens;
}

RestoreEnvironment RestoreCandidatesController::liveEnvironment() {
    Desktop& desktop = services_.desktop;
    return RestoreEnvironment::live(desktop.accessibility(), desktop.windowList(), desktop.processes(),
                                    services_.displays, services_.redactor);
}

std::vector<Element> RestoreCandidatesController::registeredElements() const {
    std::vector<Element> elements;
    for (const SlotManager::RegisteredWindow& window : manager_->registeredWindows())
        elements.push_back(window.element);
    return elements;
}

}  // namespace pivora
