// The slot manager's state: construction, the two list primitives and the read-only lists.
#include "engine/slot_manager.h"

#include <algorithm>

#include "engine/quoted_text.h"
#include "persistence/process_start_time.h"

namespace pivora {

SlotManager::Entry::Entry(Element element, std::int32_t pid, std::string appName, std::string title)
    : id(Uuid::generate()), element(element), pid(pid), appName(std::move(appName)), title(std::move(title)) {}

std::string SlotManager::Entry::label() const { return title.empty() ? appName : appName + " — " + title; }

std::shared_ptr<SlotManager> SlotManager::create(Services services) {
    std::shared_ptr<SlotManager> manager(new SlotManager(std::move(services)));
    // Exits are reported on a backend thread; the model lives on the worker, which outlives
    // the manager.
    manager->desktop_.workspace().setTerminationHandler([weak = std::weak_ptr(manager)](std::int32_t pid) {
        const auto self = weak.lock();
        if (!self) return;
        self->worker_.async([weak, pid] {
            if (const auto manager = weak.lock()) manager->appTerminated(pid);
        });
    });
    manager->desktop_.workspace().setWindowManagerChangedHandler([weak = std::weak_ptr(manager)] {
        const auto self = weak.lock();
        if (!self) return;
        self->worker_.async([weak] {
            if (const auto manager = weak.lock()) manager->windowManagerChanged();
        });
    });
    return manager;
}

SlotManager::SlotManager(Services services)
    : worker_(services.worker),
      accessibility_(services.desktop.accessibility()),
      displays_(services.displays),
      log_(services.log),
      redactor_(services.redactor),
      ax_(services.desktop.accessibility(), services.redactor),
      postToMain_(std::move(services.postToMain)),
      desktop_(services.desktop) {
    Processes& processes = services.desktop.processes();
    processPresence = [&processes](std::int32_t pid) { return ProcessPresence::probe(processes, pid); };
    startTimeOf = [&processes](std::int32_t pid) { return processStartTime(processes, pid); };
    elementsAlive = [this](const std::vector<Element>& elements) {
        // A timeout or any other failure says nothing about the window: only an invalid
        // element counts as dead.
        std::vector<bool> alive;
        for (const AttributeRead& read : accessibility_.copyAttributeOfEach(elements, "AXRole")) {
            alive.push_back(read.error != AXError::invalidElement);
        }
        return alive;
    };
}

SlotManager::~SlotManager() {
    for (const auto& [pid, watches] : observers_) {
        for (const auto& [element, observer] : watches) accessibility_.removeObserver(observer);
    }
}

void SlotManager::removeEntry(const SlotKey& side, std::size_t index) {
    EntryList list = slots_[side];
    if (index >= list.size()) return;
    const std::shared_ptr<Entry> entry = list[index];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    slots_.set(side, list);
    unobserve(entry->pid, entry->element);

    std::int64_t shown = current_[side];
    if (static_cast<std::int64_t>(index) < shown) --shown;
    const auto last = static_cast<std::int64_t>(list.size()) - 1;
    current_.set(side, list.empty() ? 0 : std::clamp<std::int64_t>(shown, 0, last));
}

void SlotManager::reorder(const SlotKey& side, const std::set<std::size_t>& offsets, std::size_t destination) {
    const EntryList& list = slots_[side];
    std::vector<std::size_t> moving;
    for (const std::size_t offset : offsets) {
        if (offset < list.size()) moving.push_back(offset);
    }
    if (moving.empty()) return;

    const std::int64_t shownIndex = current_[side];
    const std::shared_ptr<Entry> shown =
        shownIndex >= 0 && shownIndex < static_cast<std::int64_t>(list.size()) ? list[shownIndex] : nullptr;

    EntryList moved;
    EntryList remaining;
    std::size_t movingBelowDestination = 0;
    for (std::size_t i = 0, next = 0; i < list.size(); ++i) {
        if (next < moving.size() && moving[next] == i) {
            moved.push_back(list[i]);
            if (i < destination) ++movingBelowDestination;
            ++next;
        } else {
            remaining.push_back(list[i]);
        }
    }
    const std::size_t insertAt = std::min(destination - movingBelowDestination, remaining.size());
    remaining.insert(remaining.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());

    if (shown) {
        const auto at = std::find(remaining.begin(), remaining.end(), shown);
        current_.set(side, at - remaining.begin());
    }
    std::string labels;
    for (const auto& entry : remaining) {
        if (!labels.empty()) labels += ", ";
        // The quoted form escapes some titles; the redactor has to know that form too to
        // mask it behind " — ".
        const std::string quotedTitle = quotedTextBody(entry->title);
        if (quotedTitle != entry->title) redactor_.remember(quotedTitle);
        labels += quotedText(entry->label());
    }
    slots_.set(side, std::move(remaining));
    log_.write("REORDER " + displays_.name(side) + ": [" + labels + "]");
    publish();
}

std::vector<SlotManager::RegisteredProof> SlotManager::registeredProofs() const {
    std::vector<RegisteredProof> proofs;
    for (const SlotKey& key : allKeys()) {
        for (const auto& entry : slots_[key]) proofs.push_back({entry->element, entry->proof});
    }
    return proofs;
}

std::vector<SlotManager::RegisteredWindow> SlotManager::registeredWindows() const {
    std::vector<RegisteredWindow> windows;
    for (const SlotKey& key : allKeys()) {
        for (const auto& entry : slots_[key]) windows.push_back({entry->pid, entry->element});
    }
    return windows;
}

std::vector<SlotManager::UnregisterCandidate> SlotManager::registrationsForUnregister() const {
    std::vector<UnregisterCandidate> candidates;
    for (const SlotKey& key : allKeys()) {
        for (const auto& entry : slots_[key]) {
            std::optional<std::uint32_t> proofWindow;
            if (entry->proof) proofWindow = entry->proof->windowID;
            candidates.push_back({entry->id, entry->pid, entry->element, proofWindow});
        }
    }
    return candidates;
}

}  // namespace pivora
