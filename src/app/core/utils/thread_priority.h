#pragma once

namespace norvel::threadPriority {

// Lowers the calling thread's share of the processor (nice 10) so that work on it yields to the
// interface thread whenever both want a core. QThread's priorities have no effect for ordinary
// threads on Linux, hence this. Idempotent and cheap after the first call on a thread.
void makeBackground();

} // namespace norvel::threadPriority
