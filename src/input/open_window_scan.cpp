// The list of other applications' open windows that may still be registered, with one
// diagnostics line per window looked at.
#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "input/canonical_text.h"
#include "input/open_window_scanner.h"
#include "persistence/proof_tolerances.h"
#include "worker/rect.h"

namespace pivora {

namespace {

constexpr const char* keptFromPrevious = "kept from the previous list (validated)";
constexpr const char* stackNoteRegisteredInFront =
    "同じ位置に重なっています・手前の登録済みウインドウも同じ位置のため特定できません";
constexpr const char* stackNote = "同じ位置に重なっています・前面のものから登録できます";

// What became of one window, for its diagnostics line.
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

bool atFrame(const std::optional<Rect>& frame, const Rect& bounds) { return frame && isSameFrame(*frame, bounds); }

}  // namespace

// One scan: the facts it reads once (the registered windows and their frames, the on-screen
// windows, each application looked at), and what it has listed so far. The windows are
// looked at front to back; which window a stack's row goes to depends on that order.
class OpenWindowScanner::Scan {
public:
    Scan(const OpenWindowScanner& scanner, const std::vector<SlotModel::RegisteredWindow>& registered,
         const std::vector<OpenWindow>& previous)
        : scanner_(scanner) {
        for (const SlotModel::RegisteredWindow& window : registered) {
            registeredByPid_[window.pid].push_back({window.element, scanner.ax_.frame(window.element)});
            registeredElements_.push_back(window.element);
        }
        onScreen_ = scanner.windowServer_.onScreen();
        const std::int32_t ownPid = scanner.processes_.ownPid();
        std::erase_if(onScreen_, [ownPid](const CGWin& window) { return window.pid == ownPid; });
        for (const CGWin& window : onScreen_) onScreenByPid_[window.pid].push_back(window);
        for (const OpenWindow& row : previous) previousById_.emplace(row.id, &row);
    }

    // Other applications' on-screen windows, front to back.
    const std::vector<CGWin>& onScreen() const { return onScreen_; }

    // Lists `window` or says why not, in one diagnostics line; neither for a window of an
    // application that is gone or not a regular one.
    void look(const CGWin& window, std::vector<std::string>& diagnostics) {
        const Application* app = application(window.pid);
        if (app == nullptr) return;
        std::optional<std::string> resolvedBy;
        const Resolution resolution = resolveOrKeep(window, *app, resolvedBy);
        std::string title;
        Verdict verdict;
        switch (resolution.kind) {
            case Resolution::Kind::resolved:
                title = scanner_.ax_.string(*resolution.element, Attribute::title).value_or("");
                verdict = listResolved(window, *app, title, resolution, resolvedBy);
                break;
            case Resolution::Kind::ambiguous: verdict = listStackRow(window, *app, resolution); break;
            case Resolution::Kind::none: verdict = listUnmatched(window, *app); break;
        }
        diagnostics.push_back(diagnosticsLine(window, app->name, title, verdict));
    }

    std::vector<OpenWindow> sortedRows() && {
        sortRows(rows_);
        return std::move(rows_);
    }

private:
    // A regular application with windows on screen, read when the first of them is looked at.
    struct Application {
        std::string name;                     // its name, else "pid <n>"
        std::vector<FramedWindow> axWindows;  // its registrable windows, front first
    };

    // A stack: one application's windows at one frame, keyed by pid and the frame's text.
    struct Stack {
        bool windowListed = false;  // one of them is listed as itself
        std::size_t rows = 0;       // the stack rows listed for it
    };

    // Nothing for an application that is gone or not a regular one.
    const Application* application(std::int32_t pid) {
        auto known = applications_.find(pid);
        if (known == applications_.end()) {
            std::optional<Application> app;
            const std::optional<RunningApplication> running = scanner_.processes_.application(pid);
            if (running && running->regular) {
                app =
                    Application{running->localizedName.empty() ? "pid " + std::to_string(pid) : running->localizedName,
                                scanner_.framedWindows(pid)};
            }
            known = applications_.emplace(pid, std::move(app)).first;
        }
        return known->second ? &*known->second : nullptr;
    }

    const std::vector<FramedWindow>& registeredOf(std::int32_t pid) { return registeredByPid_[pid]; }

    static std::string stackKey(const CGWin& window) {
        return std::to_string(window.pid) + "/" + shortText(window.bounds);
    }

    // The window's accessibility window; for one that cannot be singled out, the element of
    // its row in the previous list while that row still holds.
    Resolution resolveOrKeep(const CGWin& window, const Application& app,
                             std::optional<std::string>& resolvedBy) const {
        Resolution resolution =
            scanner_.resolve(window, app.axWindows, onScreenByPid_.at(window.pid), registeredElements_);
        if (resolution.kind == Resolution::Kind::resolved) resolvedBy = resolution.text;
        if (resolution.kind == Resolution::Kind::ambiguous) {
            const auto previous = previousById_.find(window.number);
            if (previous != previousById_.end()) {
                const OpenWindow& row = *previous->second;
                if (row.element && isSameFrame(row.frame, window.bounds) &&
                    !scanner_.validate(row, registeredElements_) && !listedElements_.contains(*row.element)) {
                    resolution = Resolution::resolved(*row.element, keptFromPrevious);
                    resolvedBy = row.resolvedBy.value_or(keptFromPrevious);
                }
            }
        }
        return resolution;
    }

    // A window singled out: its row, unless it is registered or already listed.
    Verdict listResolved(const CGWin& window, const Application& app, const std::string& title,
                         const Resolution& resolution, const std::optional<std::string>& resolvedBy) {
        const Element& element = *resolution.element;
        Verdict verdict{.how = resolution.text, .registerable = true, .listed = false, .reason = {}};
        const std::vector<FramedWindow>& registered = registeredOf(window.pid);
        if (std::any_of(registered.begin(), registered.end(),
                        [&](const FramedWindow& r) { return r.element == element; })) {
            verdict.reason = "registered";
        } else if (listedElements_.contains(element)) {
            verdict.reason = "same AX window already listed";
        } else {
            verdict.listed = true;
            stacks_[stackKey(window)].windowListed = true;
            listedElements_.insert(element);
            rows_.push_back(
                {window.number, window.pid, app.name, title, std::nullopt, element, window.bounds, resolvedBy});
        }
        return verdict;
    }

    // A window of a stack that cannot be singled out: a stack row, while the stack has
    // unregistered windows that no row covers yet.
    Verdict listStackRow(const CGWin& window, const Application& app, const Resolution& resolution) {
        Verdict verdict{.how = "not unique", .reason = resolution.text};
        const std::vector<CGWin>& pidWindows = onScreenByPid_.at(window.pid);
        const std::vector<FramedWindow>& registered = registeredOf(window.pid);
        const std::size_t stackCount = std::count_if(pidWindows.begin(), pidWindows.end(),
                                                     [&](const CGWin& w) { return atFrame(w.bounds, window.bounds); });
        const std::size_t registeredAtFrame =
            std::count_if(registered.begin(), registered.end(),
                          [&](const FramedWindow& r) { return atFrame(r.frame, window.bounds); });
        Stack& stack = stacks_[stackKey(window)];
        const long allowance = long(stackCount) - long(registeredAtFrame) - (stack.windowListed ? 1 : 0);
        if (long(stack.rows) < allowance) {
            ++stack.rows;
            verdict.listed = true;
            rows_.push_back({window.number, window.pid, app.name, "",
                             resolution.registeredInStack > 0 ? stackNoteRegisteredInFront : stackNote, std::nullopt,
                             window.bounds, std::nullopt});
        } else {
            verdict.reason += " (stack rows already cover its unregistered windows)";
        }
        return verdict;
    }

    // A window no accessibility window has the frame of: a row without an element, when its
    // application shows no registrable window at all and none registered is there.
    Verdict listUnmatched(const CGWin& window, const Application& app) {
        Verdict verdict{.how = "no AX frame match", .registerable = true, .listed = false, .reason = {}};
        const std::vector<FramedWindow>& registered = registeredOf(window.pid);
        if (std::any_of(registered.begin(), registered.end(),
                        [&](const FramedWindow& r) { return atFrame(r.frame, window.bounds); })) {
            verdict.reason = "registered (pid+frame)";
        } else if (!app.axWindows.empty()) {
            verdict.reason = "app has other standard AX windows, none at this frame";
        } else {
            // Resolved when it is dropped, by the drag's own fallbacks.
            verdict.listed = true;
            verdict.reason = "resolved at drop (direct fallbacks)";
            rows_.push_back(
                {window.number, window.pid, app.name, "", std::nullopt, std::nullopt, window.bounds, std::nullopt});
        }
        return verdict;
    }

    const OpenWindowScanner& scanner_;
    // Read once, at the start.
    std::unordered_map<std::int32_t, std::vector<FramedWindow>> registeredByPid_;
    std::vector<Element> registeredElements_;
    std::vector<CGWin> onScreen_;
    std::unordered_map<std::int32_t, std::vector<CGWin>> onScreenByPid_;  // front to back
    std::unordered_map<std::int64_t, const OpenWindow*> previousById_;    // the first row of each number
    // Read once per application, when its first window is looked at.
    std::unordered_map<std::int32_t, std::optional<Application>> applications_;
    // What has been listed so far.
    std::unordered_set<Element> listedElements_;
    std::map<std::string, Stack> stacks_;
    std::vector<OpenWindow> rows_;
};

std::vector<OpenWindowScanner::FramedWindow> OpenWindowScanner::framedWindows(std::int32_t pid) const {
    std::vector<FramedWindow> windows;
    for (const Element& window : registrableWindows(pid)) windows.push_back({window, ax_.frame(window)});
    return windows;
}

std::vector<OpenWindow> OpenWindowScanner::scan(const std::vector<SlotModel::RegisteredWindow>& registered,
                                                const std::vector<OpenWindow>& previous,
                                                std::vector<std::string>& diagnostics) const {
    Scan scan(*this, registered, previous);
    for (const CGWin& window : scan.onScreen()) scan.look(window, diagnostics);
    return std::move(scan).sortedRows();
}

}  // namespace pivora
