// Counts, on the calling thread, the round trips to the X server from start() until the
// first event the thread sends (a raise, an activation): waits for replies and checked
// requests on any connection, and the event connection's timestamp syncs. Linked into a
// test executable, it stands in front of libxcb's own functions.
#pragma once

namespace pivora::round_trips {

void start();
// The round trips seen before the first sent event, or since start() when none was sent.
int beforeFirstSentEvent();

}  // namespace pivora::round_trips
