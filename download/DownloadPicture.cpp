#include "download/DownloadPicture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include "app/SharedState.h"
#include "download/Dispatcher.h"
#include "download/InternetClient.h"
#include "download/Tpictodownload.h"
#include "util/TickCount.h"
#include "util/myUtils.h"

namespace {

// ---- Workers -------------------------------------------------------------

std::atomic<int> runningWorkers{0};
// Set on a download worker's thread while it still counts as running.
thread_local bool countedIn = false;
// A dispatch was refused because a worker still counted. Guarded by StateLock.
bool dispatchOwed = false;

// ---- Progress relay ------------------------------------------------------

// The latest maximum (high 32 bits) and position (low 32 bits), kept together
// so that an update never pairs a new maximum with an old position.
std::atomic<quint64> progressValues{0};
// An update is posted and has not run yet.
std::atomic<bool> progressPending{false};
// When the last update was posted (steady clock, milliseconds). The read
// loop's position reports post no more often than every ProgressIntervalMs.
std::atomic<qint64> progressPostedMs{0};
constexpr qint64 ProgressIntervalMs = 15;

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

quint64 PackProgress(int maximum, int position)
{
    return (quint64(quint32(maximum)) << 32) | quint32(position);
}

// Travels with a posted update; if the update is dropped without running (no
// window, shutdown), the next store posts again.
struct TPendingMark
{
    bool ran = false;
    ~TPendingMark()
    {
        if (!ran)
            progressPending = false;
    }
};

// ---- Shared state --------------------------------------------------------

void SetSpeedText(QString text)
{
    {
        std::lock_guard lock(StateLock);
        if (SharedStateAlive())
            SpeedText.swap(text);
    }
    // The previous text is released here, outside the lock, by inline code:
    // its last reference may be the status timer's copy, and a release inside
    // Qt's library would hide that reference count from ThreadSanitizer.
}

void AppendToPreview(const QString &path)
{
    std::lock_guard lock(StateLock);
    if (SharedStateAlive())
        PreviewList->append(path);
}

// ---- The partial file ----------------------------------------------------

enum class FileFault {
    None,
    Name,   // the file system refuses the name: the picture can never be saved under it
    Folder, // the folder cannot be written (gone, no permission, disk full): may work later
};

FileFault FaultOf(int error, bool renaming)
{
    switch (error) {
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return FileFault::Name;
    case EISDIR: // a folder holds the picture's name
        return renaming ? FileFault::Name : FileFault::Folder;
    default:
        return FileFault::Folder;
    }
}

// The body of one attempt, written under a hidden name in the picture's folder
// and renamed to the picture's name when complete. The destructor removes a
// partial file that was not committed.
class TPartFile final
{
public:
    TPartFile() = default;
    ~TPartFile() { Discard(); }
    TPartFile(const TPartFile &) = delete;
    TPartFile &operator=(const TPartFile &) = delete;

    FileFault Create(const QString &folder, const QString &name)
    {
        const QByteArray folderPath = QFile::encodeName(folder);
        const QByteArray encodedName = QFile::encodeName(name);
        const long nameMax = pathconf(folderPath.isEmpty() ? "." : folderPath.constData(), _PC_NAME_MAX);
        if (nameMax < 0)
            return FileFault::Folder; // no such folder, or not reachable
        if (encodedName.size() > nameMax)
            return FileFault::Name;

        QByteArray partName = '.' + encodedName + ".part";
        if (partName.size() > nameMax)
            partName = ".quorvex-" + QByteArray::number(qHash(encodedName), 16) + ".part";
        m_targetPath = folderPath + encodedName;
        m_partPath = folderPath + partName;
        m_fd = open(m_partPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return FaultOf(errno, false);
        m_buffer.reserve(BufferSize);
        return FileFault::None;
    }

    // Small pieces are gathered and written in larger blocks.
    bool Write(const char *data, qint64 size)
    {
        if (m_buffer.size() + size_t(size) > BufferSize && !Flush())
            return false;
        m_buffer.insert(m_buffer.end(), data, data + size);
        return true;
    }

    // Writes what is left, closes the file and gives it the picture's name,
    // replacing a file of that name. On a fault the partial file is removed.
    FileFault Commit()
    {
        const bool flushed = Flush();
        int error = flushed ? 0 : errno;
        const bool closed = close(m_fd) == 0;
        if (flushed && !closed)
            error = errno;
        m_fd = -1;
        if (!flushed || !closed) {
            Discard();
            return FaultOf(error, false);
        }
        if (rename(m_partPath.constData(), m_targetPath.constData()) != 0) {
            const int renameError = errno;
            Discard();
            return FaultOf(renameError, true);
        }
        m_partPath.clear();
        return FileFault::None;
    }

    void Discard()
    {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
        if (!m_partPath.isEmpty()) {
            unlink(m_partPath.constData());
            m_partPath.clear();
        }
    }

private:
    static constexpr size_t BufferSize = 64 * 1024;

    bool Flush()
    {
        const char *data = m_buffer.data();
        size_t left = m_buffer.size();
        while (left > 0) {
            const ssize_t done = write(m_fd, data, left);
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += done;
            left -= size_t(done);
        }
        m_buffer.clear();
        return true;
    }

    int m_fd = -1;
    QByteArray m_partPath;
    QByteArray m_targetPath;
    std::vector<char> m_buffer;
};

// A name that no file can carry, whatever the file system.
bool IsSavableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// ---- One attempt ---------------------------------------------------------

enum class End {
    Quiet,    // the entry stays unfinished; the next dispatch tries it again
    Dispatch, // hand back to the dispatcher at once
};

// Empties SpeedText when the file of an attempt is closed, on every way out.
struct TSpeedTextReset
{
    ~TSpeedTextReset() { SetSpeedText(QString()); }
};

// The progress bar's range for one attempt, in KiB. A body of unknown size
// shows a busy bar while it comes in; every end of such an attempt gives the
// bar a range again so that it stops its busy animation: the size once the
// download is complete, otherwise an empty bar.
class TProgressRange final
{
public:
    explicit TProgressRange(int maximum) : m_maximum(maximum) { ReportDownloadProgress(maximum, 0); }
    ~TProgressRange()
    {
        if (m_maximum < 0)
            ReportDownloadProgress(0, 0);
    }
    Q_DISABLE_COPY_MOVE(TProgressRange)

    void Show(int position) { ReportDownloadProgress(m_maximum, position); }
    // A download of unknown size is complete: the bar is full at its size.
    void Complete(int size)
    {
        m_maximum = size;
        ReportDownloadProgress(size, size);
    }

private:
    int m_maximum;
};

End Attempt(Tpictodownload &item)
{
    // A file under the picture's name stands for a finished picture.
    QString name = FileNameFromUrl(item.Url);
    if (QFileInfo(item.Folder + name).isFile()) {
        item.markFinished();
        return End::Dispatch;
    }
    if (CancelRequested)
        return End::Quiet;

    const quint32 startTick = GetTickCount();
    TInternetClient client(&CancelRequested);
    if (!client.Open(item.Url))
        return End::Quiet;

    QString status;
    if (!client.StatusCode(status))
        return End::Quiet;
    bool isNumber = false;
    const int code = status.size() == 3 ? status.toInt(&isNumber) : 0;
    if (isNumber && code >= 400 && code <= 499) {
        // "404" and the other client errors: the picture cannot be had.
        item.markFinished();
        return End::Dispatch;
    }
    if (!isNumber || code < 200 || code > 299)
        return End::Quiet; // a server error: try again at the next dispatch

    qint64 length = -1;
    const bool sized = client.ContentLength(length) && length >= 0;
    if (sized && length > INT32_MAX) {
        // Too big for the entry's counters: it could never count as finished.
        item.markFinished();
        return End::Dispatch;
    }

    QString disposition;
    if (client.ContentDisposition(disposition)) {
        if (const std::optional<QString> serverName = ContentDispositionName(disposition)) {
            RunOnWindowAndWait([shown = *serverName](TWindowPort &port) { port.ShowServerFileName(shown); });
            if (!serverName->isEmpty() && *serverName != QLatin1String("file.dat"))
                name = *serverName;
        }
    }

    // An unknown size stays -1 until the body has ended.
    item.TotalSize = sized ? qint32(length) : -1;
    if (CancelRequested)
        return End::Quiet;

    if (!IsSavableName(name)) {
        item.markFinished();
        return End::Dispatch;
    }
    TPartFile file;
    switch (file.Create(item.Folder, name)) {
    case FileFault::None:
        break;
    case FileFault::Name:
        item.markFinished();
        return End::Dispatch;
    case FileFault::Folder:
        return End::Quiet;
    }
    const TSpeedTextReset speedTextReset;
    TProgressRange progress(sized ? int(length / 1024) : -1);

    char buffer[TInternetClient::PieceSize];
    quint32 written = 0;
    bool endOfBody = false;
    // The speed text is renewed after a piece whenever the tick has moved
    // since it was last written: within one millisecond it would only be
    // formatted again for a reader that cannot tell.
    quint32 speedTick = startTick;
    for (;;) {
        if (CancelRequested)
            break;
        const qint64 got = client.Read(buffer, sizeof buffer);
        if (got > 0) {
            if (quint64(written) + quint64(got) > quint64(INT32_MAX)) {
                item.markFinished(); // an unsized body too big for the counters
                return End::Dispatch;
            }
            if (!file.Write(buffer, got))
                return End::Quiet; // disk full or the folder went away
            written += quint32(got);
        }
        item.BytesDone = qint32(written);
        ReportDownloadPosition(int(written / 1024));
        const quint32 now = GetTickCount();
        if (now != speedTick) {
            speedTick = now;
            if (const std::optional<QString> speed = DownloadSpeedText(written, now - startTick))
                SetSpeedText(*speed);
        }
        if (got <= 0) {
            endOfBody = !client.ReadFailed();
            break;
        }
    }
    client.Close();
    // The last position reaches the window even if the loop's last report was held back.
    progress.Show(int(written / 1024));

    // With a Content-Length the count decides; without one, an end of the
    // body that was no failure.
    const bool complete = sized ? written == quint32(length) : endOfBody;
    if (!complete) {
        file.Discard();
        return End::Dispatch;
    }
    switch (file.Commit()) {
    case FileFault::None:
        break;
    case FileFault::Name:
        item.markFinished();
        return End::Dispatch;
    case FileFault::Folder:
        item.BytesDone = 0; // nothing stored after all
        return End::Quiet;
    }
    if (!sized) {
        item.TotalSize = qint32(written);
        progress.Complete(int(written / 1024));
    }
    AppendToPreview(item.Folder + name);
    return End::Dispatch;
}

} // namespace

void DownloadPicture(std::shared_ptr<Tpictodownload> item)
{
    End end = End::Quiet;
    try {
        end = Attempt(*item);
    } catch (...) {
        // A worker reports nothing; the entry stays as the attempt left it.
    }
    item.reset();
    DownloadBusy = false;
    if (end == End::Dispatch)
        StartNextDownload();
}

void RunDownloadWorker(std::shared_ptr<Tpictodownload> item)
{
    countedIn = true;
    DownloadPicture(std::move(item));
    bool owed = false;
    {
        // A closing dispatch has counted this worker out already. Without one,
        // a dispatch refused while this worker still counted is made now; it
        // counts the worker out in the step that may start the next one, as a
        // closing dispatch does, so the worker touches nothing once counted out.
        std::lock_guard lock(StateLock);
        if (countedIn)
            owed = std::exchange(dispatchOwed, false);
        if (!owed)
            CountOutCallingWorker();
    }
    if (owed)
        StartNextDownload();
}

int RunningDownloadWorkers()
{
    return runningWorkers.load();
}

bool WaitForDownloadWorkers(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (runningWorkers.load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void CountDownloadWorkerIn()
{
    runningWorkers.fetch_add(1);
}

void CountDownloadWorkerOut()
{
    runningWorkers.fetch_sub(1);
}

bool CallingWorkerCounted()
{
    return countedIn;
}

void CountOutCallingWorker()
{
    if (countedIn) {
        countedIn = false;
        runningWorkers.fetch_sub(1);
    }
}

void OweDispatch()
{
    dispatchOwed = true;
}

void ClearOwedDispatch()
{
    dispatchOwed = false;
}

std::optional<QString> DownloadSpeedText(quint32 bytesWritten, quint32 elapsedMs)
{
    if (elapsedMs == 0)
        return std::nullopt;
    const quint32 kibibytes = bytesWritten / 1024;
    return ShortDecimalText(double(kibibytes) / double(elapsedMs) * 1000.0);
}

std::optional<QString> ContentDispositionName(const QString &header)
{
    const QLatin1String key("filename=");
    const qsizetype at = header.indexOf(key);
    if (at < 0)
        return std::nullopt;
    QStringView rest = QStringView(header).mid(at + key.size());
    while (!rest.isEmpty() && rest.front().isSpace())
        rest = rest.mid(1);

    QString name;
    if (rest.startsWith(QLatin1Char('"'))) {
        rest = rest.mid(1);
        const qsizetype close = rest.indexOf(QLatin1Char('"'));
        name = (close < 0 ? rest : rest.left(close)).toString();
    } else {
        const qsizetype end = rest.indexOf(QLatin1Char(';'));
        name = (end < 0 ? rest : rest.left(end)).trimmed().toString();
    }
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return name.mid(slash + 1);
}

bool StoreDownloadPosition(int position, bool post)
{
    quint64 values = progressValues.load();
    while (
        !progressValues.compare_exchange_weak(values, (values & ~quint64(0xffffffffu)) | quint32(position))) {
    }
    return post && !progressPending.exchange(true);
}

void PostDownloadProgress()
{
    progressPostedMs = SteadyMs();
    auto mark = std::make_shared<TPendingMark>();
    PostToWindow([mark](TWindowPort &port) {
        mark->ran = true;
        // Cleared before the values are read: a store from now on posts again.
        progressPending = false;
        const quint64 values = progressValues.load();
        port.ShowDownloadProgress(int(qint32(quint32(values >> 32))), int(qint32(quint32(values))));
    });
}

void ReportDownloadProgress(int maximum, int position)
{
    progressValues = PackProgress(maximum, position);
    if (!progressPending.exchange(true))
        PostDownloadProgress();
}

void ReportDownloadPosition(int position)
{
    StoreDownloadPosition(position, false);
    if (SteadyMs() - progressPostedMs.load() < ProgressIntervalMs)
        return; // held back; a later report shows it
    if (!progressPending.exchange(true))
        PostDownloadProgress();
}
