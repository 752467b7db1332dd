#pragma once

namespace norvel {

// The state of the latest cloud sync, automatic or manual.
enum class SyncState { idle, syncing, success, error };

} // namespace norvel
