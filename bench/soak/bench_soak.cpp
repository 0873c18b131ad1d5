// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Many watched threads for a long time on a busy local board, through the
// real main window: its status timer, the check workers, the dispatcher and
// the download worker, with the window shown (offscreen without a display).
//
// Threads are added the way the add command does once its dialog is
// accepted, spread over a ramp; checks run every interval and overlap (pages
// answer after random delays, and "Check thread" is pressed twice in a row
// on a random row now and then); posts with pictures keep arriving; some
// pictures fail for a while (503, 500, 429 with Retry-After, a body cut short;
// the image server also goes away for a while, so that connections are
// refused) and heal. The viewer steps to the next picture now and then.
//
// Printed:
// - every picture fetched exactly once (the board counts, per picture, the
//   answers with status 200 that sent the whole body), none lost (every
//   picture ends on disk byte for byte), none asked for again sooner than its
//   failure asked (5 s back-off, Retry-After);
// - the status timer's tick, timed around the real handler (longest, median);
// - the window's event loop: how late a 1 ms timer comes round (longest);
// - how much later than their interval page reads come, the checks running
//   and waiting in the check pool, the most threads in the process;
// - memory (RSS, and the heap through mallinfo2) at the mark (5 minutes) and
//   at the end of the soak, and per watched thread;
// - a burst of pictures through the program beside curl fetching the same
//   pictures one after the other from the same server, in the same run.
// Tick, stall and memory have no public counterpart; they are set against
// their aims (a median of 1 ms at 500 threads and 5 ms at 5,000; 16 ms; 5 %).
//
//     bench_soak [--minutes 1] [--threads 50] [--interval 30] ...   (--help)
//
// The short default runs in about two minutes; the soak proper is
// `--minutes 30 --threads 500`.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>

#include <QAction>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "SoakBoard.h"
#include "SoakProbe.h"
#include "app/Settings.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "download/DownloadQueue.h"
#include "bench/BenchPlatform.h"
#include "core/SharedState.h"
#include "watch/TchanThread.h"
#include "download/Dispatcher.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "util/HeapArenas.h"
#include "watch/CheckPool.h"
#include "watch/CheckThread.h"
#include "watch/ThreadListView.h"

namespace {

// The defaults here match the defaults given to the command line parser in main, which overwrites
// every field after clamping it. Percentages are whole numbers from 0 to 100, and the unit of a
// time is in its name or in the help text. The board gets its share through TBoardPlan, the
// controller reads the rest directly.
struct TOptions
{
    int threads = 50;
    double minutes = 1;
    int interval = 30;
    double postEvery = 60;
    int failPercent = 15;
    int gonePercent = 2;
    double outageEvery = 360;
    double outageSeconds = 15;
    // Size of the extra thread that is added after the drain. That thread has the index threads,
    // one past the watched ones, which is why arrays per thread hold threads + 1 entries.
    int burst = 200;
    int checksPerHost = TCheckPool::MaxChecksPerHost;
    // An upper bound only: run takes the smaller of this and a sixth of the soak, so a one minute
    // run has its mark at 10 s and a 30 minute run at 300 s.
    double markMinutes = 5;
    double drainMinutes = 15;
    bool validators = true;
    quint32 seed = 1;
    QString dir;
    bool keep = false;
};

// ---- Memory and system figures ---------------------------------------------

struct TMemorySample
{
    // Seconds on the board's clock, like the times of the probe and the outages, so that rows of
    // the report can be set beside each other.
    double at = 0;
    qint64 rssKiB = 0;
    qint64 heapUsed = 0;   // mallinfo2: bytes in use, small blocks and mmapped ones
    qint64 heapSystem = 0; // mallinfo2: bytes the heap holds from the system
    int threads = 0;
    int fds = 0;
    double load1 = 0;
    // What the program holds for its work, which grows with the pictures.
    qint64 links = 0;
    // Summed lengths in QChar units of two bytes each; StringBytes turns them into bytes. The same
    // holds for previewChars.
    qint64 linkChars = 0;
    qint64 previews = 0;
    qint64 previewChars = 0;
    qint64 queued = 0;
};

// Reads one number out of the text of /proc/self/status. The name has to carry its colon: with
// "VmRSS:" a line such as "VmRSS:   20480 kB" gives 20480, as reading stops at the first character
// that is no digit. A name that is not there, or one with no digits after it, gives 0, so 0 also
// stands for "not known".
qint64 StatusField(const QByteArray &status, const char *name)
{
    const qsizetype at = status.indexOf(name);
    if (at < 0)
        return 0;
    qsizetype i = at + qsizetype(strlen(name));
    while (i < status.size() && (status[i] == ' ' || status[i] == '\t'))
        ++i;
    qint64 value = 0;
    while (i < status.size() && status[i] >= '0' && status[i] <= '9')
        value = value * 10 + (status[i++] - '0');
    return value;
}

double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble();
}

// Bytes a QString of n characters takes on the heap with its list slot,
// roughly: the slot, the header, the characters and malloc's own bookkeeping.
qint64 StringBytes(qint64 entries, qint64 chars)
{
    // That makes 58 bytes per entry and 2 per character: 100 links of 60 characters count as 5,800
    // + 12,000 = 17,800 bytes. The formula is linear, so report may also pass differences between
    // two samples, and a shrinking list gives a negative result.
    return entries * (24 + 16 + 2 + 16) + chars * 2;
}

// ---- What the window's thread and the controller share ---------------------

struct TScenario
{
    // The pointers are borrowed. main owns what they point to and joins the controller's thread
    // before any of it goes away.
    const TOptions *options = nullptr;
    TSoakBoard *board = nullptr;
    TmainForm *form = nullptr;
    QString root;
    // The window's thread writes an element and the controller reads it, without a lock. This
    // works because the vector never changes its size during the run and because threadsAdded is
    // raised only after the element is written.
    std::vector<std::shared_ptr<TchanThread>> records; // sized before the start, one per thread
    // The controller sets how many threads there should be, the window's thread adds until
    // threadsAdded has caught up. Threads are added in index order, so a count of n means that the
    // records 0 to n - 1 are filled.
    std::atomic<int> threadsWanted{0};
    std::atomic<int> threadsAdded{0};
    std::atomic<bool> userActions{false};
    std::atomic<int> doubleChecks{0};
    std::atomic<int> viewerSteps{0};

    QString threadFolder(int thread) const
    {
        // Pads to three digits: thread 7 gets "/t007" and thread 1234 gets "/t1234". The index one
        // past the watched threads is the burst thread and gets a folder of its own.
        return thread == options->threads ? root + QStringLiteral("/burst")
                                          : root + QStringLiteral("/t%1").arg(thread, 3, 10, QLatin1Char('0'));
    }
};

// The window's side of the scenario: adds the threads as the controller asks,
// and acts as a user now and then. Runs on the window's thread.
class TWindowScenario final : public QObject
{
public:
    // The seed of the user's actions is derived from the run's seed (1 gives 38), so the same seed
    // gives the same sequence of random numbers here. How they map to rows still depends on the
    // row count at that moment.
    explicit TWindowScenario(TScenario &scenario) : m_s(scenario), m_random(scenario.options->seed * 31 + 7)
    {
        m_timer.setInterval(100);
        // A lambda with this as its context runs on the thread of this object, the window's, and
        // needs no slot or Q_OBJECT. The timer fires only while that thread's event loop turns.
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start();
    }

private:
    // As the add command does once its dialog is accepted: the folder is
    // made, the row appended and the thread's first check started.
    void addThread(int thread)
    {
        const QString folder = m_s.threadFolder(thread);
        QDir().mkpath(folder);
        TThreadRow *row =
            m_s.form->Threads().AppendThread(m_s.board->threadUrl(thread), folder, m_s.options->interval);
        const std::shared_ptr<TchanThread> record = row->Data;
        // Keeps a share of the record for the controller, which reads its links and status, and
        // for main, which waits for its running checks at the close. It has to be stored before
        // step raises threadsAdded.
        m_s.records[size_t(thread)] = record;
        StartCheckWorker(record, m_s.form->Board(), SystemTicks());
    }

    // One turn every 100 ms at best. First it catches up with the threads the controller wants,
    // then, if user actions are on, it plays the user. Everything done here is on the window's
    // thread and so counts in the figures of the event loop.
    void step()
    {
        const int wanted = m_s.threadsWanted.load();
        int added = m_s.threadsAdded.load();
        // Several threads are added in one turn when the wanted count has jumped, as it does with
        // a steep ramp. The count is stored after each single add, so the controller never sees an
        // index whose record is still empty.
        while (added < wanted) {
            addThread(added);
            m_s.threadsAdded.store(++added);
        }
        if (!m_s.userActions)
            return;
        // Counts only the turns with user actions on. At 100 ms a turn, the double check below
        // comes about every 3 s, and the viewer steps first after about 5 s and then about every
        // 10 s.
        ++m_steps;
        TThreadListView *list = m_s.form->ThreadsListView;
        // "Check thread" twice in a row on a random row: the second starts
        // while the first has not begun, so two checks of one thread overlap.
        if (m_steps % 30 == 0 && list->RowCount() > 0) {
            // The row count was tested above, so the modulo never divides by zero. The row has to
            // be made current first, since the action is triggered without saying which thread it
            // is for.
            list->setCurrentItem(list->Row(int(m_random() % quint32(list->RowCount()))));
            m_s.form->Checkthread1->trigger();
            m_s.form->Checkthread1->trigger();
            ++m_s.doubleChecks;
        }
        if (m_steps % 100 == 50) {
            m_s.form->Button_NextPic->click();
            ++m_s.viewerSteps;
        }
    }

    TScenario &m_s;
    std::mt19937 m_random;
    QTimer m_timer;
    qint64 m_steps = 0;
};

// ---- The controller: the soak's timeline, its checks and its report ----------

class TController final
{
public:
    // The controller works on a thread of its own and never touches the form. It steers the window
    // through the atomics of the scenario and reads the board, the probe, the thread records and
    // the program's shared lists. The scenario's options have to be set before this, as they are
    // dereferenced here. run may be called once per object, since its counters are added to and
    // not reset.
    TController(TScenario &scenario, TSoakProbe &probe) : m_s(scenario), m_o(*scenario.options), m_probe(probe) {}

    int run();

private:
    double now() const { return m_s.board->seconds(); }
    double endSeconds() const { return m_o.minutes * 60.0; }
    void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    TMemorySample sampleMemory();
    void progress(const char *what);
    void watchChecks();
    void runOutages(double t);
    bool drained(QString &missing);
    bool allStored(const std::vector<int> &pictures, QString *missing);
    int runCurl(const std::vector<int> &pictures, double &wallSeconds);
    // Prints every section and gives the exit code of the run. It reads counters that are still
    // moving, so it comes after the burst and after curl.
    int report();

    TScenario &m_s;
    const TOptions &m_o;
    TSoakProbe &m_probe;
    std::vector<TMemorySample> m_samples;
    TMemorySample m_start, m_mark, m_end;
    // Tells the main loop that the mark has been sampled, so that the first pass at or after the
    // mark time takes it and later passes do not.
    bool m_markTaken = false;
    // Since the last progress line: checks running and waiting in the pool,
    // threads in the process; and the most threads over the whole run.
    int m_checksMax = 0;
    int m_waitingMax = 0;
    int m_threadsMax = 0;
    // Unlike m_threadsMax this is not reset by progress. It is fed only by watchChecks, which runs
    // from the ramp to the end of the drain, so the burst is not in it.
    int m_threadsMaxAll = 0;
    bool m_imageServerDown = false;
    // The outage that is under way or comes next in m_outages. It moves on only once the image
    // server has started again.
    int m_outageIndex = 0;
    // Start and end of each outage in seconds on the board's clock, in rising order, filled in by
    // run before its loop.
    std::vector<std::pair<double, double>> m_outages;
    double m_drainSeconds = -1;
    bool m_drainTimedOut = false;
    QString m_drainMissing;
    // In these times, as in the other fields set to -1, the negative value means not measured.
    // report tests the server spans for being above zero before it divides by them.
    double m_burstSeconds = -1, m_burstServerSeconds = -1;
    double m_curlWall = -1, m_curlServerSeconds = -1;
    int m_curlExit = -1;
    qint64 m_burstBytes = 0;
    int m_burstStored = 0, m_curlIdentical = 0;
    std::vector<double> m_loads;
    rusage m_usageStart{};
    // cyclictest beside the window's event loop, from the start to the end of the drain.
    std::unique_ptr<QProcess> m_cyclictest;
    bool m_cyclictestRan = false;
    qint64 m_cyclicTotal = 0, m_cyclicAvgUs = 0, m_cyclicMaxUs = 0, m_cyclicOver16 = 0, m_cyclicOver50 = 0;
    void startCyclictest();
    void stopCyclictest();
};

// cyclictest: one thread of normal priority woken every 1 ms, its lateness
// in a histogram of 1 us buckets up to 50 ms.
void TController::startCyclictest()
{
    // cyclictest is optional. When it is not found or does not start, m_cyclictest stays empty,
    // stopCyclictest returns at once and the report prints a note in place of the figures.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cyclictest"));
    if (program.isEmpty())
        return;
    m_cyclictest = std::make_unique<QProcess>();
    m_cyclictest->setProcessChannelMode(QProcess::MergedChannels);
    // The interval is in microseconds, so -i1000 is 1 ms, the same beat as the probe's timer. The
    // histogram ends at 50000 us, so later wake-ups are in no bucket and appear only in the
    // overflow count, which the report uses as the number over 50 ms.
    m_cyclictest->start(program, {QStringLiteral("-t1"), QStringLiteral("--policy=other"), QStringLiteral("--laptop"),
                                  QStringLiteral("-i1000"), QStringLiteral("-q"), QStringLiteral("-h"),
                                  QStringLiteral("50000"),
                                  QStringLiteral("--histfile=") + m_s.root + QStringLiteral("/cyclictest.hist")});
    // The QProcess is made, waited for and ended on the controller's thread, which runs no event
    // loop. The blocking waitFor calls do the work that the loop would do.
    if (!m_cyclictest->waitForStarted(5000))
        m_cyclictest.reset();
}

void TController::stopCyclictest()
{
    if (!m_cyclictest)
        return;
    // cyclictest writes its histogram file when it ends after a signal, so the file can be read
    // only after the wait. Destroying the QProcess below ends a process that has still not
    // stopped.
    m_cyclictest->terminate();
    m_cyclictest->waitForFinished(10000);
    m_cyclictest.reset();
    QFile histogram(m_s.root + QStringLiteral("/cyclictest.hist"));
    if (!histogram.open(QIODevice::ReadOnly))
        return;
    // Takes the number after a fixed line prefix and leaves the value alone when the line starts
    // otherwise. Each comment line of the file can therefore be offered to all four names in turn.
    const auto field = [](const QByteArray &line, const char *name, qint64 &value) {
        if (line.startsWith(name))
            value = line.mid(qsizetype(strlen(name))).trimmed().toLongLong();
    };
    while (!histogram.atEnd()) {
        const QByteArray line = histogram.readLine();
        if (line.startsWith('#')) {
            field(line, "# Total:", m_cyclicTotal);
            field(line, "# Avg Latencies:", m_cyclicAvgUs);
            field(line, "# Max Latencies:", m_cyclicMaxUs);
            field(line, "# Histogram Overflows:", m_cyclicOver50);
            continue;
        }
        const QList<QByteArray> parts = line.simplified().split(' ');
        // A data line is a bucket in microseconds and its count: "016500 000002" adds two wake-ups
        // that were 16.5 ms late. Buckets up to and including 16000 are left out.
        if (parts.size() >= 2 && parts[0].toLongLong() > 16000)
            m_cyclicOver16 += parts[1].toLongLong();
    }
    // The overflows lie beyond the last bucket, so the loop has not counted them. With 3 wake-ups
    // in buckets above 16000 and 2 overflows the sum is 5.
    m_cyclicOver16 += m_cyclicOver50;
    // A file without a total, or with a total of 0, counts as no run, so the report does not print
    // averages made of nothing.
    m_cyclictestRan = m_cyclicTotal > 0;
    histogram.close();
    histogram.remove();
}

// Takes all figures in one go, for the progress lines, the mark and the table of the report. It
// walks every link and every preview path, so it costs more as the soak grows; watchChecks, which
// runs far more often, reads only what it needs.
TMemorySample TController::sampleMemory()
{
    TMemorySample sample;
    sample.at = now();
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        sample.rssKiB = StatusField(text, "VmRSS:");
        sample.threads = int(StatusField(text, "Threads:"));
    }
    const struct mallinfo2 heap = mallinfo2();
    // uordblks leaves out blocks that malloc has mapped on their own, and hblkhd holds just those.
    // Without the second term a large block would be missing from the heap in use.
    sample.heapUsed = qint64(heap.uordblks + heap.hblkhd);
    // The arenas' whole size with the mapped blocks. The gap to heapUsed is memory that is free
    // inside the heap but not given back to the system.
    sample.heapSystem = qint64(heap.arena + heap.hblkhd);
    sample.fds = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    sample.load1 = LoadAverage();
    // Every sample adds to the list of loads, so the mean in the report is a mean over samples and
    // not weighted by time.
    m_loads.push_back(sample.load1);
    // Read once and used as the bound, because the window's thread may add more threads meanwhile.
    // Records below this count are filled.
    const int added = m_s.threadsAdded.load();
    for (int t = 0; t < added; ++t) {
        const QStringList links = m_s.records[size_t(t)]->Links();
        sample.links += links.size();
        for (const QString &link : links)
            sample.linkChars += link.size();
    }
    const QStringList previews = PreviewList.Paths();
    sample.previews = previews.size();
    for (const QString &path : previews)
        sample.previewChars += path.size();
    sample.queued = DownloadQueue.Count();
    return sample;
}

// Sampled every 50 ms: the pool's running and waiting checks, and the
// threads of the process (the board's and the bench's own among them).
void TController::watchChecks()
{
    // These are maxima of samples, so a peak shorter than the pause between two calls can be
    // missed. The report takes its highest number of workers from the pool's own PeakWorkers
    // instead.
    m_checksMax = std::max(m_checksMax, CheckPool().Workers());
    m_waitingMax = std::max(m_waitingMax, CheckPool().Waiting());
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const int threads = int(StatusField(status.readAll(), "Threads:"));
        m_threadsMax = std::max(m_threadsMax, threads);
        m_threadsMaxAll = std::max(m_threadsMaxAll, threads);
    }
}

// Prints one line of state and starts a new window for the sampled maxima. The sample also goes
// into m_samples, so each progress line has its row in the memory table.
void TController::progress(const char *what)
{
    const TMemorySample sample = sampleMemory();
    m_samples.push_back(sample);
    const std::vector<TPhaseFigures> figures = m_probe.snapshot();
    // Only the controller changes the phase once its thread runs, so the phase used as the index
    // here and the one printed below are the same.
    const TPhaseFigures &phase = figures[size_t(m_probe.phase())];
    // A copy, since the ticks have to be sorted for the median and the order in the snapshot is
    // left as it is. The median is the element at size / 2: of four ticks it is the third
    // smallest.
    std::vector<float> ticks = phase.tickWallMs;
    std::sort(ticks.begin(), ticks.end());
    double stall = 0;
    for (const TStallNote &note : phase.worstStalls)
        stall = std::max(stall, note.lateMs);
    const std::vector<TPictureCounts> pictures = m_s.board->pictureCounts();
    // The figure printed as stored counts the pictures the board has sent whole. The disk is
    // looked at only by allStored and by report.
    int delivered = 0;
    for (const TPictureCounts &picture : pictures)
        delivered += picture.deliveries > 0 ? 1 : 0;
    int posted = 0;
    const double t = now();
    for (int i = 0; i < m_s.board->pictureCount(); ++i) {
        const TPlannedPicture &planned = m_s.board->plannedPicture(i);
        // Posted is counted from the plan: watched threads only, without the burst, and no posts
        // after the end of the soak. The first posts have a time of 0 or less and so count from
        // the start. Whether the page of the thread has gone is not looked at.
        posted += planned.thread < m_o.threads && planned.postedAt <= std::min(t, endSeconds()) ? 1 : 0;
    }
    std::printf("%7.1f s %-6s threads %4d  pictures posted %6d stored %6d  queue %5lld  checks max %2d running "
                "%4d waiting  tick med %.2f max %.2f ms  stall max %.1f ms  RSS %.1f MiB heap %.1f MiB  threads %d "
                "(max %d) fds %d  load %.2f%s%s\n",
                t, SoakPhaseName(m_probe.phase()), m_s.threadsAdded.load(), posted, delivered, sample.queued,
                m_checksMax, m_waitingMax, ticks.empty() ? 0.0 : double(ticks[ticks.size() / 2]),
                ticks.empty() ? 0.0 : double(ticks.back()), stall, double(sample.rssKiB) / 1024.0,
                double(sample.heapUsed) / 1048576.0, sample.threads, m_threadsMax, sample.fds, sample.load1,
                *what ? "  " : "", what);
    std::fflush(stdout);
    // The maxima start again for the next line. m_threadsMaxAll is kept, as the report needs the
    // highest value of the run.
    m_checksMax = 0;
    m_waitingMax = 0;
    m_threadsMax = 0;
}

// Called on every pass of the soak loop, with a small state kept in m_imageServerDown and
// m_outageIndex. Stopping and starting the server both block, so the loop's sampling pauses
// meanwhile.
void TController::runOutages(double t)
{
    if (m_outageIndex >= int(m_outages.size()))
        return;
    const auto [from, until] = m_outages[size_t(m_outageIndex)];
    if (!m_imageServerDown && t >= from && t < until) {
        m_s.board->stopImageServer();
        m_imageServerDown = true;
    } else if (m_imageServerDown && t >= until) {
        // When the port cannot be bound again, nothing is changed, so the next pass 50 ms later
        // tries again with the same outage.
        if (m_s.board->startImageServer()) {
            m_imageServerDown = false;
            ++m_outageIndex;
        }
    }
}

// True when every picture has its whole body sent and its file on disk.
bool TController::allStored(const std::vector<int> &pictures, QString *missing)
{
    // One copy of the counts serves the whole check. The pass over the counts comes first and
    // needs no file access, so the disk is asked only once every picture has been sent whole.
    const std::vector<TPictureCounts> counts = m_s.board->pictureCounts();
    for (int index : pictures) {
        if (counts[size_t(index)].deliveries == 0) {
            if (missing)
                *missing = m_s.board->pictureUrl(index) + QStringLiteral(" (never sent whole)");
            return false;
        }
    }
    for (int index : pictures) {
        const TPlannedPicture &planned = m_s.board->plannedPicture(index);
        const QString path = m_s.threadFolder(planned.thread) + QLatin1Char('/') + m_s.board->pictureFileName(index);
        // Tests only that a file of that name exists; its bytes are compared in report. The first
        // gap ends the search, so missing names one picture and not all. It may be null, as in the
        // burst, where nobody prints the reason.
        if (!QFileInfo(path).isFile()) {
            if (missing)
                *missing = path + QStringLiteral(" (no file)");
            return false;
        }
    }
    return true;
}

// The soak is drained once every thread that stays has been read after the
// posts stopped, every picture its pages showed is stored, and the queue is
// empty with no download running.
bool TController::drained(QString &missing)
{
    const std::vector<TThreadCounts> threads = m_s.board->threadCounts();
    std::vector<int> expected;
    for (int t = 0; t < m_o.threads; ++t) {
        // A thread that is planned to go will not show a final page, so it is not waited for. For
        // the others servedFinal makes sure that the last posts have been seen before their
        // pictures are judged.
        if (threads[size_t(t)].goneAt < 0 && !threads[size_t(t)].servedFinal) {
            missing = QStringLiteral("thread %1 not read since the posts stopped").arg(t);
            return false;
        }
        // Expected are the pictures of the most posts any served page showed. A picture that was
        // posted but never on a page the program could read is not waited for. The burst thread is
        // outside this loop and is not added until later.
        const std::vector<int> shown = m_s.board->picturesOfPosts(t, threads[size_t(t)].servedPosts);
        expected.insert(expected.end(), shown.begin(), shown.end());
    }
    // The queue and the dispatcher are read one after the other, so an entry can move between the
    // two reads. The check of the files at the end covers that case, since such a picture has no
    // file yet.
    if (const qsizetype queued = DownloadQueue.Count(); queued > 0) {
        missing = QStringLiteral("%1 entries still queued").arg(queued);
        return false;
    }
    if (Dispatcher().IsWorking()) {
        missing = QStringLiteral("a download runs");
        return false;
    }
    return allStored(expected, &missing);
}

// Lets one curl process fetch the pictures in the given order and returns its exit code. The
// result is -1 when the config cannot be written, or curl does not start, crashes or takes more
// than ten minutes; wallSeconds is set only when curl has ended.
int TController::runCurl(const std::vector<int> &pictures, double &wallSeconds)
{
    const QString folder = m_s.root + QStringLiteral("/curl");
    QDir().mkpath(folder);
    QFile config(m_s.root + QStringLiteral("/curl.cfg"));
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    // One url and output pair per picture. With all pairs in one config file curl handles them in
    // a single process and can keep its connection to the server, and the number of pictures does
    // not run into the limit of a command line.
    for (int index : pictures)
        config.write(QStringLiteral("url = \"%1\"\noutput = \"%2/%3\"\n")
                         .arg(m_s.board->pictureUrl(index), folder, m_s.board->pictureFileName(index))
                         .toUtf8());
    // Closing writes out what QFile still holds in its buffer. curl opens the same file by name,
    // so this has to come before the start.
    config.close();
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-K"),
                                        config.fileName()});
    if (!curl.waitForFinished(600000))
        return -1;
    wallSeconds = double(clock.nsecsElapsed()) / 1e9;
    return curl.exitStatus() == QProcess::NormalExit ? curl.exitCode() : -1;
}

// Runs the timeline in a fixed order: ramp and soak until the end time, drain, burst, curl,
// report. The burst waits for the drain so that the extra thread does not compete with leftover
// downloads, and curl waits for the burst so that the two do not share the server.
int TController::run()
{
    getrusage(RUSAGE_SELF, &m_usageStart);
    const double end = endSeconds();
    // For the default minute the ramp is 15 s, the memory mark is at 10 s and progress comes every
    // 10 s. With 30 minutes they are 30 s, 300 s and 60 s.
    const double ramp = std::min(30.0, end / 4);
    const double markAt = std::min(m_o.markMinutes * 60.0, end / 6);
    const double progressEvery = end > 300 ? 60 : 10;
    // Outages of the image server: every outageEvery seconds from 30 % of the
    // soak on; a run shorter than two of them gets one, at 40 %.
    if (m_o.outageSeconds > 0) {
        // The default minute is shorter than 2 * 360 s, so it gets one outage from 24 s to 30 s,
        // its length cut to a tenth of the soak. With 30 minutes and the defaults there are four
        // of 15 s, at 540, 900, 1260 and 1620 s; one that would not end before the soak does is
        // not planned.
        if (end < 2 * m_o.outageEvery) {
            const double length = std::min(m_o.outageSeconds, end / 10);
            m_outages.emplace_back(end * 0.4, end * 0.4 + length);
        } else {
            for (double at = end * 0.3; at + m_o.outageSeconds < end; at += m_o.outageEvery)
                m_outages.emplace_back(at, at + m_o.outageSeconds);
        }
    }

    std::printf("soak: %d threads checked every %d s for %.1f min (ramp %.0f s); a post every %.0f s per thread "
                "on average; %d %% of pictures fail for a while; %d %% of threads go; %zu outage(s) of the "
                "image server; memory mark at %.0f s; %u cores, load %.2f at the start\n",
                m_o.threads, m_o.interval, m_o.minutes, ramp, m_o.postEvery, m_o.failPercent, m_o.gonePercent,
                m_outages.size(), markAt, std::thread::hardware_concurrency(), LoadAverage());
    std::fflush(stdout);

    // Before the first watched thread: what the board, the bench and the idle program hold.
    m_start = sampleMemory();
    m_samples.push_back(m_start);
    // Started after the first sample, so that sample is taken before cyclictest runs beside the
    // soak.
    startCyclictest();
    double nextProgress = progressEvery;
    for (;;) {
        const double t = now();
        if (t >= end)
            break;
        if (m_probe.phase() == TSoakPhase::Ramp) {
            if (t >= ramp) {
                // Sets the full number here, because the last pass within the ramp may have asked
                // for fewer. User actions begin only now, so the ramp's figures are those of
                // adding threads and checking them.
                m_s.threadsWanted = m_o.threads;
                m_probe.setPhase(TSoakPhase::Soak);
                m_s.userActions = true;
            } else {
                // The count grows in a straight line and is rounded up: with 50 threads and a ramp
                // of 15 s, 10 are wanted at 3 s. Rounding up asks for the first thread as soon as
                // the clock has left zero.
                m_s.threadsWanted = std::min(m_o.threads, int(std::ceil(m_o.threads * t / ramp)));
            }
        }
        runOutages(t);
        watchChecks();
        if (!m_markTaken && t >= markAt) {
            m_mark = sampleMemory();
            m_markTaken = true;
            m_samples.push_back(m_mark);
            std::printf("%7.1f s memory mark: RSS %.1f MiB, heap in use %.1f MiB\n", t,
                        double(m_mark.rssKiB) / 1024.0, double(m_mark.heapUsed) / 1048576.0);
        }
        if (t >= nextProgress) {
            progress("");
            // Adds the step to the planned time and not to the current one, so a late line does
            // not push all later ones back.
            nextProgress += progressEvery;
        }
        sleepMs(50);
    }
    // Taken before the phase changes and before the drain empties the queue, so the comparison
    // with the mark is between two moments of the same load.
    m_end = sampleMemory();
    m_samples.push_back(m_end);
    std::printf("%7.1f s end of the soak: RSS %.1f MiB, heap in use %.1f MiB; the posts stop, draining\n", now(),
                double(m_end.rssKiB) / 1024.0, double(m_end.heapUsed) / 1048576.0);
    std::fflush(stdout);
    m_probe.setPhase(TSoakPhase::Drain);
    // An outage can still be open when the loop ends. The drain needs every picture, so the image
    // server has to be back first; this repeats until the port can be bound.
    while (m_imageServerDown) {
        m_imageServerDown = !m_s.board->startImageServer();
        if (m_imageServerDown)
            sleepMs(100);
    }

    // Drain: the checks after the end read the final pages; every failing
    // picture heals by its back-off.
    const double drainStart = now();
    nextProgress = drainStart + progressEvery;
    for (;;) {
        const double t = now();
        // Asked before the time limit, so a soak that has just finished is not reported as timed
        // out. On a false result m_drainMissing holds the reason, which goes into the progress
        // line and, after a timeout, into the report.
        if (drained(m_drainMissing)) {
            m_drainSeconds = t - drainStart;
            break;
        }
        if (t - drainStart > m_o.drainMinutes * 60) {
            m_drainTimedOut = true;
            m_drainSeconds = t - drainStart;
            break;
        }
        if (t >= nextProgress) {
            progress(qPrintable(QStringLiteral("waiting: ") + m_drainMissing));
            nextProgress += progressEvery;
        }
        // The pool is still sampled every 50 ms, but drained is asked only about twice a second,
        // since it copies the board's counts and may look at the file of every expected picture.
        for (int i = 0; i < 10; ++i) {
            watchChecks();
            sleepMs(50);
        }
    }
    // Both comparison threads end here, so their figures cover the ramp to the end of the drain.
    // The report limits its own sums to the same phases.
    stopCyclictest();
    m_probe.stopControl();
    std::printf("%7.1f s drained in %.1f s%s\n", now(), m_drainSeconds,
                m_drainTimedOut ? qPrintable(QStringLiteral(" -- TIMED OUT, still: ") + m_drainMissing) : "");
    std::fflush(stdout);

    // Burst: one more thread whose page shows many pictures at once, through
    // the program, then the same pictures through curl.
    m_s.userActions = false;
    // The phase is set before the thread is asked for, so the work of adding it already counts as
    // burst.
    m_probe.setPhase(TSoakPhase::Burst);
    const std::vector<int> &burst = m_s.board->threadPictures(m_o.threads);
    // The time runs from the request and so includes the wait for the window's 100 ms timer and
    // the first check of the page. The server's span below starts at the first picture request and
    // leaves both out.
    const double burstStart = now();
    m_s.threadsWanted = m_o.threads + 1;
    // Polls every 5 ms, as the pause is the grain of the measured time. After 600 s it gives up
    // and the report shows what had arrived by then.
    while (!allStored(burst, nullptr) && now() - burstStart < 600)
        sleepMs(5);
    m_burstSeconds = now() - burstStart;
    {
        const std::vector<TPictureCounts> counts = m_s.board->pictureCounts();
        qint64 first = -1, last = -1;
        for (int index : burst) {
            const TPictureCounts &seen = counts[size_t(index)];
            if (seen.deliveries > 0)
                ++m_burstStored;
            // A time of -1 means that no request came. Such pictures are skipped, and first < 0
            // marks that nothing has been found yet. For last, taking the larger value lets -1
            // drop out by itself.
            if (seen.firstRequestUs >= 0 && (first < 0 || seen.firstRequestUs < first))
                first = seen.firstRequestUs;
            last = std::max(last, seen.deliveredUs);
            m_burstBytes += qint64(m_s.board->pictureBody(index).size());
        }
        // With no request or no delivery the span stays at -1, and the report then prints rates of
        // 0.
        if (first >= 0 && last >= first)
            m_burstServerSeconds = double(last - first) / 1e6;
    }
    m_curlExit = runCurl(burst, m_curlWall);
    {
        const std::vector<TPictureCounts> counts = m_s.board->pictureCounts();
        qint64 first = -1, last = -1;
        for (int index : burst) {
            const TPictureCounts &seen = counts[size_t(index)];
            if (seen.firstCurlRequestUs >= 0 && (first < 0 || seen.firstCurlRequestUs < first))
                first = seen.firstCurlRequestUs;
            last = std::max(last, seen.curlDeliveredUs);
            QFile file(m_s.root + QStringLiteral("/curl/") + m_s.board->pictureFileName(index));
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                const std::string body = m_s.board->pictureBody(index);
                // The sizes are compared first, so memcmp runs only over bytes that both sides
                // have.
                m_curlIdentical += bytes.size() == qsizetype(body.size()) &&
                                           memcmp(bytes.constData(), body.data(), body.size()) == 0
                                       ? 1
                                       : 0;
            }
        }
        if (first >= 0 && last >= first)
            m_curlServerSeconds = double(last - first) / 1e6;
    }
    return report();
}

QString EventTypeName(int type)
{
    // valueToKey gives a null pointer for a number that is no named value of QEvent::Type, such as
    // a type registered at run time. Those are printed as their number.
    const char *name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return name ? QString::fromLatin1(name) : QString::number(type);
}

QString EventText(const TEventNote &note)
{
    // A note that was never filled in has a time of 0, which is how a phase without such an event
    // shows as "none".
    if (note.wallMs <= 0)
        return QStringLiteral("none");
    return QStringLiteral("%1 to %2 (%3 ms, %4 ms CPU, %5 waits, %6 preemptions, at %7 s)")
        .arg(EventTypeName(note.type), QString::fromLatin1(note.receiverClass))
        .arg(note.wallMs, 0, 'f', 1)
        .arg(note.cpuMs, 0, 'f', 1)
        .arg(note.waits)
        .arg(note.preempted)
        .arg(note.at, 0, 'f', 1);
}

// Takes its values by copy because it sorts them. The result is one of the values and is not
// interpolated: of 200 values, 0.5 picks index 100, and 1.0 would be index 200 and is held at 199,
// the largest. No values give 0.
double Percentile(std::vector<float> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return double(values[std::min(values.size() - 1, size_t(fraction * double(values.size())))]);
}

double Change(double from, double to)
{
    // Change in percent of the first value: 200 to 210 gives 5. A first value of 0, as when a
    // figure could not be read, gives 0 and not a division by zero.
    return from > 0 ? (to - from) / from * 100.0 : 0;
}

int TController::report()
{
    // Only the fetch section below adds to this. The aims for ticks, stalls and memory are printed
    // with their verdict but do not change the exit code.
    int faults = 0;
    const std::vector<TPictureCounts> counts = m_s.board->pictureCounts();
    const std::vector<TThreadCounts> threads = m_s.board->threadCounts();
    const TBoardCounts board = m_s.board->counts();

    // The pictures the pages showed, per thread, in page order.
    std::vector<std::vector<int>> shown(size_t(m_o.threads) + 1);
    // Marks the pictures that at least one served page showed. All others should never have been
    // asked for, which the loop below tests.
    std::vector<bool> expected(size_t(m_s.board->pictureCount()), false);
    for (int t = 0; t <= m_o.threads; ++t) {
        shown[size_t(t)] = m_s.board->picturesOfPosts(t, threads[size_t(t)].servedPosts);
        for (int index : shown[size_t(t)])
            expected[size_t(index)] = true;
    }

    // ---- Every picture once, none lost ----
    int pictures = 0, once = 0, twice = 0, never = 0, identical = 0, differs = 0, noFile = 0;
    int afterDelivery = 0, earlyRetries = 0, unexpectedRequests = 0, failedPictures = 0, failures = 0;
    double worstEarly = 0;
    qint64 bytes = 0;
    QStringList twiceList, lostList;
    std::vector<float> postToStored;
    for (int index = 0; index < m_s.board->pictureCount(); ++index) {
        const TPictureCounts &seen = counts[size_t(index)];
        const TPlannedPicture &planned = m_s.board->plannedPicture(index);
        if (!expected[size_t(index)]) {
            // No page showed this picture, so it is neither lost nor fetched; every request for it
            // is counted as one that should not exist.
            unexpectedRequests += seen.requests;
            continue;
        }
        ++pictures;
        afterDelivery += seen.afterDelivery;
        earlyRetries += seen.earlyRetries;
        worstEarly = std::max(worstEarly, seen.worstEarlySeconds);
        failures += seen.failures;
        failedPictures += seen.failures > 0 ? 1 : 0;
        // Counts whole answers with status 200 to the program. Failed answers are kept apart, so a
        // picture that failed three times and then came once still counts as sent exactly once.
        if (seen.deliveries == 1)
            ++once;
        else if (seen.deliveries == 0)
            ++never;
        else {
            ++twice;
            if (twiceList.size() < 10)
                twiceList << QStringLiteral("%1 (%2 times)").arg(m_s.board->pictureUrl(index)).arg(seen.deliveries);
        }
        QFile file(m_s.threadFolder(planned.thread) + QLatin1Char('/') + m_s.board->pictureFileName(index));
        if (!file.open(QIODevice::ReadOnly)) {
            ++noFile;
            if (lostList.size() < 10)
                lostList << file.fileName();
            // Skips the rest for this picture, so the total of bytes printed in the report covers
            // only the pictures that were found on disk.
            continue;
        }
        const QByteArray onDisk = file.readAll();
        const std::string body = m_s.board->pictureBody(index);
        bytes += qint64(body.size());
        if (onDisk.size() == qsizetype(body.size()) && memcmp(onDisk.constData(), body.data(), body.size()) == 0) {
            ++identical;
        } else {
            ++differs;
            if (lostList.size() < 10)
                lostList << file.fileName() + QStringLiteral(" (bytes differ)");
        }
        // Leaves out the burst, the first posts, which were there before the clock started, and
        // pictures that failed, whose time is mostly waiting. A picture posted at 30 s and sent
        // whole at 42,500,000 us counts as 12.5 s.
        if (planned.thread < m_o.threads && planned.postedAt > 0 && seen.failures == 0 && seen.deliveredUs >= 0)
            postToStored.push_back(float(double(seen.deliveredUs) / 1e6 - planned.postedAt));
    }

    // Files the folders hold besides the pictures: temporary files left over.
    QStringList extraFiles;
    int extraCount = 0;
    for (int t = 0; t <= m_o.threads; ++t) {
        QSet<QString> names;
        for (int index : shown[size_t(t)])
            names.insert(m_s.board->pictureFileName(index));
        // Hidden has to be asked for, or files whose names begin with a dot would not be listed. A
        // folder that does not exist gives an empty list.
        const QStringList entries =
            QDir(m_s.threadFolder(t)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &entry : entries) {
            if (!names.contains(entry)) {
                ++extraCount;
                if (extraFiles.size() < 10)
                    extraFiles << m_s.threadFolder(t) + QLatin1Char('/') + entry;
            }
        }
    }

    // The program's own view: each thread's known links, the preview list.
    int linksDiffer = 0, stuckChecking = 0, goneShown = 0, goneThreads = 0;
    qsizetype previewEntries = 0, previewDuplicates = 0;
    {
        for (int t = 0; t <= m_o.threads; ++t) {
            QStringList want;
            for (int index : shown[size_t(t)])
                want << m_s.board->pictureUrl(index);
            goneThreads += threads[size_t(t)].goneAt >= 0 ? 1 : 0;
            const TchanThread &record = *m_s.records[size_t(t)];
            // The first two entries of Links() are left out of the comparison. The rest has to
            // equal the picture addresses of the page in number and order, so a missing, doubled
            // or swapped link makes the thread count as different.
            if (record.Links().mid(2) != want)
                ++linksDiffer;
            const QString status = record.Status();
            stuckChecking += status == StatusChecking ? 1 : 0;
            goneShown += status == StatusGone ? 1 : 0;
        }
        const QStringList previews = PreviewList.Paths();
        previewEntries = previews.size();
        QSet<QString> seenPaths;
        for (const QString &path : previews) {
            // Each repeat counts, so a path that is in the list three times gives two duplicates.
            if (seenPaths.contains(path))
                ++previewDuplicates;
            seenPaths.insert(path);
        }
    }

    // Any single deviation makes the run a fault, and so does a drain that timed out. The preview
    // list must have exactly one entry per picture shown. Rows still in a check and rows showing
    // 404 are printed for information and are not part of this.
    const bool fetchFault = twice > 0 || never > 0 || noFile > 0 || differs > 0 || afterDelivery > 0 ||
                            unexpectedRequests > 0 || earlyRetries > 0 || extraCount > 0 || linksDiffer > 0 ||
                            previewDuplicates > 0 || previewEntries != pictures || m_drainTimedOut;
    faults += fetchFault ? 1 : 0;

    std::printf("\n== Every picture fetched once, none lost ==\n");
    std::printf("pictures shown on the pages: %d (%.1f MiB); %d of them failed for a while, %d failed answers "
                "served:", pictures, double(bytes) / 1048576.0, failedPictures, failures);
    // Starts at 1 to pass over TFailMode::None. The modes are counted by their enum value, so
    // FailModeCount has to grow with the enum.
    for (int mode = 1; mode < FailModeCount; ++mode)
        std::printf(" %s %d%s", FailModeName(TFailMode(mode)), board.failuresByMode[mode],
                    mode + 1 < FailModeCount ? "," : "");
    std::printf("; image server away %d time(s), %.1f s in all (connections refused)\n", board.outages,
                board.outageSeconds);
    std::printf("sent whole exactly once: %d   twice or more: %d   never: %d   asked for again after being "
                "sent whole: %d\n", once, twice, never, afterDelivery);
    std::printf("on disk byte for byte: %d   differing: %d   missing: %d   other files in the folders: %d   "
                "pictures asked for that no page showed: %d\n", identical, differs, noFile, extraCount,
                unexpectedRequests);
    std::printf("asked again sooner than the failure asked (5 s back-off, Retry-After): %d (worst %.2f s early)\n",
                earlyRetries, worstEarly);
    std::printf("the program's view: threads whose known links differ from their page: %d; preview list %lld "
                "entries, %lld duplicates; rows in a check at the end (\"checking..\"): %d; rows \"404\": %d of %d gone threads\n",
                linksDiffer, qlonglong(previewEntries), qlonglong(previewDuplicates), stuckChecking, goneShown,
                goneThreads);
    for (const QString &line : std::as_const(twiceList))
        std::printf("  fetched twice: %s\n", qPrintable(line));
    for (const QString &line : std::as_const(lostList))
        std::printf("  lost: %s\n", qPrintable(line));
    for (const TEarlyRetry &early : m_s.board->earlyRetries())
        std::printf("  asked early: %s (%s, Retry-After %d%s) at %.1f s, %.2f s after failure %d, which asked "
                    "for %.2f s\n",
                    qPrintable(m_s.board->pictureUrl(early.picture)),
                    FailModeName(m_s.board->plannedPicture(early.picture).fail),
                    m_s.board->plannedPicture(early.picture).retryAfter,
                    m_s.board->plannedPicture(early.picture).retryAfterDate ? " as a date" : "", early.at, early.gap,
                    early.failuresBefore, early.asked);
    for (const QString &line : std::as_const(extraFiles))
        std::printf("  other file: %s\n", qPrintable(line));
    if (m_drainTimedOut)
        std::printf("  the drain timed out after %.0f s; still: %s\n", m_drainSeconds, qPrintable(m_drainMissing));
    std::printf("result: %s\n", fetchFault ? "FAULT" : "ok");

    // ---- Checks ----
    int overlapped = 0;
    int pagesServed = 0;
    for (int t = 0; t < m_o.threads; ++t) {
        // The board counted how many requests for this page were open at once; 2 or more shows
        // that two checks of the same thread did overlap, which the double press is there to bring
        // about.
        overlapped += threads[size_t(t)].inFlightMax >= 2 ? 1 : 0;
        pagesServed += threads[size_t(t)].pages;
    }
    std::printf("\n== Checks ==\n");
    std::printf("pages read: %d (%.1f per second over the run); most page reads at once: %d; threads whose page "
                "was read by two checks at once: %d; \"Check thread\" pressed twice in a row: %d times; "
                "viewer steps: %d\n",
                board.pageRequests, double(board.pageRequests) / std::max(1.0, now()), board.pageConcurrentMax,
                overlapped, m_s.doubleChecks.load(), m_s.viewerSteps.load());
    if (!postToStored.empty())
        std::printf("from a post to its picture stored (pictures that never failed): median %.1f s, 95 %% %.1f s, "
                    "longest %.1f s (checks every %d s)\n",
                    Percentile(postToStored, 0.5), Percentile(postToStored, 0.95), Percentile(postToStored, 1.0),
                    m_o.interval);
    std::printf("reads of a page that had not changed since its previous answer: %d, %.0f body bytes each on "
                "average (%d answered 304 Not Modified; the board %s validators); a page sent whole: %.0f bytes on average\n",
                board.unchangedPageReads,
                board.unchangedPageReads > 0 ? double(board.unchangedPageBodyBytes) / board.unchangedPageReads : 0.0,
                board.notModifiedAnswers, m_o.validators ? "sends" : "sends no",
                board.pageBodies > 0 ? double(board.pageBodyBytes) / board.pageBodies : 0.0);
    const std::vector<float> late = m_s.board->pageLateness();
    const double answerSeconds = board.pageRequests > 0 ? board.pageAnswerSeconds / board.pageRequests : 0;
    // The estimate is threads times the average answer time, divided by the checks allowed at
    // once: 500 threads at 0.4 s and 8 at a time would take 25 s. When it comes out above the
    // interval, the reads must run late whatever the program does.
    std::printf("page reads later than the interval after the previous answer (the program asks once a whole "
                "second past it, then the check waits its turn): median %.1f s, 95 %% %.1f s, longest %.1f s over "
                "%zu reads; reading every thread's page once takes about %.0f s at %d at a time (%d threads, %.2f s "
                "per page on average), the interval is %d s\n",
                Percentile(late, 0.5), Percentile(late, 0.95), Percentile(late, 1.0), late.size(),
                m_o.threads * answerSeconds / m_o.checksPerHost, m_o.checksPerHost, m_o.threads, answerSeconds,
                m_o.interval);
    std::printf("check pool: at most %d checks at once to the board; the most workers at once %d (limit %d); "
                "threads in the process: at most %d (aim: 64), %d before the first watched thread (the board's "
                "%d server threads, the bench's and the idle program's)\n",
                m_o.checksPerHost, CheckPool().PeakWorkers(), TCheckPool::MaxCheckWorkers, m_threadsMaxAll,
                m_start.threads, m_s.board->serverThreads());

    // ---- The status timer and the event loop ----
    const std::vector<TPhaseFigures> figures = m_probe.snapshot();
    std::printf("\n== Status timer tick (TimerStatusTimer, timed around its delivery; aim: median at most 1 ms at "
                "500 threads, 5 ms at 5,000) and the "
                "event loop (a 1 ms timer's lateness; aim under 16 ms) ==\n");
    std::printf("phase   seconds  ticks  median ms  99%% ms  longest ms (CPU ms, at s)  CPU median  CPU longest  | "
                "longest stall ms  stalls >16 ms  >50 ms  | window thread CPU %%\n");
    double worstTick = 0, worstStall = 0;
    std::vector<float> allTicks;
    for (int p = 0; p < SoakPhaseCount; ++p) {
        const TPhaseFigures &phase = figures[size_t(p)];
        // The list is kept longest first, so its front is the phase's longest stall.
        const double stall = phase.worstStalls.empty() ? 0 : phase.worstStalls.front().lateMs;
        // Relies on the order of TSoakPhase, where Burst comes after Drain. The burst has its row
        // in the table but does not count towards the verdicts, here and in the sums below.
        if (p <= int(TSoakPhase::Drain)) {
            worstTick = std::max(worstTick, phase.longestTick.wallMs);
            worstStall = std::max(worstStall, stall);
            allTicks.insert(allTicks.end(), phase.tickWallMs.begin(), phase.tickWallMs.end());
        }
        std::printf("%-6s %8.0f %6zu %10.2f %7.2f %10.2f (%.2f, %.0f) %11.2f %12.2f  | %16.1f %14d %7d  | %.1f\n",
                    SoakPhaseName(TSoakPhase(p)), phase.wallSeconds, phase.tickWallMs.size(),
                    Percentile(phase.tickWallMs, 0.5), Percentile(phase.tickWallMs, 0.99), phase.longestTick.wallMs,
                    phase.longestTick.cpuMs, phase.longestTick.at, Percentile(phase.tickCpuMs, 0.5),
                    Percentile(phase.tickCpuMs, 1.0), stall, phase.stallsOver16, phase.stallsOver50,
                    phase.wallSeconds > 0 ? phase.windowCpuSeconds / phase.wallSeconds * 100.0 : 0.0);
    }
    std::printf("beside, from the ramp to the end of the drain: a plain thread of this process sleeping 1 ms at a "
                "time: longest late %.1f ms, %d times over 16 ms, %d over 50 ms;",
                [&] {
                    double longest = 0;
                    for (int p = 0; p <= int(TSoakPhase::Drain); ++p)
                        longest = std::max(longest, figures[size_t(p)].controlLongestMs);
                    return longest;
                }(),
                [&] {
                    int over = 0;
                    for (int p = 0; p <= int(TSoakPhase::Drain); ++p)
                        over += figures[size_t(p)].controlOver16;
                    return over;
                }(),
                [&] {
                    int over = 0;
                    for (int p = 0; p <= int(TSoakPhase::Drain); ++p)
                        over += figures[size_t(p)].controlOver50;
                    return over;
                }());
    // The figures of the plain thread and of cyclictest show how late the machine itself wakes a
    // thread, so a stall of the window can be told from a busy machine.
    if (m_cyclictestRan)
        std::printf(" cyclictest -t1 --policy=other -i1000 (%lld wake-ups): average %.2f ms, longest %.1f ms, %lld "
                    "times over 16 ms, %lld over 50 ms\n",
                    m_cyclicTotal, double(m_cyclicAvgUs) / 1000.0, double(m_cyclicMaxUs) / 1000.0, m_cyclicOver16,
                    m_cyclicOver50);
    else
        std::printf(" cyclictest (Debian package rt-tests) not found\n");
    // Gathers the ticks of the phases and takes the percentiles over all of them, since medians of
    // single phases cannot be combined into one.
    std::vector<float> allTickCpu;
    for (int p = 0; p <= int(TSoakPhase::Drain); ++p)
        allTickCpu.insert(allTickCpu.end(), figures[size_t(p)].tickCpuMs.begin(), figures[size_t(p)].tickCpuMs.end());
    std::printf("ticks by the window thread's own CPU time, ramp to drain: median %.2f ms, 99 %% %.2f ms, longest "
                "%.2f ms\n",
                Percentile(allTickCpu, 0.5), Percentile(allTickCpu, 0.99), Percentile(allTickCpu, 1.0));
    const double medianTick = Percentile(allTicks, 0.5);
    // The limit steps at 500 threads: 500 are held to 1 ms, 501 to 5 ms.
    const double tickAim = m_o.threads <= 500 ? 1.0 : 5.0;
    std::printf("ramp to drain: tick median %.2f ms (aim %.0f ms at %d threads): %s; longest %.2f ms; longest stall "
                "%.1f ms: %s\n",
                medianTick, tickAim, m_o.threads, medianTick <= tickAim ? "within the aim" : "OVER the aim", worstTick,
                worstStall, worstStall < 16.0 ? "within the aim" : "OVER the aim");
    for (int p = 0; p < SoakPhaseCount; ++p) {
        const TPhaseFigures &phase = figures[size_t(p)];
        if (!phase.tickWallMs.empty())
            std::printf("  %s longest tick: %s\n", SoakPhaseName(TSoakPhase(p)),
                        qPrintable(EventText(phase.longestTick)));
        if (phase.beats > 0)
            std::printf("  %s busiest turn: %.1f ms of the window thread's CPU between two turns of the 1 ms timer "
                        "(late %.1f ms, at %.1f s); longest event in it: %s; turns with more than 16 ms of its "
                        "CPU: %d\n",
                        SoakPhaseName(TSoakPhase(p)), phase.busiestTurn.cpuMs, phase.busiestTurn.lateMs,
                        phase.busiestTurn.at, qPrintable(EventText(phase.busiestTurn.longestEvent)),
                        phase.busyTurnsOver16);
        for (size_t i = 0; i < std::min<size_t>(3, phase.worstStalls.size()); ++i) {
            const TStallNote &stall = phase.worstStalls[i];
            // The list may hold shorter stalls too; only those over the 16 ms aim are worth a
            // line.
            if (stall.lateMs > 16.0)
                std::printf("  %s stall %.1f ms at %.1f s (window thread: %.1f ms CPU, %ld waits, %ld preemptions); "
                            "longest event in it: %s\n",
                            SoakPhaseName(TSoakPhase(p)), stall.lateMs, stall.at, stall.cpuMs, stall.waits,
                            stall.preempted, qPrintable(EventText(stall.longestEvent)));
        }
        for (size_t i = 0; i < std::min<size_t>(3, phase.longestEvents.size()); ++i)
            std::printf("  %s longest events: %s\n", SoakPhaseName(TSoakPhase(p)),
                        qPrintable(EventText(phase.longestEvents[i])));
    }

    // ---- Memory ----
    std::printf("\n== Memory (aim: the end of the soak within 5 %% of the mark) ==\n");
    std::printf("     at s   RSS MiB  heap in use MiB  heap held MiB  threads  fds  links  previews  queue  load\n");
    for (const TMemorySample &sample : m_samples)
        std::printf("%9.0f %9.1f %16.1f %14.1f %8d %4d %6lld %9lld %6lld %5.2f\n", sample.at,
                    double(sample.rssKiB) / 1024.0, double(sample.heapUsed) / 1048576.0,
                    double(sample.heapSystem) / 1048576.0, sample.threads, sample.fds, sample.links, sample.previews,
                    sample.queued, sample.load1);
    // The growth that the work explains, from the mark to the end. It is subtracted from the
    // growth of the heap below, and what remains is memory that the links and previews do not
    // account for.
    const qint64 dataGrowth = StringBytes(m_end.links - m_mark.links, m_end.linkChars - m_mark.linkChars) +
                              StringBytes(m_end.previews - m_mark.previews, m_end.previewChars - m_mark.previewChars);
    // The verdict on memory goes by this figure alone; the change of the heap is printed beside
    // it. A drop of more than 5 % also counts as over the aim, as the absolute value is compared.
    const double rssChange = Change(double(m_mark.rssKiB), double(m_end.rssKiB));
    const double heapChange = Change(double(m_mark.heapUsed), double(m_end.heapUsed));
    std::printf("mark at %.0f s -> end at %.0f s: RSS %.1f -> %.1f MiB (%+.1f %%), heap in use %.1f -> %.1f MiB "
                "(%+.1f %%): %s\n",
                m_mark.at, m_end.at, double(m_mark.rssKiB) / 1024.0, double(m_end.rssKiB) / 1024.0, rssChange,
                double(m_mark.heapUsed) / 1048576.0, double(m_end.heapUsed) / 1048576.0, heapChange,
                std::abs(rssChange) <= 5.0 ? "within the aim" : "OVER the aim");
    std::printf("of which the work itself: %+lld links and %+lld preview entries, about %+.2f MiB of strings; heap "
                "growth beyond that %+.2f MiB; the board in this process holds its plan from the start\n",
                m_end.links - m_mark.links, m_end.previews - m_mark.previews, double(dataGrowth) / 1048576.0,
                double(m_end.heapUsed - m_mark.heapUsed - dataGrowth) / 1048576.0);
    // Here the whole stock at the end is meant and not the growth since the mark, because the
    // per-thread figure is measured from before the first thread.
    const qint64 work = StringBytes(m_end.links, m_end.linkChars) + StringBytes(m_end.previews, m_end.previewChars);
    // RSS is in KiB and the strings in bytes, while the result is in units of 1000 bytes. Growth
    // of 3,000 KiB is 3,072,000 bytes; less 1,072,000 of strings and over 50 threads that is 40 KB
    // each.
    std::printf("memory per watched thread beyond its links: %.1f KB (RSS at the end less RSS before the first "
                "thread, less the links' and preview entries' strings, %.1f MiB, over %d threads; aim at most 20 KB)\n",
                double((m_end.rssKiB - m_start.rssKiB) * 1024 - work) / 1000.0 / m_o.threads,
                double(work) / 1048576.0, m_o.threads);

    // ---- Throughput beside curl ----
    std::printf("\n== A burst of %zu pictures (%.1f MiB) on one new thread, beside curl on the same pictures ==\n",
                m_s.board->threadPictures(m_o.threads).size(), double(m_burstBytes) / 1048576.0);
    // The rates divide by the planned size of the burst for both the program and curl. They
    // compare fairly when all pictures arrived, which the counts printed beside them show.
    const double n = double(m_s.board->threadPictures(m_o.threads).size());
    std::printf("program: %d stored; %.2f s from the add to the last file on disk; %.2f s on the server from the "
                "first picture asked to the last sent whole: %.0f pictures/s, %.1f MiB/s\n",
                m_burstStored, m_burstSeconds, m_burstServerSeconds,
                m_burstServerSeconds > 0 ? n / m_burstServerSeconds : 0.0,
                m_burstServerSeconds > 0 ? double(m_burstBytes) / 1048576.0 / m_burstServerSeconds : 0.0);
    std::printf("curl -K (one process, one picture after the other): exit %d, %d byte for byte; %.2f s process "
                "start to exit; %.2f s on the server: %.0f pictures/s, %.1f MiB/s\n",
                m_curlExit, m_curlIdentical, m_curlWall, m_curlServerSeconds,
                m_curlServerSeconds > 0 ? n / m_curlServerSeconds : 0.0,
                m_curlServerSeconds > 0 ? double(m_burstBytes) / 1048576.0 / m_curlServerSeconds : 0.0);
    // Both spans cover the same pictures, so the inverse ratio of the times is the ratio of the
    // rates: 2 s for the program and 3 s for curl gives 1.50.
    if (m_burstServerSeconds > 0 && m_curlServerSeconds > 0)
        std::printf("program / curl (server's span): %.2f of curl's rate; both beside the running soak's checks\n",
                    m_curlServerSeconds / m_burstServerSeconds);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time of all threads of this process since run began, so the board's servers
    // are in it and the curl process is not. The microsecond part may be negative by itself: from
    // 10.9 s to 12.1 s is 2 - 0.8 = 1.2 s.
    const double cpu = double(usage.ru_utime.tv_sec - m_usageStart.ru_utime.tv_sec +
                              usage.ru_stime.tv_sec - m_usageStart.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec - m_usageStart.ru_utime.tv_usec +
                              usage.ru_stime.tv_usec - m_usageStart.ru_stime.tv_usec) / 1e6;
    double loadMax = 0, loadSum = 0;
    for (double load : m_loads) {
        loadMax = std::max(loadMax, load);
        loadSum += load;
    }
    std::printf("\nprocess CPU (program and board together): %.0f s over %.0f s (%.0f %% of one core); load "
                "average mean %.2f, highest %.2f on %u cores\n",
                cpu, now(), cpu / std::max(1.0, now()) * 100.0, m_loads.empty() ? 0.0 : loadSum / double(m_loads.size()),
                loadMax, std::thread::hardware_concurrency());
    std::fflush(stdout);
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // These calls come before the application object, because Qt chooses its platform plugin in
    // the constructor, and heap settings should be in force before other threads start to
    // allocate.
    OffscreenWithoutDisplay();
    LimitHeapArenas(); // as the program does
    KeepLargeBlocksMapped();
    TProbedApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Watched threads for a long time on a busy local board."));
    parser.addHelpOption();
    // Registers an option that takes a number and returns it, so that the value can be asked for
    // by the same object later. The default is given as text, as the parser handles all values as
    // text.
    const auto number = [&](const char *name, const char *help, const QString &value) {
        QCommandLineOption option(QLatin1String(name), QLatin1String(help), QStringLiteral("n"), value);
        parser.addOption(option);
        return option;
    };
    TOptions options;
    const QCommandLineOption minutes = number("minutes", "Length of the soak.", QStringLiteral("1"));
    const QCommandLineOption threads = number("threads", "Watched threads.", QStringLiteral("50"));
    const QCommandLineOption interval = number("interval", "Check interval in seconds (30 at least).", QStringLiteral("30"));
    const QCommandLineOption postEvery = number("post-every", "Mean seconds between two posts of a thread.", QStringLiteral("60"));
    const QCommandLineOption failPercent = number("fail-percent", "Pictures that fail for a while.", QStringLiteral("15"));
    const QCommandLineOption gonePercent = number("gone-percent", "Threads that go 404.", QStringLiteral("2"));
    const QCommandLineOption outageEvery = number("outage-every", "Seconds between two outages of the image server.", QStringLiteral("360"));
    const QCommandLineOption outageSeconds = number("outage-seconds", "Length of an outage (0: none).", QStringLiteral("15"));
    const QCommandLineOption burst = number("burst", "Pictures of the throughput burst.", QStringLiteral("200"));
    const QCommandLineOption checksPerHost =
        number("checks-per-host", "Page checks at once to one host.", QString::number(TCheckPool::MaxChecksPerHost));
    const QCommandLineOption mark = number("mark-minutes", "The first memory mark (at most a sixth of the soak).", QStringLiteral("5"));
    const QCommandLineOption drain = number("drain-minutes", "Longest wait for the drain.", QStringLiteral("15"));
    const QCommandLineOption seed = number("seed", "Seed of the board's plan.", QStringLiteral("1"));
    const QCommandLineOption noValidators(QStringLiteral("no-validators"),
                                          QStringLiteral("Pages carry no ETag or Last-Modified (never a 304)."));
    parser.addOption(noValidators);
    const QCommandLineOption dir(QStringLiteral("dir"), QStringLiteral("Download folder root, kept afterwards."),
                                 QStringLiteral("path"));
    parser.addOption(dir);
    // Ends the process by itself for --help and for an unknown option, so the lines below see only
    // a command line that was understood.
    parser.process(app);
    // Text that is no number converts to 0 and is then raised to the lower limit, so "--minutes
    // abc" runs for half a minute. The limits also keep the later divisions by the length, the
    // threads and the checks per host away from zero.
    options.minutes = std::max(0.5, parser.value(minutes).toDouble());
    options.threads = std::max(1, parser.value(threads).toInt());
    options.interval = std::max(30, parser.value(interval).toInt());
    options.postEvery = std::max(1.0, parser.value(postEvery).toDouble());
    options.failPercent = std::clamp(parser.value(failPercent).toInt(), 0, 100);
    options.gonePercent = std::clamp(parser.value(gonePercent).toInt(), 0, 100);
    options.outageEvery = std::max(10.0, parser.value(outageEvery).toDouble());
    // 0 is allowed here and turns the outages off, unlike the spacing above, which has to stay
    // positive for the loop in run to move on.
    options.outageSeconds = std::max(0.0, parser.value(outageSeconds).toDouble());
    options.burst = std::max(1, parser.value(burst).toInt());
    options.checksPerHost = std::max(1, parser.value(checksPerHost).toInt());
    options.markMinutes = std::max(0.1, parser.value(mark).toDouble());
    options.drainMinutes = std::max(1.0, parser.value(drain).toDouble());
    options.seed = parser.value(seed).toUInt();
    options.dir = parser.value(dir);
    options.validators = !parser.isSet(noValidators);

    // Both folders are removed when main returns. With --dir the downloads go to the given path
    // instead, which nothing here deletes.
    QTemporaryDir settings;
    QTemporaryDir downloads;
    if (!settings.isValid() || !downloads.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    const QString root = options.dir.isEmpty() ? downloads.path() : QDir(options.dir).absolutePath();
    QDir().mkpath(root);

    const double end = options.minutes * 60.0;
    TBoardPlan plan;
    plan.threads = options.threads;
    plan.burstPictures = options.burst;
    plan.endSeconds = end;
    plan.postEverySeconds = options.postEvery;
    plan.failPercent = options.failPercent;
    plan.gonePercent = options.gonePercent;
    // Short runs heal sooner, so that their drain stays short too.
    plan.healMaxSeconds = std::min(60.0, end / 3);
    // Threads go between 18 s and 48 s in the default minute, and between 120 s and 1440 s in a 30
    // minute soak. Ending at 80 % leaves time for checks to meet the 404 page before the posts
    // stop.
    plan.goneFromSeconds = std::min(end * 0.3, 120.0);
    plan.goneUntilSeconds = end * 0.8;
    plan.seed = options.seed;
    plan.validators = options.validators;
    plan.checkIntervalSeconds = options.interval;
    // Made before the window, whose run options need the address of the image host. It is also
    // declared before the probe, whose clock function keeps a reference to it, and so is destroyed
    // after it.
    TSoakBoard board(plan);
    // Set before the first thread is added, so every check of the run goes by the limit that the
    // report prints.
    CheckPool().SetLimits(options.checksPerHost, TCheckPool::MaxCheckWorkers);

    const TRunOptions run{settings.filePath(QStringLiteral("settings.ini")), board.imageHostBaseUrl()};

    TScenario scenario;
    scenario.options = &options;
    scenario.board = &board;
    scenario.root = root;
    // One more than the watched threads, for the burst. The size is final: two threads use the
    // vector without a lock, so it must not be reallocated later.
    scenario.records.resize(size_t(options.threads) + 1);

    // Has to run on the window's thread, which is this one. Other threads ask for its CPU time
    // through WindowThreadCpuNs.
    RememberWindowThreadClock();
    TSoakProbe probe([&board] { return board.seconds(); });
    auto *form = new TmainForm(run);
    scenario.form = form;
    form->show();
    probe.setTickTimer(form->TimerStatus);
    // The clock starts after the window is built and shown, so that time does not shorten the
    // ramp. Setting the phase next, before events are timed, starts the figures of the ramp at the
    // same moment.
    board.startClock();
    probe.setPhase(TSoakPhase::Ramp);
    app.setProbe(&probe);
    probe.startBeat();
    // Lives on the window's thread, and its timer starts to fire once app.exec runs below. Until
    // the controller asks for threads it has nothing to do.
    TWindowScenario windowSide(scenario);

    // Written by the controller's thread and read here only after the join, which orders the two
    // accesses.
    int result = 2;
    std::thread controller([&] {
        // The controller object is made and destroyed on its own thread, and with it the QProcess
        // of cyclictest.
        TController control(scenario, probe);
        result = control.run();
        // exit, not quit: quit would close the window, whose close asks first.
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    app.exec();
    controller.join();

    // Close the window as the user does: it asks, the answer is Yes. Then let
    // the workers end.
    app.setProbe(nullptr);
    TBoxAnswerer boxes;
    // Set before close is called, because the question is asked inside close, which would
    // otherwise wait for an answer.
    boxes.answer(QMessageBox::Yes);
    QElapsedTimer closing;
    closing.start();
    form->close();
    const qint64 closedMs = closing.elapsed();
    const auto workersRunning = [&] {
        if (Dispatcher().IsWorking())
            return true;
        // An entry is null when its thread was never added, so it is tested first. A worker can
        // outlast the window's close, which is why the records are asked and not the form.
        for (const auto &record : scenario.records)
            if (record && record->ChecksRunning.load() > 0)
                return true;
        return false;
    };
    // app.exec has returned, so events for this thread are handled only here, among them those
    // that ending workers may send. User actions were turned off before the burst, so the
    // scenario's timer presses nothing during this wait. After 15 s it gives up and the line below
    // says so.
    while (workersRunning() && closing.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("closed: the window in %lld ms (its question answered at once), every worker ended %lld ms after the "
                "close began%s\n",
                closedMs, closing.elapsed(), workersRunning() ? " -- SOME STILL RUN" : "");
    // Deleted only after the wait, since each check worker was started with the form's Board().
    delete form;
    if (!options.dir.isEmpty())
        std::printf("downloads kept in %s\n", qPrintable(root));
    // 0 for a run without a fetch fault, 1 for a fault. 2 means that no temporary folder could be
    // made.
    return result;
}
