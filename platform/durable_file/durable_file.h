#pragma once
// Files that must survive a crash whole: the new content is written beside the file under a
// name of its own (O_EXCL, 0600), synced, renamed over the file, and the folder synced, so a
// crash or a kill leaves the old content or the new one, never a part of either.
#include <string>
#include <string_view>

namespace durable_file {

enum class ReplaceResult {
  kDone,
  kOpenFailed,   // the new name could not be created (the folder is not writable, say)
  kWriteFailed,  // writing, syncing or renaming failed; the old file is kept
};

// Writes `content` as the whole of `path`. The new name is `path` + ".new." + a number of this
// writer's own, so writers of one path at once never take each other's half-written file; one
// that a killed writer left is never taken for the file.
//
// With `lock_fd`, the new file is locked (flock, exclusive) before it takes the name, and on
// kDone the locked descriptor is handed over in `*lock_fd`: the lock holds until the caller
// closes it, so a reader that cannot take the lock without waiting knows its writer still runs.
ReplaceResult replace(const std::string& path, std::string_view content, int* lock_fd = nullptr);

// Removes `path` and syncs its folder, so the removal survives a crash too. False when there
// was nothing to remove or it could not be removed.
bool remove(const std::string& path);

}  // namespace durable_file
