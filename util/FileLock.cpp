#include "util/FileLock.h"

#include <sys/file.h>

bool TryLockExclusive(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}
