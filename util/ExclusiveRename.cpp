#include "util/ExclusiveRename.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>

int RenameNoReplace(const QByteArray &from, const QByteArray &to)
{
    return renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}
