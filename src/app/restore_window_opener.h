// The restore confirmation window and its candidates' controller, both made at the first
// opening; the window's hooks are installed anew at every one. Without the restoring build
// nothing opens and no candidates are read. Main thread. The end of the launch restore road
// that the head of restore/registration_persistence.h writes down.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "engine/engine_services.h"
#include "engine/slot_manager.h"
#include "restore/registration_persistence.h"
#include "restore/restore_candidates_controller.h"
#include "settings-window/restore_window_controller.h"

namespace pivora {

class RestoreWindowOpener : public std::enable_shared_from_this<RestoreWindowOpener> {
public:
    // All of it must outlive the opener. `restoring` is the build switch.
    struct Services : EngineServices {
        std::function<std::shared_ptr<SlotManager>()> manager;
        // The store of the candidates and the identities the registrations were saved with.
        std::shared_ptr<RegistrationPersistence> persistence;
        bool restoring = true;
    };

    static std::shared_ptr<RestoreWindowOpener> create(Services services);
    RestoreWindowOpener(const RestoreWindowOpener&) = delete;
    RestoreWindowOpener& operator=(const RestoreWindowOpener&) = delete;

    // Shows the window with a fresh listing.
    void open();
    // The stored document's count of restore candidates; none without one.
    std::optional<std::size_t> storedCandidateCount();

private:
    explicit RestoreWindowOpener(Services services);

    Services services_;
    std::unique_ptr<RestoreWindowController> window_;
    std::shared_ptr<RestoreCandidatesController> candidates_;
};

}  // namespace pivora
