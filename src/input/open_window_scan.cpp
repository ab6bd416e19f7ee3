// The list of other applications' open windows that may still be registered, with one
// diagnostics line per window looked at.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "input/canonical_text.h"
#include "input/open_window_scanner.h"
#include "persistence/proof_tolerances.h"
#include "platform/rect.h"

namespace pivora {

namespace {

constexpr const char* keptFromPrevious = "kept from the previous list (validated)";
constexpr const char* stackNoteRegisteredInFront =
    "同じ位置に重なっています・手前の登録済みウインドウも同じ位置のため特定できません";
constexpr const char* stackNote = "同じ位置に重なっています・前面のものから登録できます";

bool contains(const std::vector<Element>& elements, const Element& element) {
    return std::find(elements.begin(), elements.end(), element) != elements.end();
}

struct Verdict {
    std::string how;
    bool registerable = false;
    bool listed = false;
    std::string reason;
};

std::string diagnosticsLine(const CGWin& window, const std::string& appName, const std::string& title,
                            const Verdict& verdict) {
    std::string line =
        "OPEN WINDOW: app=" + appName + " pid=" + std::to_string(window.pid) + " CG#=" + std::to_string(window.number) +
        " CG frame=" + shortText(window.bounds) + " AX title=\"" + title + "\" AX resolve=" + verdict.how +
        " registerable=" + (verdict.registerable ? "YES" : "NO") + " listed=" + (verdict.listed ? "YES" : "NO");
    if (!verdict.reason.empty()) line += " reason=" + verdict.reason;
    return line;
}

void sortRows(std::vector<OpenWindow>& rows) {
    std::vector<std::tuple<std::string, std::string, std::int64_t, std::size_t>> keys;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys.emplace_back(canonicalForm(rows[i].appName), canonicalForm(rows[i].title), rows[i].id, i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<OpenWindow> sorted;
    for (const auto& key : keys) sorted.push_back(std::move(rows[std::get<3>(key)]));
    rows = std::move(sorted);
}

}  // namespace

std::vector<OpenWindowScanner::FramedWindow> OpenWindowScanner::framedWindows(std::int32_t pid) const {
    std::vector<FramedWindow> windows;
    for (const Element& window : registrableWindows(pid)) windows.push_back({window, ax_.frame(window)});
    return windows;
}

std::vector<OpenWindow> OpenWindowScanner::scan(const std::vector<SlotManager::RegisteredWindow>& registered,
                                                const std::vector<OpenWindow>& previous,
                                                std::vector<std::string>& diagnostics) const {
    std::unordered_map<std::int32_t, std::vector<FramedWindow>> registeredByPid;
    std::vector<Element> registeredElements;
    for (const SlotManager::RegisteredWindow& window : registered) {
        registeredByPid[window.pid].push_back({window.element, ax_.frame(window.element)});
        registeredElements.push_back(window.element);
    }

    std::vector<CGWin> windows = windowServer_.onScreen();
    const std::int32_t ownPid = processes_.ownPid();
    std::erase_if(windows, [ownPid](const CGWin& window) { return window.pid == ownPid; });

    std::unordered_map<std::int32_t, std::vector<FramedWindow>> axCache;
    std::vector<Element> listedElements;
    std::set<std::string> listedStackKeys;
    std::map<std::string, std::size_t> stackRows;
    std::vector<OpenWindow> rows;

    for (const CGWin& window : windows) {
        const std::optional<RunningApplication> app = processes_.application(window.pid);
        if (!app || !app->regular) continue;
        const std::string appName =
            app->localizedName.empty() ? "pid " + std::to_string(window.pid) : app->localizedName;
        auto cached = axCache.find(window.pid);
        if (cached == axCache.end()) cached = axCache.emplace(window.pid, framedWindows(window.pid)).first;
        const std::vector<FramedWindow>& axWindows = cached->second;
        std::vector<CGWin> pidWindows;
        for (const CGWin& other : windows) {
            if (other.pid == window.pid) pidWindows.push_back(other);
        }
        const std::vector<FramedWindow>& regs = registeredByPid[window.pid];
        const std::string stackKey = std::to_string(window.pid) + "/" + shortText(window.bounds);

        Resolution resolution = resolve(window, axWindows, pidWindows, registeredElements);
        std::optional<std::string> resolvedBy;
        if (resolution.kind == Resolution::Kind::resolved) resolvedBy = resolution.text;
        if (resolution.kind == Resolution::Kind::ambiguous) {
            const auto row = std::find_if(previous.begin(), previous.end(),
                                          [&](const OpenWindow& r) { return r.id == window.number; });
            if (row != previous.end() && row->element && isSameFrame(row->frame, window.bounds) &&
                !validate(*row, registeredElements) && !contains(listedElements, *row->element)) {
                resolution = Resolution::resolved(*row->element, keptFromPrevious);
                resolvedBy = row->resolvedBy.value_or(keptFromPrevious);
            }
        }

        std::string title;
        Verdict verdict;
        switch (resolution.kind) {
            case Resolution::Kind::resolved: {
                const Element& element = *resolution.element;
                title = ax_.string(element, "AXTitle").value_or("");
                verdict.how = resolution.text;
                verdict.registerable = true;
                const bool isRegistered =
                    std::any_of(regs.begin(), regs.end(), [&](const FramedWindow& r) { return r.element == element; });
                if (isRegistered) {
                    verdict.reason = "registered";
                } else if (contains(listedElements, element)) {
                    verdict.reason = "same AX window already listed";
                } else {
                    verdict.listed = true;
                    listedStackKeys.insert(stackKey);
                    listedElements.push_back(element);
                    rows.push_back(
                        {window.number, window.pid, appName, title, std::nullopt, element, window.bounds, resolvedBy});
                }
                break;
            }
            case Resolution::Kind::ambiguous: {
                verdict.how = "not unique";
                verdict.reason = resolution.text;
                const auto atFrame = [&](const std::optional<Rect>& frame) {
                    return frame && isSameFrame(*frame, window.bounds);
                };
                const std::size_t stackCount = std::count_if(pidWindows.begin(), pidWindows.end(),
                                                             [&](const CGWin& w) { return atFrame(w.bounds); });
                const std::size_t regsAtFrame =
                    std::count_if(regs.begin(), regs.end(), [&](const FramedWindow& r) { return atFrame(r.frame); });
                const long allowance =
                    long(stackCount) - long(regsAtFrame) - (listedStackKeys.contains(stackKey) ? 1 : 0);
                std::size_t& listedRows = stackRows[stackKey];
                if (long(listedRows) < allowance) {
                    ++listedRows;
                    verdict.listed = true;
                    rows.push_back({window.number, window.pid, appName, "",
                                    resolution.registeredInStack > 0 ? stackNoteRegisteredInFront : stackNote,
                                    std::nullopt, window.bounds, std::nullopt});
                } else {
                    verdict.reason += " (stack rows already cover its unregistered windows)";
                }
                break;
            }
            case Resolution::Kind::none: {
                verdict.how = "no AX frame match";
                verdict.registerable = true;
                const bool registeredHere = std::any_of(regs.begin(), regs.end(), [&](const FramedWindow& r) {
                    return r.frame && isSameFrame(*r.frame, window.bounds);
                });
                if (registeredHere) {
                    verdict.reason = "registered (pid+frame)";
                } else if (!axWindows.empty()) {
                    verdict.reason = "app has other standard AX windows, none at this frame";
                } else {
                    // Resolved when it is dropped, by the drag's own fallbacks.
                    verdict.listed = true;
                    verdict.reason = "resolved at drop (direct fallbacks)";
                    rows.push_back({window.number, window.pid, appName, "", std::nullopt, std::nullopt, window.bounds,
                                    std::nullopt});
                }
                break;
            }
        }
        diagnostics.push_back(diagnosticsLine(window, appName, title, verdict));
    }
    sortRows(rows);
    return rows;
}

}  // namespace pivora
