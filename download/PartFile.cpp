#include "download/PartFile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>

#include "util/FileNames.h"

namespace {

constexpr int CreateTries = 16;
const QByteArray PartSuffix = QByteArrayLiteral(".part");

// Eight letters and digits that make a temporary name unique.
QByteArray RandomTag()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray tag(8, Qt::Uninitialized);
    for (char &c : tag)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return tag;
}

TFileFault FaultOf(int error)
{
    switch (error) {
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case EISDIR:
        return TFileFault::Name;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return TFileFault::DiskFull;
    default:
        return TFileFault::Folder;
    }
}

bool IsRegularFileAt(const QByteArray &path)
{
    struct stat info;
    return stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool IsTemporaryFileName(const QString &name)
{
    return name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(PartSuffix));
}

TFileFault TPartFile::Fail(int error)
{
    m_error = error;
    Discard();
    return FaultOf(error);
}

TFileFault TPartFile::Create(const QString &folder, const QString &name)
{
    // The bytes the names stand for, also where they are not UTF-8.
    const QByteArray folderPath = EncodeFileName(folder);
    const QByteArray encodedName = EncodeFileName(name);
    const long nameMax = pathconf(folderPath.isEmpty() ? "." : folderPath.constData(), _PC_NAME_MAX);
    if (nameMax < 0)
        return Fail(errno); // no such folder, or not reachable
    if (encodedName.size() > nameMax)
        return Fail(ENAMETOOLONG);

    m_targetPath = folderPath + encodedName;
    for (int attempt = 0; attempt < CreateTries; ++attempt) {
        QByteArray partName = '.' + encodedName + '.' + RandomTag() + PartSuffix;
        if (partName.size() > nameMax)
            partName = ".quorvex-" + RandomTag() + PartSuffix;
        const QByteArray partPath = folderPath + partName;
        m_fd = open(partPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_partPath = partPath;
            m_buffer.reserve(BufferSize);
            return TFileFault::None;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

TFileFault TPartFile::Write(const char *data, qint64 size)
{
    if (m_buffer.size() + size_t(size) > BufferSize) {
        const TFileFault fault = Flush();
        if (fault != TFileFault::None)
            return fault;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    return TFileFault::None;
}

TFileFault TPartFile::Flush()
{
    const char *data = m_buffer.data();
    size_t left = m_buffer.size();
    while (left > 0) {
        const ssize_t done = write(m_fd, data, left);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        data += done;
        left -= size_t(done);
    }
    m_buffer.clear();
    return TFileFault::None;
}

TFileFault TPartFile::Commit()
{
    const TFileFault flushed = Flush();
    if (flushed != TFileFault::None)
        return flushed;
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0)
        return Fail(errno);
    return Rename();
}

// Gives the closed file the picture's name without replacing anything there:
// an atomic rename that refuses an existing target where the file system has
// one, else a hard link (which refuses one too), else a look and a rename.
TFileFault TPartFile::Rename()
{
    int error = 0;
    if (renameat2(AT_FDCWD, m_partPath.constData(), AT_FDCWD, m_targetPath.constData(), RENAME_NOREPLACE) == 0) {
        m_partPath.clear();
        return TFileFault::None;
    }
    error = errno;
    if (error == EINVAL || error == ENOSYS) {
        if (link(m_partPath.constData(), m_targetPath.constData()) == 0) {
            Discard();
            return TFileFault::None;
        }
        error = errno;
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
            struct stat info;
            if (lstat(m_targetPath.constData(), &info) == 0) {
                error = EEXIST;
            } else if (rename(m_partPath.constData(), m_targetPath.constData()) == 0) {
                m_partPath.clear();
                return TFileFault::None;
            } else {
                error = errno;
            }
        }
    }
    if (error == EEXIST) {
        // Theirs stays; a folder or anything else under the name is no picture.
        const bool picture = IsRegularFileAt(m_targetPath);
        Fail(EEXIST);
        return picture ? TFileFault::Exists : TFileFault::Name;
    }
    return Fail(error);
}

void TPartFile::Discard()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_partPath.isEmpty()) {
        unlink(m_partPath.constData());
        m_partPath.clear();
    }
    m_buffer.clear();
}
