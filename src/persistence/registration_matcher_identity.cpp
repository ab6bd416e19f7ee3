// The identity of a registered window from one save to the next: the proof captured for it,
// the saved record made from it, and the warning when neither can be had.
#include <algorithm>

#include "persistence/proof_tolerances.h"
#include "persistence/registration_matcher.h"

namespace pivora {

namespace {

using Item = LiveSlot::Item;

constexpr std::string_view byEarlierIdentity = "identified earlier";
const std::string exclusion = "exclusion";
const std::string sysctl = "sysctl";

const std::string mayHaveChanged = "ウインドウまたはアプリが終了・変更された可能性があります";
const std::string appFactsMissingDetail = "app information not available right now";
const std::string appFactsMissingMessage = "アプリの情報を一時的に取得できません";

std::string cg(std::uint32_t number) { return "CG#" + std::to_string(number); }

// The process start a record carries: the application's launch date, else the kernel's
// start marked as such.
struct LaunchIdentity {
    std::string bundleID;
    double launchTime = 0;
    std::optional<std::string> startTimeSource;
};

std::optional<LaunchIdentity> launchIdentity(std::int32_t pid, const RestoreEnvironment& env) {
    const std::optional<RestoreEnvironment::App> app = env.app(pid);
    if (!app || !app->bundleID) return std::nullopt;
    if (app->launchTime) return LaunchIdentity{*app->bundleID, *app->launchTime, std::nullopt};
    if (app->sysctlStart) return LaunchIdentity{*app->bundleID, *app->sysctlStart, sysctl};
    return std::nullopt;
}

// The class of the registration's window: what tells its kind from the process's other
// windows when a candidate is filled later.
std::optional<std::string> windowClassOf(const Item& item, const RestoreEnvironment& env) {
    if (!item.matchesElement) return std::nullopt;
    for (const AXWindowFact& fact : env.axWindows(item.pid))
        if (item.matchesElement(fact.element)) return env.windowClass(fact.element);
    return std::nullopt;
}

SavedWindow recordOf(const LaunchIdentity& launch, const Item& item, std::uint32_t number,
                     std::optional<std::string> identifiedBy, const RestoreEnvironment& env) {
    SavedWindow record{launch.bundleID,        item.pid,     launch.launchTime,      number,
                       launch.startTimeSource, std::nullopt, std::move(identifiedBy)};
    record.windowClass = windowClassOf(item, env);
    record.bootStart = env.bootStart(item.pid);
    return record;
}

const CGWindowFact* firstWindow(const std::vector<CGWindowFact>& list, std::uint32_t number) {
    const auto found =
        std::find_if(list.begin(), list.end(), [number](const CGWindowFact& window) { return window.id == number; });
    return found == list.end() ? nullptr : &*found;
}

bool isGone(std::int32_t pid, const RestoreEnvironment& env) {
    return env.processPresence && env.processPresence(pid) == ProcessPresence::gone();
}

// The window number the desktop itself gives the registration's element, where it can; then
// no frame comparison has to tell the windows of a stack apart.
std::optional<std::uint32_t> namedNumber(const Item& item, const RestoreEnvironment& env) {
    if (!item.matchesElement) return std::nullopt;
    for (const AXWindowFact& fact : env.axWindows(item.pid))
        if (item.matchesElement(fact.element)) return env.windowNumber(fact.element);
    return std::nullopt;
}

// The registration's window number, and how it was found: named by the desktop, else the
// only window of the process at the item's frame.
struct NumberAtItem {
    std::optional<std::uint32_t> number;
    std::string_view method;
};

NumberAtItem numberAtItem(const Item& item, const RestoreEnvironment& env) {
    if (const std::optional<std::uint32_t> named = namedNumber(item, env))
        return {named, RegistrationMatcher::byWindowNumber};
    return {RegistrationMatcher::windowID(item.pid, item.frame, env), RegistrationMatcher::byUniqueFrame};
}

bool standsAtFrame(const CGWindowFact* window, std::int32_t pid, const Rect& frame) {
    return window && window->pid == pid && isSameFrame(window->bounds, frame);
}

// A window its application hid is in no window list, yet it stands: it reads as minimised,
// its process is the one it was saved under, and it may be shown again. The record made while
// it was listed still names it, or its proof does.
std::optional<SavedWindow> hiddenIdentity(const Item& item, const RegistrationMatcher::KnownRecords& known,
                                          const RestoreEnvironment& env) {
    if (!item.isMinimized || !item.isMinimized()) return std::nullopt;
    const auto found = known.find(item.id);
    const SavedWindow* record = found == known.end() ? nullptr : &found->second;
    if (record && (record->pid != item.pid || RegistrationMatcher::sameProcess(*record, env))) record = nullptr;
    const std::optional<std::uint32_t> number = item.proof ? std::optional(item.proof->windowID)
                                                : record   ? std::optional(record->windowID)
                                                           : std::nullopt;
    // A listed window is judged as listed.
    if (!number || firstWindow(env.cgWindows, *number)) return std::nullopt;
    if (item.proof && RegistrationMatcher::proofBroken(*item.proof, item.pid, env) != cg(*number) + " gone")
        return std::nullopt;
    if (record && record->windowID == *number) return *record;
    if (!item.proof) return std::nullopt;
    const std::optional<LaunchIdentity> launch = launchIdentity(item.pid, env);
    if (!launch) return std::nullopt;
    const std::optional<std::string> identifiedBy =
        item.proof->method == RegistrationMatcher::byExclusion ? std::optional(exclusion) : std::nullopt;
    return recordOf(*launch, item, *number, identifiedBy, env);
}

}  // namespace

bool RegistrationMatcher::captureFrameStillMatches(const Item& item, const RestoreEnvironment& env) {
    if (!item.frame) return false;
    const Rect& frame = *item.frame;
    const auto stillThere = [&item, &frame] {
        const std::optional<Rect> now = item.currentFrame();
        return now && isSameFrame(*now, frame);
    };
    if (item.currentFrame && !stillThere()) return false;
    if (!item.matchesElement) return true;
    const std::vector<AXWindowFact> windows = env.axWindows(item.pid);
    const bool listedAtFrame = std::any_of(windows.begin(), windows.end(), [&](const AXWindowFact& fact) {
        return fact.frame && isSameFrame(*fact.frame, frame) && item.matchesElement(fact.element);
    });
    // Read once more: the window may have moved while the application's windows were read.
    return listedAtFrame && item.currentFrame && stillThere();
}

std::optional<WindowProof> RegistrationMatcher::captureProof(const Item& item, const std::optional<SavedWindow>& record,
                                                             const RestoreEnvironment& env) {
    if (!captureFrameStillMatches(item, env)) return std::nullopt;
    const Rect& frame = *item.frame;
    const NumberAtItem found = numberAtItem(item, env);
    if (found.number) {
        const std::uint32_t number = *found.number;
        if (record && record->windowID != number) return std::nullopt;
        // windowID checked the frame already; a named number has not been.
        if (found.method == byWindowNumber && !standsAtFrame(firstWindow(env.cgWindows, number), item.pid, frame))
            return std::nullopt;
        if (env.cgWindowsNow) {
            const std::vector<CGWindowFact> fresh = env.cgWindowsNow();
            const bool freshAtFrame = std::any_of(fresh.begin(), fresh.end(), [&](const CGWindowFact& window) {
                return window.id == number && window.pid == item.pid && isSameFrame(window.bounds, frame);
            });
            if (!freshAtFrame || !captureFrameStillMatches(item, env)) return std::nullopt;
        }
        return WindowProof{number, item.pid, env.startTime(item.pid), std::string(found.method)};
    }
    // Several windows share the frame, or none does: only an earlier identity that still
    // stands there tells which one the registration is.
    if (!record || record->pid != item.pid || isGone(item.pid, env)) return std::nullopt;
    if (!standsAtFrame(firstWindow(env.cgWindows, record->windowID), item.pid, frame)) return std::nullopt;
    const std::string_view earlier = record->identifiedBy == exclusion ? byExclusion : byEarlierIdentity;
    return WindowProof{record->windowID, item.pid, env.startTime(item.pid), std::string(earlier)};
}

std::optional<SavedWindow> RegistrationMatcher::provenIdentity(const WindowProof& proof, const Item& item,
                                                               const KnownRecords& known,
                                                               const RestoreEnvironment& env) {
    if (proof.pid != item.pid || proofBroken(proof, item.pid, env)) return std::nullopt;
    std::optional<std::string> identifiedBy;
    if (proof.method == byExclusion) identifiedBy = exclusion;
    if (const auto found = known.find(item.id);
        found != known.end() && found->second.windowID == proof.windowID && found->second.pid == proof.pid) {
        SavedWindow record = found->second;
        record.identifiedBy = identifiedBy;
        // An application may change its window's class while it runs (per document, as some
        // office suites do): the record keeps the one it has now.
        if (std::optional<std::string> windowClass = windowClassOf(item, env))
            record.windowClass = std::move(windowClass);
        // An older record learns the start that outlasts clock steps; the intact proof says
        // the process is the one it names.
        if (!record.bootStart) record.bootStart = env.bootStart(item.pid);
        return record;
    }
    const std::optional<LaunchIdentity> launch = launchIdentity(item.pid, env);
    if (!launch) return std::nullopt;
    return recordOf(*launch, item, proof.windowID, identifiedBy, env);
}

std::optional<SavedWindow> RegistrationMatcher::identity(const Item& item, const KnownRecords& known,
                                                         const RestoreEnvironment& env) {
    if (item.proof) {
        std::optional<SavedWindow> proven = provenIdentity(*item.proof, item, known, env);
        return proven ? proven : hiddenIdentity(item, known, env);
    }
    if (!captureFrameStillMatches(item, env)) return hiddenIdentity(item, known, env);
    const auto found = known.find(item.id);
    const std::optional<SavedWindow> record =
        found == known.end() ? std::nullopt : std::optional<SavedWindow>(found->second);
    const std::optional<std::uint32_t> number = numberAtItem(item, env).number;
    const std::optional<LaunchIdentity> launch = launchIdentity(item.pid, env);
    if (!number || !launch) {
        if (record && stillValid(*record, env)) return record;
        return std::nullopt;
    }
    if (record && record->windowID != *number) return std::nullopt;
    if (!captureProof(item, record, env)) return std::nullopt;
    return recordOf(*launch, item, *number, std::nullopt, env);
}

std::optional<SavedWindow> RegistrationMatcher::rememberedIdentity(const Item& item,
                                                                   const std::optional<SavedWindow>& record,
                                                                   const RestoreEnvironment& env) {
    const std::optional<std::uint32_t> proven =
        item.proof && item.proof->pid == item.pid ? std::optional(item.proof->windowID) : std::nullopt;
    if (record && record->pid == item.pid && (!item.proof || proven == record->windowID)) return record;
    if (!proven) return std::nullopt;
    const std::optional<LaunchIdentity> launch = launchIdentity(item.pid, env);
    if (!launch) return std::nullopt;
    // The proof was taken of the process that runs now.
    const std::optional<double> start = env.startTime(item.pid);
    if (item.proof->processStart && start && !isSameStart(*item.proof->processStart, *start)) return std::nullopt;
    const std::optional<std::string> identifiedBy =
        item.proof->method == byExclusion ? std::optional(exclusion) : std::nullopt;
    SavedWindow made{launch->bundleID,        item.pid,     launch->launchTime, *proven,
                     launch->startTimeSource, std::nullopt, identifiedBy};
    made.bootStart = env.bootStart(item.pid);
    return made;
}

NotSaved RegistrationMatcher::notSaved(const Item& item, const RestoreEnvironment& env) {
    if (item.proof) {
        const WindowProof& proof = *item.proof;
        if (proof.pid != item.pid) return {"identity belongs to another process", mayHaveChanged};
        if (isGone(proof.pid, env)) return {"process gone (ESRCH)", mayHaveChanged};
        const std::optional<double> start = env.startTime(item.pid);
        if (proof.processStart && start && !isSameStart(*proof.processStart, *start))
            return {"pid reused (process start differs)", mayHaveChanged};
        const CGWindowFact* window = firstWindow(env.cgWindows, proof.windowID);
        if (!window) return {cg(proof.windowID) + " gone", mayHaveChanged};
        if (window->pid != item.pid) return {cg(proof.windowID) + " now belongs to another process", mayHaveChanged};
        return {appFactsMissingDetail, appFactsMissingMessage};
    }
    if (!item.frame) return {"window frame unreadable", "ウインドウの位置を読み取れません"};
    const Rect& frame = *item.frame;
    const auto nearFrame = [&](const CGWindowFact& window) {
        return window.pid == item.pid && isNear(window.bounds, frame);
    };
    // A window the desktop names is told apart from the rest of its stack.
    std::size_t near = 0;
    if (const std::optional<std::uint32_t> named = namedNumber(item, env)) {
        const CGWindowFact* window = firstWindow(env.cgWindows, *named);
        near = window && nearFrame(*window) ? 1 : 0;
    } else {
        near = static_cast<std::size_t>(std::count_if(env.cgWindows.begin(), env.cgWindows.end(), nearFrame));
    }
    if (near == 0) return {"no CG window at this frame", "ウインドウを確認できません"};
    if (near == 1) return {appFactsMissingDetail, appFactsMissingMessage};
    const std::string count = std::to_string(near);
    return {count + " windows of the app share this frame (identity not proven)",
            "同じアプリの" + count + "枚のウインドウが同じ位置にあり、区別できません"};
}

}  // namespace pivora
