// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/SessionKeeper.h"

#include <string>

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSplitter>
#include <QTimer>

#include "app/Log.h"
#include "app/SessionFeed.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "core/SharedState.h"
#include "download/Dispatcher.h"
#include "download/DownloadQueue.h"
#include "util/PlainBox.h"
#include "util/WorkerThreads.h"

namespace {

// How often the layout is looked at for a change to keep.
constexpr int LayoutLookMs = 500;

// These strings are stored with the session: Layout writes under them and applyLayout looks them
// up in the next run, so a value kept under another spelling would be ignored.
const QString GeometryKey = QStringLiteral("geometry");
const QString CompactKey = QStringLiteral("compact");
const QString SplitterKey = QStringLiteral("splitter");
const QString ViewModeKey = QStringLiteral("viewMode");
const QString SlideshowKey = QStringLiteral("slideshowSeconds");
const QString PanelColorKey = QStringLiteral("panelColor");

} // namespace

// Members are initialised in the order the class declares them, so m_path, m_clock and m_store
// must stay declared before m_feed, which is built from them; the parameters path and clock have
// been moved from by then. The timer is only set up here and starts in takeRestored.
TSessionKeeper::TSessionKeeper(TmainForm &form, QString path, TClientOptions client, TClock clock)
    : m_form(form), m_path(std::move(path)), m_client(std::move(client)), m_clock(std::move(clock)),
      m_store(std::make_shared<TSessionStore>(m_path)),
      m_feed(std::make_shared<TSessionFeed>(m_store, m_clock)), m_layoutTimer(new QTimer(this))
{
    m_layoutTimer->setInterval(LayoutLookMs);
    connect(m_layoutTimer, &QTimer::timeout, this, [this] {
        putChangedLayout();
        lookAtWrites();
    });
}

TSessionKeeper::~TSessionKeeper()
{
    // The worker uses this object's members, so none may be destroyed before it is done.
    waitForWorker();
    // Records and lists that outlive the window may still hold the feed:
    // the session is let go here all the same.
    m_store->Close();
}

void TSessionKeeper::Start()
{
    if (m_started)
        return;
    // Never reset, not even when the thread cannot be started: a second call does nothing.
    m_started = true;
    {
        std::lock_guard lock(m_workerLock);
        // Set before the thread starts. Set afterwards, it could overwrite the false of a worker
        // that had already finished, and waitForWorker would wait for ever.
        m_workerRunning = true;
    }
    std::string failure;
    if (!StartWorkerThread([this] { restoreOnWorker(); }, failure)) {
        qCWarning(lcApp) << "the session is not read back: no thread:" << failure.c_str();
        std::lock_guard lock(m_workerLock);
        // No worker will clear the flag in this case, and Close would otherwise hang on it.
        m_workerRunning = false;
    }
}

void TSessionKeeper::restoreOnWorker()
{
    CountThisWorkerThread();
    TRestoreContext context{m_feed, m_client, m_clock};
    // Held by a shared pointer, which the posted call copies, so the records live until the window
    // has taken them.
    auto restored = std::make_shared<TSessionRestore>(PrepareRestore(m_store->Open(), *m_store, context));
    PostToWindow([this, restored](TWindowPort &) { takeRestored(*restored); });
    std::lock_guard lock(m_workerLock);
    m_workerRunning = false;
    // Notified with the lock still held: the one waiting may be the destructor, which must not go
    // on to destroy the condition variable while this call uses it.
    m_workerDone.notify_all();
}

void TSessionKeeper::waitForWorker()
{
    std::unique_lock lock(m_workerLock);
    // The condition is tested before any wait, so this returns at once when no worker was started
    // or it has already ended.
    m_workerDone.wait(lock, [this] { return !m_workerRunning; });
}

void TSessionKeeper::takeRestored(TSessionRestore &restored)
{
    tell(restored);
    using enum TSessionStore::TOpenStatus;
    // For the other states no observer is installed, m_feeding stays false and the timer stays
    // off. A session set aside goes on as an opened one does, and this run's changes are kept.
    if (restored.Status != Opened && restored.Status != SetAside)
        return;
    // What this run made before is told whole first; the restored records
    // are in the store already.
    m_form.Threads().SetObserver(m_feed);
    DownloadQueue.SetObserver(m_feed);
    PreviewList.SetObserver(m_feed);
    m_feeding = true;

    m_form.Threads().InsertRestored(restored.Threads);
    if (!restored.Queue.isEmpty() && DownloadQueue.Restore(restored.Queue))
        Dispatcher().Wake();
    if (!restored.Previews.isEmpty() && PreviewList.Restore(restored.Previews)) {
        // Entries of this run come after the restored ones.
        TViewer &viewer = m_form.Viewer();
        // Index 2 with 5 restored entries becomes 7, which is still the same picture. Below 0 no
        // picture is chosen, and applyLayout may take the kept place.
        if (viewer.Index() >= 0)
            viewer.SetIndex(viewer.Index() + int(restored.Previews.size()));
    }
    // Comes after the previews are restored, because the kept viewer index is checked against the
    // length of the list.
    applyLayout(restored.Layout);
    // The base for the comparison in the next call, which then writes only the keys whose value on
    // the form differs from the restored one; after an empty layout that is every key.
    m_putLayout = restored.Layout;
    putChangedLayout();
    m_layoutTimer->start();
}

void TSessionKeeper::tell(const TSessionRestore &restored)
{
    using enum TSessionStore::TOpenStatus;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (restored.Status) {
    case Opened:
        return;
    case SetAside:
        qCWarning(lcApp) << "the kept session was bad and set aside:" << restored.Cause
                         << restored.SetAsideAs;
        text =
            restored.Newer
                ? tr("The kept threads were saved by a newer version of Quorvex; the file was put aside as "
                     "%1, and the list starts empty.")
                      .arg(restored.SetAsideAs)
                : tr("The kept threads could not be read (%1); the file was put aside as %2, and the list "
                     "starts empty.")
                      .arg(restored.Cause, restored.SetAsideAs);
        break;
    case HeldElsewhere:
        qCInfo(lcApp) << "the kept session is held by another copy:" << restored.Cause;
        icon = QMessageBox::Information;
        text =
            tr("Another copy of Quorvex keeps the watched threads; this one starts empty and keeps nothing.");
        break;
    case Failed:
        qCWarning(lcApp) << "the kept session cannot be opened:" << restored.Cause << m_path;
        text = tr("The kept threads cannot be opened (%1); the list starts empty and nothing is kept.")
                   .arg(restored.Cause);
        break;
    }
    showBox(icon, text);
}

void TSessionKeeper::showBox(QMessageBox::Icon icon, const QString &text)
{
    auto *box = new TPlainBox(icon, QCoreApplication::translate("Quorvex", "Quorvex"), text, QMessageBox::Ok,
                              &m_form);
    box->setObjectName(QStringLiteral("SessionBox"));
    // Nothing here keeps the pointer after open(), which returns at once, so the box deletes
    // itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Writes that fail are told once while they fail, and again should they
// fail anew after working; the store giving up, once.
void TSessionKeeper::lookAtWrites()
{
    if (m_toldGaveUp)
        return;
    const QString failure = m_store->Failure();
    if (m_store->GaveUp()) {
        m_toldGaveUp = true;
        showBox(
            QMessageBox::Warning,
            tr("The watched threads are no longer kept in this run: the kept session cannot be written (%1). "
               "It keeps what it held before.")
                .arg(failure));
    } else if (failure.isEmpty()) {
        m_toldFailing = false;
    } else if (!m_toldFailing) {
        m_toldFailing = true;
        showBox(
            QMessageBox::Warning,
            tr("The watched threads cannot be kept for now: the kept session cannot be written (%1). It is "
               "tried again, at least once every half a minute.")
                .arg(failure));
    }
}

QMap<QString, QByteArray> TSessionKeeper::Layout() const
{
    QMap<QString, QByteArray> layout;
    const TViewSettings &view = m_form.ViewSettings();
    layout.insert(GeometryKey, m_form.saveGeometry());
    layout.insert(CompactKey, m_form.MainSplitter->orientation() == Qt::Vertical ? "1" : "0");
    layout.insert(SplitterKey, m_form.MainSplitter->saveState());
    layout.insert(ViewModeKey, m_form.ActualSizeMode() ? "actual" : "fit");
    layout.insert(SlideshowKey, QByteArray::number(view.SlideshowSeconds));
    // No colour is put as an empty value, not left out: putChangedLayout removes no keys, so the
    // store would keep the former colour.
    layout.insert(PanelColorKey, view.PanelColor ? view.PanelColor->name().toLatin1() : QByteArray());
    layout.insert(QLatin1String(ViewerIndexKey), QByteArray::number(m_form.Viewer().Index()));
    return layout;
}

void TSessionKeeper::applyLayout(const QMap<QString, QByteArray> &layout)
{
    if (layout.contains(GeometryKey))
        m_form.restoreGeometry(layout.value(GeometryKey));
    // The splitter's state was saved in the arrangement recorded with it, so the arrangement is
    // switched before that state is put back.
    if (layout.value(CompactKey) == "1")
        m_form.CompactLayout();
    if (layout.contains(SplitterKey))
        m_form.MainSplitter->restoreState(layout.value(SplitterKey));
    m_form.Viewer().SetActualSize(layout.value(ViewModeKey) == "actual");

    TViewSettings view = m_form.ViewSettings();
    bool read = false;
    const int seconds = layout.value(SlideshowKey).toInt(&read);
    // A missing or unreadable number leaves read false. That, like 0 or 5000, keeps the form's
    // present value.
    if (read && seconds >= 1 && seconds <= 1000)
        view.SlideshowSeconds = seconds;
    // A missing key leaves the present colour alone, while a key with an empty or unreadable value
    // resets it to none.
    if (layout.contains(PanelColorKey)) {
        const QColor color = QColor::fromString(QString::fromLatin1(layout.value(PanelColorKey)));
        view.PanelColor = color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    }
    m_form.SetViewSettings(view);

    const int index = layout.value(QLatin1String(ViewerIndexKey)).toInt(&read);
    TViewer &viewer = m_form.Viewer();
    // The kept place is used only if it lies in the list (index 4 needs at least 5 entries) and
    // this run has not chosen a picture yet.
    if (read && index >= 0 && index < int(PreviewList.Count()) && viewer.Index() < 0) {
        viewer.SetIndex(index);
        viewer.Show(0);
    }
}

void TSessionKeeper::putChangedLayout()
{
    const QMap<QString, QByteArray> layout = Layout();
    for (auto it = layout.cbegin(); it != layout.cend(); ++it) {
        // value() gives an empty array for a missing key too, so without the second test an empty
        // panelColor would never be stored the first time.
        if (m_putLayout.value(it.key()) != it.value() || !m_putLayout.contains(it.key())) {
            m_store->PutLayout(it.key(), it.value());
            m_putLayout.insert(it.key(), it.value());
        }
    }
}

void TSessionKeeper::Close(bool keep)
{
    m_layoutTimer->stop();
    // The worker may still be opening or reading the store, which must not be closed under it.
    waitForWorker();
    if (keep) {
        // Unless the restored session was taken over, the form's layout does not build on the kept
        // one and must not replace it.
        if (m_feeding)
            putChangedLayout();
        m_store->Close();
        return;
    }
    // Turned off: the session goes, unless another copy holds it.
    m_store->Close();
    // Removal comes after the close. With no file there, as when the setting was off all along,
    // nothing is removed or logged.
    if (QFileInfo::exists(m_path) && !m_store->Remove())
        qCInfo(lcApp) << "the kept session is not removed: another copy holds it" << m_path;
}
