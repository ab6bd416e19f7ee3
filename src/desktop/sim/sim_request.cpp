// Readable text of a recorded request.
#include "desktop/sim/sim_request.h"

#include <ostream>

namespace pivora {

std::ostream& operator<<(std::ostream& out, const SimRequest& request) {
    switch (request.kind) {
        case SimRequest::Kind::raise: return out << "raise " << request.window;
        case SimRequest::Kind::activate: return out << "activate pid " << request.pid;
        case SimRequest::Kind::move:
            return out << "move " << request.window << " to (" << request.position.x << "," << request.position.y
                       << ")";
        case SimRequest::Kind::resize:
            return out << "resize " << request.window << " to " << request.size.width << "x" << request.size.height;
    }
    return out;
}

}  // namespace pivora
