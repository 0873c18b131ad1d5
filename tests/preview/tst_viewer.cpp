// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The viewer through the real window: stepping, the slideshow, the wheel, fit
// and actual size, the picture menu and its delete command, with picture
// files made here. Pictures are decoded on worker threads, so every check of
// what is on view waits for it.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include "HeldReads.h"
#include "PictureFiles.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "preview/PictureLoader.h"
#include "preview/PictureView.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "watch/ThreadListView.h"

namespace {

// Red is the colour picture() falls back to. Green and Blue mark second pictures and GIF frames,
// so that a test can tell by colour what is on view.
const QColor Red(220, 40, 40);
const QColor Green(40, 200, 60);
const QColor Blue(40, 60, 220);

// Records the URLs the window asks the desktop to open.
class TUrlCatcher final : public QObject
{
    Q_OBJECT

public:
    // The handler is found by its name as a string and called through the meta-object, so open()
    // has to stay a slot taking one QUrl. While a catcher lives, file URLs reach its list instead
    // of starting a desktop program.
    TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // URL handlers are registered for the whole process, not for one window. Removing this one
    // gives file URLs back to the desktop once the test that wanted them is over.
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// Sends one wheel turn to the middle of widget. The angle is in eighths of a degree, so 120 is one
// notch of a common mouse. Negative angles step to the next picture, positive ones back. sendEvent
// delivers before it returns, which lets callers compare Index() on the line after.
void sendWheel(QWidget *widget, int angle)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    // The empty pixel delta and NoScrollPhase make this look like a plain notched wheel rather
    // than a touchpad, so angleDelta is the one source of movement.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Each test gets a new window from init(), but the folder and the files in it stay for the whole
// run. Tests therefore write the files they need, and data rows reuse names by overwriting. The
// names gone.jpg and m2.png must never be written by a test, since they stand for missing files.
// Tests also count from entry 0, so they rely on the global PreviewList being empty when a new
// window is ready.
class tst_Viewer : public QObject
{
    Q_OBJECT

private:
    // Declared before m_form, so on destruction the window goes first and the directory with its
    // files after it.
    QTemporaryDir m_dir;
    QString m_folder; // holds the pictures; its name is "thread 42"
    std::unique_ptr<TmainForm> m_form;

    // Builds the path and touches no file, which is why tests also use it to name files that do
    // not exist.
    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    // Writes a framed picture into the folder and returns its path.
    QString picture(const QString &name, const QSize &size = QSize(120, 90), const QColor &color = Red) const
    {
        return WritePicture(file(name), size, color);
    }
    // Appends to the global queue that the viewer steps through. Appending shows nothing by
    // itself: Index() stays at -1 until a step, or where it was until the slideshow's next tick.
    void queue(const QStringList &paths)
    {
        for (const QString &path : paths)
            PreviewList.Append(path);
    }
    QStringList previewList() const { return PreviewList.Paths(); }
    // Gathers what the window says about the picture on view, in the order place in the queue,
    // pixel size, folder, file name, folder label. As one list it can be kept before a step and
    // compared whole afterwards.
    QStringList panels() const
    {
        return {m_form->StatusPanels[2]->text(), m_form->StatusPanels[3]->text(),
                m_form->StatusPanels[4]->text(), m_form->StatusPanels[5]->text(),
                m_form->lbl_picfolder->text()};
    }
    // Looked up on each call because the loader belongs to the current window, and init() replaces
    // that for each test.
    TPictureLoader *loader() const { return m_form->findChild<TPictureLoader *>(); }
    // Steps with Next and waits until the step's picture is on view.
    bool nextShows(const QString &path)
    {
        m_form->Button_NextPicClick();
        // Index() moves as soon as the step is made, while CurrentPath() follows when the decode
        // is back, so the path is what is polled. After 5 seconds this gives false instead of
        // failing, so callers wrap it in QVERIFY and the failure is reported at their line. If
        // path is on view already it returns true at once, whatever the step did.
        return QTest::qWaitFor([&] { return m_form->Viewer().CurrentPath() == path; }, 5000);
    }
    // Runs step and waits until its decode of path has come back, whatever it gave.
    bool settles(const std::function<void()> &step, const QString &path)
    {
        // The spy has to exist before step runs; a decode that came back earlier would go unseen
        // and the wait would run out.
        QSignalSpy decoded(loader(), &TPictureLoader::Decoded);
        step();
        return QTest::qWaitFor(
            [&] {
                // The whole record is searched on each poll, because decodes of other pictures may
                // come back first. Argument 1 carries the result together with its request, and
                // the request's path tells which file it was for, on success and on failure alike.
                for (const QList<QVariant> &args : decoded)
                    if (args.at(1).value<TDecodedPicture>().request.path == path)
                        return true;
                return false;
            },
            5000);
    }
    void middleClick()
    {
        // A middle click switches between fit and actual size. An empty rectangle has no pixel at
        // its centre, so the origin is used for it.
        QTest::mouseClick(m_form->MainImage, Qt::MiddleButton, Qt::NoModifier,
                          m_form->MainImage->rect().isEmpty() ? QPoint(0, 0)
                                                              : m_form->MainImage->rect().center());
    }
    QMenu *openPictureMenu(Qt::KeyboardModifiers modifiers)
    {
        // Press and release carry the same modifiers, as the menu's delete caption depends on
        // them. The menu does not block here, so the caller can inspect and close it. It is
        // returned whether it opened or not; callers that care check isVisible().
        QTest::mousePress(m_form->MainImage, Qt::RightButton, modifiers, m_form->MainImage->rect().center());
        QTest::mouseRelease(m_form->MainImage, Qt::RightButton, modifiers,
                            m_form->MainImage->rect().center());
        return m_form->picPopupMenu;
    }

private slots:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariant, so the type must be known to the
        // meta-type system before settles() or a test reads it back.
        qRegisterMetaType<TDecodedPicture>();
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("thread 42"));
        QVERIFY(QDir().mkpath(m_folder));
    }
    void init()
    {
        // The settings path lies in the temporary directory, which keeps the test windows away
        // from the user's own settings.
        const TRunOptions run{m_dir.filePath(QStringLiteral("settings.ini"))};
        // A global, not part of the window, so a value left by an earlier test would carry over to
        // the new one.
        CancelRequested = false;
        m_form = std::make_unique<TmainForm>(run);
        m_form->TimerStatus->stop(); // panel 2 as the viewer leaves it
        // Laid out as shown, but never painted: Qt paints on threads of its
        // own that ThreadSanitizer cannot follow (tst_viewerpaint paints).
        m_form->setAttribute(Qt::WA_DontShowOnScreen);
        m_form->setUpdatesEnabled(false);
        m_form->show();
        // Layout settles in the event loop, so the size is awaited. Expected positions in many
        // tests are worked out from this 379 x 401 panel and would be wrong if a test began
        // earlier.
        QTRY_COMPARE(m_form->PicPanel->size(), QSize(379, 401));
    }
    // Dropped here and not left to the next init(): the assignment there would build the new
    // window while the old one still existed.
    void cleanup() { m_form.reset(); }

    // Tries the buttons, the wheel, the timer and a direct ShowPicture() with nothing queued. Each
    // has to leave the window as it was, with Index() at -1, the value for nothing viewed yet.
    void emptyQueue()
    {
        const QStringList before = panels();
        m_form->Button_NextPicClick();
        m_form->Button_PrevPicClick();
        sendWheel(m_form->ThreadsListView->viewport(), -120);
        sendWheel(m_form->ThreadsListView->viewport(), 120);
        // The timer's handler is called directly, as the slideshow is not running and no tick
        // would come.
        m_form->PreviewTimerTimer();
        // Entry 0 does not exist in an empty queue, so this is an index out of range.
        m_form->ShowPicture(0);
        QCOMPARE(m_form->Viewer().Index(), -1);
        QVERIFY(m_form->Viewer().CurrentPath().isEmpty());
        QCOMPARE(panels(), before);
        QVERIFY(m_form->MainImage->Image().isNull());
    }

    void firstNextShowsEntryZero()
    {
        const QString first = picture(QStringLiteral("first.png"), QSize(64, 48));
        queue({first, picture(QStringLiteral("second.png")), picture(QStringLiteral("third.png"))});
        m_form->Button_PrevPicClick(); // nothing viewed yet: Back does nothing
        QCOMPARE(m_form->Viewer().Index(), -1);

        // Created before the step, so that the count of 1 below covers everything the step emits:
        // one signal for one picture.
        QSignalSpy shown(m_form.get(), &TmainForm::PictureShown);
        m_form->Button_NextPicClick();
        QCOMPARE(m_form->Viewer().Index(), 0); // at once, before the picture is decoded
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), first);
        // The panel counts from one and Index() from zero, so entry 0 of three reads 1/3.
        QCOMPARE(panels(), (QStringList{QStringLiteral("Viewing: 1/3"), QStringLiteral("64x48"),
                                        QStringLiteral("thread 42"), QStringLiteral("first.png"),
                                        QStringLiteral("thread 42")}));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(m_form->MainImage)->text(QAccessible::Name),
                 QStringLiteral("first.png"));
        // Fit mode, smaller than the panel: drawn at its own size, centred.
        const QRect panel = m_form->MainImage->rect();
        // In fit mode the image widget fills the panel. With 379 x 401 the picture starts at (379
        // - 64) / 2 = 157 and (401 - 48) / 2 = 176, both rounded down.
        QCOMPARE(m_form->MainImage->PictureRect(),
                 QRect((panel.width() - 64) / 2, (panel.height() - 48) / 2, 64, 48));

        m_form->Button_PrevPicClick(); // at entry 0
        QCOMPARE(m_form->Viewer().Index(), 0);
    }

    void endsOfQueue()
    {
        const QString a = picture(QStringLiteral("a.png")), b = picture(QStringLiteral("b.png"));
        queue({a, b});
        QVERIFY(nextShows(a));
        QVERIFY(nextShows(b));
        m_form->Button_NextPicClick();
        // No wait is needed to see that nothing happened, as a step that counts moves Index() at
        // once.
        QCOMPARE(m_form->Viewer().Index(), 1);
        QCOMPARE(m_form->StatusPanels[2]->text(), QStringLiteral("Viewing: 2/2"));
        // One step back must reach entry 0. Had the refused step past the end moved the place to
        // 2, this would land on entry 1 instead.
        m_form->Button_PrevPicClick();
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), a);
        QCOMPARE(m_form->Viewer().Index(), 0);
    }

    // Formats by extension, whatever its case; a file that cannot be shown
    // has a placeholder in its place saying why, and the panels name its
    // file: nothing of the picture before stays on view.
    void formats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("placeholder"); // empty: shown
        // The same message serves files refused for their extension and a file without any bytes.
        const QString notPicture = QStringLiteral("The file holds no picture that can be shown.");
        QTest::newRow("jpg") << QStringLiteral("photo.jpg") << QString();
        QTest::newRow("JPEG") << QStringLiteral("PHOTO.JPEG") << QString();
        QTest::newRow("png") << QStringLiteral("image.png") << QString();
        QTest::newRow("bmp") << QStringLiteral("image.BMP") << QString();
        QTest::newRow("ico") << QStringLiteral("icon.ico") << QString();
        QTest::newRow("webp") << QStringLiteral("image.webp") << QString();
        QTest::newRow("gif") << QStringLiteral("anim.gif") << QString();
        // PNG data under a .jpg name is shown, so the content picks the decoder. The extension
        // still decides whether the file is tried: the TIFF row below holds a real picture and is
        // refused.
        QTest::newRow("png named jpg") << QStringLiteral("mislabelled.jpg") << QString();
        QTest::newRow("damaged jpeg")
            << QStringLiteral("damaged.jpg") << QStringLiteral("The picture is damaged.");
        QTest::newRow("missing") << QStringLiteral("gone.jpg") << QStringLiteral("The file is gone.");
        QTest::newRow("over the budget")
            << QStringLiteral("huge.png") << QStringLiteral("The picture is too large to show.");
        QTest::newRow("unregistered extension") << QStringLiteral("picture.tiff") << notPicture;
        QTest::newRow("emf") << QStringLiteral("drawing.emf") << notPicture;
        QTest::newRow("wmf") << QStringLiteral("drawing.wmf") << notPicture;
        QTest::newRow("empty file") << QStringLiteral("empty.png") << notPicture;
    }
    void formats()
    {
        QFETCH(QString, name);
        QFETCH(QString, placeholder);
        const bool shows = placeholder.isEmpty();
        const QSize size(48, 40);
        const QString path = file(name);
        // Makes the file that the row's name calls for. The huge.png row writes only bytes that
        // claim 40000 x 40000, or 1.6 billion pixels, so the size limit is reached without such a
        // picture being made. For gone.jpg nothing is written, and that is the point of the row.
        if (name == QLatin1String("anim.gif"))
            QVERIFY(!WriteAnimatedGif(path, size, {Green, Blue}, 10).isEmpty());
        else if (name == QLatin1String("mislabelled.jpg"))
            QVERIFY(FramedImage(size, Green).save(path, "png"));
        else if (name == QLatin1String("damaged.jpg"))
            QVERIFY(!WriteDamagedJpeg(path).isEmpty());
        else if (name == QLatin1String("picture.tiff"))
            QVERIFY(FramedImage(size, Green).save(path, "tiff"));
        else if (name.endsWith(QLatin1String(".emf")) || name.endsWith(QLatin1String(".wmf")))
            QVERIFY(WriteBytes(path, QByteArray(64, '\x01')));
        else if (name == QLatin1String("empty.png"))
            QVERIFY(WriteBytes(path, QByteArray()));
        else if (name == QLatin1String("huge.png"))
            QVERIFY(WriteBytes(path, PngClaiming(QSize(40000, 40000))));
        else if (name != QLatin1String("gone.jpg"))
            QVERIFY(!WritePicture(path, size, Green).isEmpty());

        // The neighbours are 30x20 and 31x21 while the tested picture is 48x40, so a size or image
        // left over from the wrong entry shows up in the comparisons.
        const QString before = picture(QStringLiteral("before.png"), QSize(30, 20));
        const QString after = picture(QStringLiteral("after.png"), QSize(31, 21));
        queue({before, path, after});
        QVERIFY(nextShows(before));
        const QStringList beforePanels = panels();
        // Created after the first picture is on view, so its signal is not counted in the check
        // for zero below.
        QSignalSpy shown(m_form.get(), &TmainForm::PictureShown);
        // A file that cannot be shown emits no PictureShown, so the wait is for the loader's
        // result, which comes in either case.
        QVERIFY(settles([this] { m_form->Button_NextPicClick(); }, path));
        QCOMPARE(m_form->Viewer().Index(), 1);
        if (shows) {
            QTRY_COMPARE(m_form->Viewer().CurrentPath(), path);
            QCOMPARE(m_form->StatusPanels[3]->text(), QStringLiteral("48x40"));
            QCOMPARE(m_form->StatusPanels[5]->text(), name);
            QCOMPARE(m_form->MainImage->Image().size(), size);
            QVERIFY(m_form->MainImage->Placeholder().isEmpty());
        } else {
            // The decode has come back by now, so these are compared without waiting. A failed
            // file still becomes the current one: its path, place and name are set, while the
            // image is null and the size panel empty.
            QCOMPARE(shown.count(), 0);
            QCOMPARE(m_form->Viewer().CurrentPath(), path);
            QCOMPARE(m_form->MainImage->Placeholder(), placeholder);
            QVERIFY(m_form->MainImage->Image().isNull());
            QCOMPARE(m_form->MainImage->PictureSize(), QSize(0, 0));
            QCOMPARE(panels(), (QStringList{QStringLiteral("Viewing: 2/3"), QString(),
                                            QStringLiteral("thread 42"), name, QStringLiteral("thread 42")}));
            QVERIFY(panels() != beforePanels);
            // A screen reader gets the reason along with the name, for example "gone.jpg: The file
            // is gone."
            QCOMPARE(QAccessible::queryAccessibleInterface(m_form->MainImage)->text(QAccessible::Name),
                     name + QStringLiteral(": ") + placeholder);
            QVERIFY(nextShows(after)); // stepping on shows the next one
            QVERIFY(m_form->MainImage->Placeholder().isEmpty());
            QCOMPARE(m_form->StatusPanels[5]->text(), QStringLiteral("after.png"));
        }
    }

    void missingFileInTheMiddle()
    {
        const QString a = picture(QStringLiteral("m1.png")), c = picture(QStringLiteral("m3.png"));
        // Only the path is made; the file is never written.
        const QString missing = file(QStringLiteral("m2.png"));
        queue({a, missing, c});
        QVERIFY(nextShows(a));
        // Index() must stop at 1: the viewer stays on the missing entry and does not skip to the
        // next picture that can be shown.
        QVERIFY(settles([this] { m_form->Button_NextPicClick(); }, missing));
        QCOMPARE(m_form->Viewer().Index(), 1);
        QCOMPARE(m_form->Viewer().CurrentPath(), missing);
        QCOMPARE(m_form->StatusPanels[2]->text(), QStringLiteral("Viewing: 2/3"));
        QCOMPARE(m_form->StatusPanels[5]->text(), QStringLiteral("m2.png"));
        QCOMPARE(m_form->MainImage->Placeholder(), QStringLiteral("The file is gone."));
        QVERIFY(nextShows(c));
        // A step back onto it shows its placeholder again.
        QVERIFY(settles([this] { m_form->Button_PrevPicClick(); }, missing));
        // settles() looks only at results that arrive after its own spy is made, so the step back
        // has to ask for a new decode of the missing file; the first failure is not simply shown
        // again.
        QCOMPARE(m_form->Viewer().CurrentPath(), missing);
        QCOMPARE(m_form->MainImage->Placeholder(), QStringLiteral("The file is gone."));
        QCOMPARE(m_form->StatusPanels[5]->text(), QStringLiteral("m2.png"));
    }

    void slideshowFollowsDownloads()
    {
        const QString a = picture(QStringLiteral("s1.png"));
        queue({a});
        QVERIFY(nextShows(a));
        QCOMPARE(m_form->Button_Pause->text(), QStringLiteral("Start Slideshow"));
        // The button's caption names what the next click will do, so it changes with each switch.
        m_form->Button_Pause->click();
        QCOMPARE(m_form->Button_Pause->text(), QStringLiteral("Pause Preview"));
        QVERIFY(!m_form->Viewer().SlideshowPaused());
        QVERIFY(m_form->PreviewTimer->isActive());
        QCOMPARE(m_form->Viewer().Index(), 0); // starting does not step

        // Shortened after the start so that ticks come quickly. Changing the interval of a running
        // timer starts it anew with the new value.
        m_form->PreviewTimer->setInterval(30);
        QSignalSpy ticks(m_form->PreviewTimer, &QTimer::timeout);
        // Three ticks give the slideshow repeated chances to step past the end or wrap round. It
        // must do neither and must keep running, because the next part needs it.
        QTRY_VERIFY(ticks.count() >= 3); // at the end of the queue: nothing
        QCOMPARE(m_form->Viewer().Index(), 0);
        QCOMPARE(m_form->Viewer().CurrentPath(), a);

        const QString b = picture(QStringLiteral("s2.png")); // a download finishes
        // No button is pressed after this. The tick that follows the append finds a next entry and
        // shows it.
        queue({b});
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), b);
        QCOMPARE(m_form->Viewer().Index(), 1);

        m_form->Button_Pause->click();
        QCOMPARE(m_form->Button_Pause->text(), QStringLiteral("Start Slideshow"));
        QVERIFY(m_form->Viewer().SlideshowPaused());
        QVERIFY(!m_form->PreviewTimer->isActive());
    }

    // A manual step while the slideshow runs restarts the full interval;
    // while it is stopped, the timer stays off.
    void manualStepRestartsInterval()
    {
        queue({picture(QStringLiteral("r1.png")), picture(QStringLiteral("r2.png")),
               picture(QStringLiteral("r3.png"))});
        m_form->Button_NextPicClick();
        QVERIFY(!m_form->PreviewTimer->isActive());
        // Ten seconds is far longer than the test's own waits, so a change in the remaining time
        // comes from a manual step and not from a tick.
        m_form->PreviewTimer->setInterval(10000);
        m_form->Button_PauseClick();
        const int fresh = m_form->PreviewTimer->remainingTime();
        // Lets more than 300 ms pass. If fresh is 10000, the timer is then below 9700, and only a
        // restart can bring it back to the 9900 or more that the check after the step asks for.
        QTRY_VERIFY(m_form->PreviewTimer->remainingTime() < fresh - 300);
        m_form->Button_NextPicClick();
        QVERIFY(m_form->PreviewTimer->isActive());
        QVERIFY(m_form->PreviewTimer->remainingTime() >= fresh - 100);
        // Time has to run down again first; without this wait the check after the step back would
        // hold even if that step restarted nothing.
        QTRY_VERIFY(m_form->PreviewTimer->remainingTime() < fresh - 300);
        m_form->Button_PrevPicClick();
        QVERIFY(m_form->PreviewTimer->remainingTime() >= fresh - 100);
    }

    // The wheel steps wherever it turns in the window and scrolls nothing.
    void wheelStepsAndScrollsNothing()
    {
        // Both pictures are larger than the panel in both directions, so at actual size there is
        // something that a stray wheel event could scroll.
        const QString big = picture(QStringLiteral("w1.png"), QSize(900, 700));
        const QString next = picture(QStringLiteral("w2.png"), QSize(900, 700), Green);
        queue({big, next});
        QVERIFY(nextShows(big));
        middleClick(); // actual size: the panel scrolls
        QTRY_VERIFY(m_form->PicPanel->verticalScrollBar()->maximum() > 0);

        // The focus is on the list while the wheel turns over the panel: what counts is the wheel,
        // not which widget has the keyboard.
        m_form->ThreadsListView->setFocus();
        sendWheel(m_form->PicPanel->viewport(), -120);
        QCOMPARE(m_form->Viewer().Index(), 1);
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), next);
        QCOMPARE(m_form->PicPanel->verticalScrollBar()->value(), 0);
        // Parts of a notch add up. The first 60 leaves the index alone, and the second completes
        // 120 and steps back once.
        sendWheel(m_form->ThreadsListView->viewport(), 60); // half a notch
        QCOMPARE(m_form->Viewer().Index(), 1);
        sendWheel(m_form->ThreadsListView->viewport(), 60);
        QCOMPARE(m_form->Viewer().Index(), 0);
        // The button itself has no use for the wheel, yet a turn over it steps as well.
        sendWheel(m_form->Button_NextPic, -120);
        QCOMPARE(m_form->Viewer().Index(), 1);
        QCOMPARE(m_form->PicPanel->verticalScrollBar()->value(), 0);
    }

    // Actual size: centred where smaller than the panel, from the top left
    // where larger, scrolled back to the top left on each new picture.
    void actualSizeLayout_data()
    {
        QTest::addColumn<QSize>("size");
        // Where the picture's widget must lie in the panel. Each axis is worked out alone: the 101
        // x 81 picture goes to (379 - 101) / 2 = 139 and (401 - 81) / 2 = 160. An axis on which
        // the picture is larger starts at 0. Odd remainders round down, so a height of 100 gives
        // 301 / 2 = 150.
        QTest::addColumn<QPoint>("topLeft");
        // The panel is 379 x 401 at the designed size.
        QTest::newRow("smaller") << QSize(101, 81) << QPoint(139, 160);
        QTest::newRow("larger") << QSize(1000, 800) << QPoint(0, 0);
        QTest::newRow("wider only") << QSize(600, 100) << QPoint(0, 150);
        QTest::newRow("taller only") << QSize(100, 600) << QPoint(139, 0);
    }
    void actualSizeLayout()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, topLeft);
        // The table's positions hold for this panel size alone, so a changed window layout fails
        // here first and not in the positions.
        QCOMPARE(m_form->PicPanel->size(), QSize(379, 401));
        // Larger than the panel both ways, so that both scroll bars can be moved before the next
        // picture is shown.
        const QString scroller = picture(QStringLiteral("scroller.png"), QSize(1200, 1200), Blue);
        const QString path = picture(QStringLiteral("layout.png"), size, Green);
        queue({scroller, path});
        QVERIFY(nextShows(scroller));
        middleClick();
        QVERIFY(m_form->ActualSizeMode());
        QCOMPARE(m_form->MainImage->geometry(), QRect(0, 0, 1200, 1200));
        // The scroll range follows with the layout. Before that, setValue() would be held at 0 and
        // the later check for a reset would prove nothing.
        QTRY_VERIFY(m_form->PicPanel->verticalScrollBar()->maximum() > 0);
        m_form->PicPanel->horizontalScrollBar()->setValue(50);
        m_form->PicPanel->verticalScrollBar()->setValue(70);

        QVERIFY(nextShows(path));
        QCOMPARE(m_form->MainImage->geometry(), QRect(topLeft, size));
        QCOMPARE(m_form->PicPanel->horizontalScrollBar()->value(), 0);
        QCOMPARE(m_form->PicPanel->verticalScrollBar()->value(), 0);
        // Pixel for pixel: the full picture, no fitted copy.
        QTRY_COMPARE(m_form->MainImage->Image().size(), size);
        // At actual size the widget has the size of the picture, so the picture starts at the
        // widget's own origin; the centring is done by placing the widget.
        QCOMPARE(m_form->MainImage->PictureRect(), QRect(QPoint(0, 0), size));
    }

    // On a resize the picture is centred again along an axis where it is
    // smaller than the panel; along the other it keeps its place.
    void actualSizeRecentring()
    {
        const QString path = picture(QStringLiteral("centre.png"), QSize(301, 201), Green);
        queue({path});
        QVERIFY(nextShows(path));
        middleClick();
        // (379 - 301) / 2 = 39 and (401 - 201) / 2 = 100.
        QCOMPARE(m_form->MainImage->geometry(), QRect(39, 100, 301, 201));
        // The window is 142 wider and 59 higher than the panel, so the size asked for here fixes
        // the panel's. The new position is (479 - 301) / 2 = 89 and (501 - 201) / 2 = 150.
        m_form->resize(621, 560); // panel 479 x 501
        QTRY_COMPARE(m_form->PicPanel->size(), QSize(479, 501));
        QCOMPARE(m_form->MainImage->geometry(), QRect(89, 150, 301, 201));
        m_form->resize(421, 560); // panel 279 x 501: narrower than the picture
        QTRY_COMPARE(m_form->PicPanel->size(), QSize(279, 501));
        // At 279 the panel is narrower than the picture, so x keeps the 89 from the step before.
        // The height is unchanged, and y is 150 either way.
        QCOMPARE(m_form->MainImage->geometry(), QRect(89, 150, 301, 201));
        // The picture now reaches from 89 to 390 in a panel 279 wide, so there must be a range to
        // scroll.
        QTRY_VERIFY(m_form->PicPanel->horizontalScrollBar()->maximum() > 0);
    }

    void modeSwitchBeforeAnyPicture()
    {
        QVERIFY(!m_form->ActualSizeMode());
        middleClick();
        QVERIFY(m_form->ActualSizeMode());
        // With no picture the widget is 0 x 0 and is centred like any other size: 379 / 2 = 189
        // and 401 / 2 = 200.
        QCOMPARE(m_form->MainImage->geometry(), QRect(189, 200, 0, 0));
        // The empty image cannot be clicked; its handler switches back.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::MiddleButton, Qt::NoButton,
                            Qt::NoModifier);
        // The handler is called with an event made by hand. It is the release of the middle
        // button, not the press, that switches the mode.
        m_form->MainImageMouseUp(&release);
        QVERIFY(!m_form->ActualSizeMode());
        QCOMPARE(m_form->MainImage->geometry(), QRect(0, 0, 379, 401));
    }

    // Fit mode never enlarges, and fits a big picture without holding it at
    // full size; the switch back from actual size drops the full-size image.
    void fitMode_data()
    {
        QTest::addColumn<QSize>("size");
        // The size after fitting, with the aspect ratio kept. 1516 x 400 is scaled by 379 / 1516 =
        // 1/4 to 379 x 100, and 500 x 2005 by 401 / 2005 = 1/5 to 100 x 401. For 3000 x 2000 the
        // height is 2000 * 379 / 3000 = 252.67, cut to 252.
        QTest::addColumn<QSize>("shown");
        QTest::newRow("small") << QSize(40, 30) << QSize(40, 30);
        QTest::newRow("exactly the panel") << QSize(379, 401) << QSize(379, 401);
        QTest::newRow("wide") << QSize(1516, 400) << QSize(379, 100);
        QTest::newRow("tall") << QSize(500, 2005) << QSize(100, 401);
        QTest::newRow("big photo") << QSize(3000, 2000) << QSize(379, 252);
    }
    void fitMode()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, shown);
        const QString path =
            picture(QStringLiteral("fit%1x%2.jpg").arg(size.width()).arg(size.height()), size, Green);
        queue({path});
        QVERIFY(nextShows(path));
        // The image held is already the fitted one when the picture first comes on view, while the
        // status panel below gives the size of the file's picture.
        QCOMPARE(m_form->MainImage->Image().size(), shown);
        const QRect panel = m_form->MainImage->rect();
        QCOMPARE(
            m_form->MainImage->PictureRect(),
            QRect(QPoint((panel.width() - shown.width()) / 2, (panel.height() - shown.height()) / 2), shown));
        QCOMPARE(m_form->StatusPanels[3]->text(),
                 QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));

        middleClick();
        // Switching to actual size needs the full picture, which is decoded anew on a worker,
        // hence the wait. The same holds for the fitted image on the way back.
        QTRY_COMPARE(m_form->MainImage->Image().size(), size);
        middleClick();
        QTRY_COMPARE(m_form->MainImage->Image().size(), shown);
        QCOMPARE(m_form->MainImage->geometry(), QRect(0, 0, 379, 401));
        // A range left over from actual size would let the fitted picture be scrolled out of
        // place.
        QCOMPARE(m_form->PicPanel->verticalScrollBar()->maximum(), 0);
    }

    // A bigger panel asks for a sharper decode; a smaller one for a smaller image.
    void fitFollowsThePanel()
    {
        const QString path = picture(QStringLiteral("panel.jpg"), QSize(2000, 1000), Green);
        queue({path});
        QVERIFY(nextShows(path));
        // 2000 x 1000 fitted to a width of 379 is 189.5 high, cut to 189. The widths 679 and 279
        // below give 339 and 139 in the same way.
        QCOMPARE(m_form->MainImage->Image().size(), QSize(379, 189));
        // The window's height stays at 460, so only the panel's width changes. The new image comes
        // from another decode and has to be awaited.
        m_form->resize(821, 460); // panel 679 x 401
        QTRY_COMPARE(m_form->MainImage->Image().size(), QSize(679, 339));
        m_form->resize(421, 460); // panel 279 x 401
        QTRY_COMPARE(m_form->MainImage->Image().size(), QSize(279, 139));
    }

    // Right click: the menu, with the permanent delete only for Shift alone.
    void shiftRule_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no key") << Qt::KeyboardModifiers() << QStringLiteral("&Delete");
        QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << QStringLiteral("Completely &Delete!");
        // Shift together with another key counts as a plain right click, so the permanent delete
        // is offered only when Shift is the sole modifier.
        QTest::newRow("Shift+Ctrl") << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier)
                                    << QStringLiteral("&Delete");
        QTest::newRow("Shift+Alt") << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::AltModifier)
                                   << QStringLiteral("&Delete");
        QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringLiteral("&Delete");
    }
    void shiftRule()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, caption);
        QMenu *menu = openPictureMenu(modifiers);
        QVERIFY(!menu->isVisible()); // nothing shown yet: no menu
        // The caption still has its initial text, with two dots and no ampersand, so the click was
        // refused before the delete command was prepared.
        QCOMPARE(m_form->Delete2->text(), QStringLiteral("Delete.."));

        const QString path = picture(QStringLiteral("menu.png"));
        queue({path});
        QVERIFY(nextShows(path));
        menu = openPictureMenu(modifiers);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(m_form->Delete2->text(), caption);
        // The menu's commands act on this path, which is noted when the menu opens.
        QCOMPARE(m_form->Viewer().MenuPath(), path);
        menu->close();
    }

    // Delete: the entry on view leaves the queue, and the picture after it
    // (or before it, at the end) is shown.
    void deleting_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("permanently");
        // The place in the shortened queue, unlike shownAfter, which counts in the queue before
        // the delete. Removing entry 0 of three leaves the index at 0, where the old entry 1 now
        // stands. Removing entry 2 would leave the index past the end, so it falls back to 1.
        QTest::addColumn<int>("indexAfter");
        QTest::addColumn<int>("shownAfter"); // of the original entries; -1: none
        QTest::newRow("only picture") << 1 << 0 << true << -1 << -1;
        QTest::newRow("last of several") << 3 << 2 << true << 1 << 1;
        QTest::newRow("first of several") << 3 << 0 << true << 0 << 1;
        QTest::newRow("middle") << 3 << 1 << true << 1 << 2;
        QTest::newRow("to the trash") << 3 << 1 << false << 1 << 2;
    }
    void deleting()
    {
        QFETCH(int, count);
        QFETCH(int, at);
        QFETCH(bool, permanently);
        QFETCH(int, indexAfter);
        QFETCH(int, shownAfter);
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << picture(QStringLiteral("del%1.png").arg(i), QSize(50 + i, 40));
        queue(paths);
        // Steps from the start up to the entry to delete, waiting for each picture, so that the
        // menu opens on the right one.
        for (int i = 0; i <= at; ++i)
            QVERIFY(nextShows(paths[i]));
        const QStringList panelsBefore = panels();

        TBoxAnswerer boxes;
        // The answer has to be set before the command is triggered: the confirmation opens inside
        // trigger(), which comes back only after the box is answered.
        boxes.answer(QMessageBox::Yes);
        openPictureMenu(permanently ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(m_form->picPopupMenu->isVisible());
        m_form->picPopupMenu->close();
        m_form->Delete2->trigger();
        QCOMPARE(boxes.count(), 1); // the confirmation
        // Holds for the trash as well, since a file moved there is gone from its old place.
        QVERIFY(!QFile::exists(paths[at]));
        paths.removeAt(at);
        QCOMPARE(previewList(), paths);
        QCOMPARE(m_form->Viewer().Index(), indexAfter);
        // With the queue empty the image goes and the index is -1, but CurrentPath() and the
        // panels keep naming the deleted file.
        if (shownAfter < 0) {
            QVERIFY(m_form->MainImage->Image().isNull());
            QCOMPARE(m_form->Viewer().CurrentPath(), file(QStringLiteral("del0.png")));
            QCOMPARE(panels(), panelsBefore);
            // A picture downloaded later is entry 0 for the next Next.
            const QString later = picture(QStringLiteral("later.png"));
            queue({later});
            // From index -1 the next step leads to entry 0, as it does in a new window.
            QVERIFY(nextShows(later));
            QCOMPARE(m_form->Viewer().Index(), 0);
        } else {
            QTRY_COMPARE(m_form->Viewer().CurrentPath(), file(QStringLiteral("del%1.png").arg(shownAfter)));
        }
    }

    // While the slideshow runs, a delete shows the next picture at once and
    // the following automatic step comes a full interval later.
    void deleteWhileSlideshowRuns()
    {
        const QStringList paths{picture(QStringLiteral("ss0.png")), picture(QStringLiteral("ss1.png")),
                                picture(QStringLiteral("ss2.png"))};
        queue(paths);
        QVERIFY(nextShows(paths[0]));
        m_form->PreviewTimer->setInterval(10000);
        m_form->Button_PauseClick();
        const int fresh = m_form->PreviewTimer->remainingTime();
        // Uses up over 300 ms of the interval, so that the check after the delete can tell a
        // restarted timer from one that simply ran on.
        QTRY_VERIFY(m_form->PreviewTimer->remainingTime() < fresh - 300);
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        openPictureMenu(Qt::ShiftModifier);
        m_form->picPopupMenu->close();
        m_form->Delete2->trigger();
        QVERIFY(m_form->PreviewTimer->remainingTime() >= fresh - 100);
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), paths[1]);
        // The index stays at 0 though the picture changes, because the queue moved up by one.
        QCOMPARE(m_form->Viewer().Index(), 0);
    }

    // A file that cannot be shown is the one its placeholder's menu acts on:
    // here a damaged one is deleted, and the picture after it shown.
    void deleteAfterStepOntoUndecodable()
    {
        const QString a = picture(QStringLiteral("u0.png")), c = picture(QStringLiteral("u2.png"));
        const QString bad = WriteDamagedJpeg(file(QStringLiteral("u1.jpg")));
        queue({a, bad, c});
        QVERIFY(nextShows(a));
        // nextShows() would do for the path, but settles() also makes sure that the failed result
        // has arrived before the menu is opened.
        QVERIFY(settles([this] { m_form->Button_NextPicClick(); }, bad));
        QCOMPARE(m_form->Viewer().Index(), 1);
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        openPictureMenu(Qt::ShiftModifier);
        m_form->picPopupMenu->close();
        // Not the path of u0.png, the last picture that was really drawn: the delete would then
        // take the wrong file.
        QCOMPARE(m_form->Viewer().MenuPath(), bad);
        m_form->Delete2->trigger();
        QVERIFY(!QFile::exists(bad));
        QVERIFY(QFile::exists(a));
        QCOMPARE(previewList(), (QStringList{a, c}));
        QCOMPARE(m_form->Viewer().Index(), 1);
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), c);
        QVERIFY(m_form->MainImage->Placeholder().isEmpty());
    }

    // ... here the step's picture is still being decoded; it is shown when
    // its decode ends.
    void deleteWhileStepDecodes()
    {
        const QString a = picture(QStringLiteral("d0.png")), c = picture(QStringLiteral("d2.png"));
        const QString slow = file(QStringLiteral("d1.jpg"));
        QVERIFY(WriteBytes(slow, JpegBytes(QSize(66, 44), Blue)));
        // Has to be in place before the step, which starts the decode. Until Release() the step
        // onto this file stays unfinished, and u the timing of the test does not depend on the
        // speed of a worker.
        THeldReads held(slow); // the decode waits for its bytes
        QVERIFY(held.valid());
        queue({a, slow, c});
        QVERIFY(nextShows(a));
        m_form->Button_NextPicClick();
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        // The step has been made, but d0.png is still the picture on view, so the menu and its
        // delete belong to that one.
        openPictureMenu(Qt::ShiftModifier);
        m_form->picPopupMenu->close();
        m_form->Delete2->trigger();
        QVERIFY(!QFile::exists(a));
        QCOMPARE(previewList(), (QStringList{slow, c}));
        // The step had moved the index to 1. Taking out the entry before it shifts it to 0, where
        // it still points at the picture being decoded.
        QCOMPARE(m_form->Viewer().Index(), 0);
        held.Release();
        // The pending decode must find its entry although the entry's place changed while it ran.
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), slow);
        QCOMPARE(m_form->StatusPanels[3]->text(), QStringLiteral("66x44"));
    }

    // ... here the slideshow steps on while the confirmation is open.
    void deleteWhileSlideshowStepsOn()
    {
        QStringList paths;
        for (int i = 0; i < 4; ++i)
            paths << picture(QStringLiteral("on%1.png").arg(i), QSize(40 + i, 30));
        queue(paths);
        QVERIFY(nextShows(paths[0]));
        m_form->PreviewTimer->setInterval(30);
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::Yes);
        // Holds the answer back until the slideshow has reached the third picture. The timer must
        // keep ticking while the box is open, or the condition would never be met.
        boxes.answerWhen([&] { return m_form->Viewer().CurrentPath() == paths[2]; });
        // The menu is opened on the first picture before the slideshow starts, so the delete is
        // bound to that file and not to whatever is on view when the box is answered.
        openPictureMenu(Qt::ShiftModifier);
        m_form->picPopupMenu->close();
        m_form->Button_PauseClick();
        m_form->Delete2->trigger();
        // Stops the slideshow straight after the delete, before another 30 ms tick can move the
        // index that is checked below.
        m_form->Button_PauseClick();
        QCOMPARE(boxes.count(), 1);
        QVERIFY(!QFile::exists(paths[0]));
        const QStringList rest = paths.mid(1);
        QCOMPARE(previewList(), rest);
        for (const QString &path : rest)
            QVERIFY(QFile::exists(path));
        // The picture that followed the deleted one.
        QCOMPARE(m_form->Viewer().Index(), 0);
        // Had the view kept the slideshow's place, on2.png would be showing; the delete brings it
        // back to the one after the deleted file.
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), paths[1]);
    }

    void refusedDeleteChangesNothing()
    {
        const QStringList paths{picture(QStringLiteral("keep0.png")), picture(QStringLiteral("keep1.png"))};
        queue(paths);
        QVERIFY(nextShows(paths[0]));
        TBoxAnswerer boxes;
        boxes.answer(QMessageBox::No);
        openPictureMenu(Qt::ShiftModifier);
        m_form->picPopupMenu->close();
        m_form->Delete2->trigger();
        QCOMPARE(boxes.count(), 1);
        QVERIFY(QFile::exists(paths[0]));
        // Compares the whole queue, so neither a missing entry nor a changed order would pass.
        QCOMPARE(previewList(), paths);
        QCOMPARE(m_form->Viewer().Index(), 0);
        QCOMPARE(m_form->Viewer().CurrentPath(), paths[0]);
    }

    // A decode that ends after a later step's picture is shown never
    // replaces it.
    void staleDecodeIsDropped()
    {
        const QString first = picture(QStringLiteral("stale0.png"));
        const QString slow = file(QStringLiteral("slow.jpg"));
        const QString fast = picture(QStringLiteral("fast.png"), QSize(77, 55), Green);
        QVERIFY(WriteBytes(slow, JpegBytes(QSize(66, 44), Blue)));
        // The file must hold its bytes before they are held back, and the hold must precede the
        // step that starts the decode.
        THeldReads held(slow); // the decoder's read waits for the bytes
        QVERIFY(held.valid());
        queue({first, slow, fast});
        QVERIFY(nextShows(first));
        QSignalSpy shown(m_form.get(), &TmainForm::PictureShown);
        // Not awaited, as this picture cannot arrive yet. The next line steps on while the decode
        // is stuck, so the later picture must be decoded without waiting for the earlier one.
        m_form->Button_NextPicClick(); // its decode hangs on the read
        QVERIFY(nextShows(fast));
        held.Release();
        // The empty step does nothing; the call is made for its wait. Only when the late result
        // has come back do the checks below say anything about its being dropped.
        QVERIFY(settles([] {}, slow));
        QCOMPARE(m_form->Viewer().CurrentPath(), fast);
        QCOMPARE(m_form->StatusPanels[3]->text(), QStringLiteral("77x55"));
        // A single signal, for the later picture: the late one must neither replace the view nor
        // announce itself.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), fast);
    }

    // An animated GIF plays in fit mode and in actual size.
    void animatedGifPlays()
    {
        const QString path = file(QStringLiteral("play.gif"));
        QVERIFY(!WriteAnimatedGif(path, QSize(60, 40), {Green, Blue}, 5).isEmpty());
        queue({path});
        QVERIFY(nextShows(path));
        QCOMPARE(m_form->StatusPanels[3]->text(), QStringLiteral("60x40"));
        // Reads the middle pixel, away from the picture's frame, so its colour tells which GIF
        // frame is on view. A null image gives an invalid colour, which matches neither of the
        // expected ones.
        auto centre = [this] {
            const QImage image = m_form->MainImage->Image();
            return image.isNull() ? QColor() : image.pixelColor(image.rect().center());
        };
        QSignalSpy decoded(loader(), &TPictureLoader::Decoded);
        // The GIF's colours are coarser than the ones asked for. Each channel is at the nearest
        // multiple of 51, so Blue (40, 60, 220) reads (51, 51, 204) and Green (40, 200, 60) reads
        // (51, 204, 51). Blue is the second frame, so seeing Green after it means that the
        // animation has started over.
        QTRY_COMPARE(centre(), QColor(51, 51, 204));
        QTRY_COMPARE(centre(), QColor(51, 204, 51));
        // The frames are decoded by the workers, not on the window's thread;
        // the spy may have come after the first of them, so count on.
        auto frames = [&decoded] {
            int count = 0;
            // Argument 0 is the kind of job, which separates the animation's frames from ordinary
            // picture decodes.
            for (const QList<QVariant> &args : decoded)
                count += args.at(0).toInt() == TPictureLoader::FrameJob ? 1 : 0;
            return count;
        };
        QTRY_VERIFY(frames() >= 2);
        middleClick();
        // The same order again after the switch: the animation must go on in the other mode and
        // not stop at the frame it was on.
        QTRY_COMPARE(centre(), QColor(51, 51, 204));
        QTRY_COMPARE(centre(), QColor(51, 204, 51));
        QCOMPARE(m_form->MainImage->geometry().size(), QSize(60, 40));
    }

    // Clicks on the hidden picture do nothing.
    void hiddenPictureIgnoresClicks()
    {
        const QString path = picture(QStringLiteral("hidden.png"));
        queue({path});
        QVERIFY(nextShows(path));
        m_form->ButtonHide->click();
        QVERIFY(!m_form->MainImage->isVisible());
        // The hidden image widget cannot take a click, so the clicks go to the panel at the spot
        // where the picture was.
        QWidget *panel = m_form->PicPanel->viewport();
        QTest::mouseClick(panel, Qt::MiddleButton, Qt::NoModifier, panel->rect().center());
        QTest::mouseClick(panel, Qt::RightButton, Qt::NoModifier, panel->rect().center());
        QVERIFY(!m_form->ActualSizeMode());
        QVERIFY(!m_form->picPopupMenu->isVisible());
    }

    // The picture panel's keys, pressed where the focus is: on the panel
    // (a click on the picture gives it) or on the thread list, whose own keys
    // they stay. PgUp and PgDn are the window's, wherever the focus is.
    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // Starting at entry 1 of 4 leaves room for a step either way, and End lands on 3 where a
        // single step gives 2.
        QTest::addColumn<int>("indexAfter"); // from entry 1 of 4
        QTest::addColumn<int>("rowAfter");   // the list's current row, from row 1 of 3
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const QString panel = QStringLiteral("panel"), list = QStringLiteral("list");
        QTest::newRow("Right") << panel << int(Qt::Key_Right) << none << 2 << 1;
        QTest::newRow("Space") << panel << int(Qt::Key_Space) << none << 2 << 1;
        QTest::newRow("Left") << panel << int(Qt::Key_Left) << none << 0 << 1;
        QTest::newRow("Backspace") << panel << int(Qt::Key_Backspace) << none << 0 << 1;
        QTest::newRow("Home") << panel << int(Qt::Key_Home) << none << 0 << 1;
        QTest::newRow("End") << panel << int(Qt::Key_End) << none << 3 << 1;
        // Keys on the keypad carry a modifier of their own, which must not count as one; Ctrl, Alt
        // and Shift in the rows below do keep the key from stepping.
        QTest::newRow("keypad End") << panel << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                    << 3 << 1;
        QTest::newRow("PgDn") << panel << int(Qt::Key_PageDown) << none << 2 << 1;
        QTest::newRow("PgUp") << panel << int(Qt::Key_PageUp) << none << 0 << 1;
        QTest::newRow("Ctrl+Right") << panel << int(Qt::Key_Right)
                                    << Qt::KeyboardModifiers(Qt::ControlModifier) << 1 << 1;
        QTest::newRow("Alt+Home") << panel << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::AltModifier) << 1
                                  << 1;
        QTest::newRow("Shift+Space") << panel << int(Qt::Key_Space)
                                     << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << 1;
        QTest::newRow("list: Right") << list << int(Qt::Key_Right) << none << 1 << 1;
        QTest::newRow("list: Space") << list << int(Qt::Key_Space) << none << 1 << 1;
        QTest::newRow("list: Home") << list << int(Qt::Key_Home) << none << 1 << 0;
        QTest::newRow("list: End") << list << int(Qt::Key_End) << none << 1 << 2;
        // The one list row in which both change: the list moves to its last row and the window
        // steps to the next picture.
        QTest::newRow("list: PgDn") << list << int(Qt::Key_PageDown) << none << 2 << 2;
    }
    void keys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, indexAfter);
        QFETCH(int, rowAfter);
        QStringList paths;
        for (int i = 0; i < 4; ++i)
            paths << picture(QStringLiteral("key%1.png").arg(i), QSize(40 + i, 30));
        queue(paths);
        QVERIFY(nextShows(paths[0]));
        QVERIFY(nextShows(paths[1]));
        // The list needs rows for its own keys to move through. Row 1 of 3 is then made current,
        // so Home and End both have somewhere to go.
        for (int i = 0; i < 3; ++i)
            m_form->Threads().AppendThread(QStringLiteral("http://board.example.org/b/res/%1").arg(i),
                                           m_folder, 60);
        m_form->ThreadsListView->setCurrentItem(m_form->ThreadsListView->Row(1));
        if (focus == QLatin1String("panel"))
            QTest::mouseClick(m_form->MainImage, Qt::LeftButton, Qt::NoModifier,
                              m_form->MainImage->rect().center());
        else
            m_form->ThreadsListView->setFocus();
        // The window remembers its focus child even when it is not the active window, so the test
        // does not depend on the desktop giving it the focus.
        QWidget *focused = m_form->focusWidget();
        // Confirms that the click or setFocus() took effect; otherwise the key would go to the
        // wrong widget and the row would test something else. The casts give both branches one
        // common type.
        QCOMPARE(focused, focus == QLatin1String("panel") ? static_cast<QWidget *>(m_form->PicPanel)
                                                          : static_cast<QWidget *>(m_form->ThreadsListView));

        QTest::keyClick(focused, Qt::Key(key), modifiers);
        // Compared at once, because a step moves the index before its picture is decoded. In rows
        // where the key must do nothing the index is still 1.
        QCOMPARE(m_form->Viewer().Index(), indexAfter);
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), paths[indexAfter]);
        // The list's own keys still move its current row.
        QCOMPARE(m_form->ThreadsListView->indexOfTopLevelItem(m_form->ThreadsListView->currentItem()),
                 rowAfter);
    }

    // Delete on the panel is the menu's Delete, Shift+Delete its Completely
    // Delete!, each asking first; the picture after it is shown.
    void deleteKey_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("question");
        QTest::newRow("to the trash")
            << Qt::KeyboardModifiers() << QMessageBox::Yes
            << QStringLiteral("Are you sure you want to move \"dk1.png\" to the trash?");
        QTest::newRow("permanently") << Qt::KeyboardModifiers(Qt::ShiftModifier) << QMessageBox::Yes
                                     << QStringLiteral(
                                            "Are you sure you want to permanently delete \"dk1.png\"?");
        QTest::newRow("declined") << Qt::KeyboardModifiers() << QMessageBox::No
                                  << QStringLiteral(
                                         "Are you sure you want to move \"dk1.png\" to the trash?");
    }
    void deleteKey()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, question);
        QStringList paths;
        for (int i = 0; i < 3; ++i)
            paths << picture(QStringLiteral("dk%1.png").arg(i), QSize(40 + i, 30));
        queue(paths);
        QVERIFY(nextShows(paths[0]));
        QVERIFY(nextShows(paths[1]));
        // Delete belongs to the picture panel, so a left click first gives the panel the focus, as
        // a user's click would.
        QTest::mouseClick(m_form->MainImage, Qt::LeftButton, Qt::NoModifier,
                          m_form->MainImage->rect().center());
        TBoxAnswerer boxes;
        // Set before the key is sent, since the question opens while keyClick() is still running.
        boxes.answer(answer);
        QTest::keyClick(m_form->focusWidget(), Qt::Key_Delete, modifiers);
        QCOMPARE(boxes.count(), 1);
        // The wording shows which kind of delete was chosen, and it names the file without its
        // folder.
        QCOMPARE(boxes.last().text, question);
        if (answer == QMessageBox::No) {
            QCOMPARE(previewList(), paths);
            QVERIFY(QFile::exists(paths[1]));
            QCOMPARE(m_form->Viewer().CurrentPath(), paths[1]);
            return;
        }
        QVERIFY(!QFile::exists(paths[1]));
        // The middle entry is gone and the order of the others is kept, so the index now stands on
        // the old third picture.
        QCOMPARE(previewList(), (QStringList{paths[0], paths[2]}));
        QTRY_COMPARE(m_form->Viewer().CurrentPath(), paths[2]);
    }

    void menuCommands()
    {
        const QString path = picture(QStringLiteral("commands.png"));
        queue({path});
        QVERIFY(nextShows(path));
        // Opening the menu notes the path that the commands below work on; it is closed again
        // because they are triggered directly.
        openPictureMenu(Qt::NoModifier);
        m_form->picPopupMenu->close();

        TBoxAnswerer boxes;
        m_form->showpath1->trigger();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, path);
        // As plain text, a path containing characters that look like markup is shown exactly as it
        // is.
        QCOMPARE(boxes.last().format, Qt::PlainText);
        QCOMPARE(boxes.last().icon, QMessageBox::NoIcon);

        // Must exist before the command runs, or the desktop would open the picture in a real
        // program.
        TUrlCatcher catcher;
        m_form->ShellOpen1->trigger();
        // The whole list is compared, so opening the file twice would fail too.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
    }
};

// Makes the application object and runs the private slots as tests. The moc file is included after
// it because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(tst_Viewer)
#include "tst_viewer.moc"
