#pragma once

// Takes an exclusive advisory lock on the open file fd without waiting; true
// when this descriptor now holds it. The lock goes with the descriptor's last
// close. Any thread.
// Windows: LockFileEx with LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY.
bool TryLockExclusive(int fd);
