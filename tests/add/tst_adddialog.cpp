// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The add/edit thread dialog and the window's add and edit commands, driven
// through the real window: the controls as designed, what the add command
// takes from the dialog, the recent folders, folder creation and its errors,
// the new thread's record and row, and the edit command.

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TestServer.h"
#include "app/HandedLinks.h"
#include "app/mUnit.h"
#include "core/RecentFolders.h"
#include "preview/PictureView.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "watch/ThreadListView.h"
#include "watch/addUnit.h"

namespace {

// Drives the add and edit commands through a real TmainForm and a local test server, mostly with
// simulated keys and clicks. init builds a new window and box answerer before each data row and
// cleanup takes them down, while the temporary folder and the server last the whole run. The
// commands show their dialog modally and return only when it closes, so runAdd and runEdit first
// arm whenShown, a timer that finds the dialog from inside its event loop and lets the test work
// it. Results are then read from the thread list, its records, RecentFolders and the boxes that
// were answered.
const QString NoFolderWarning = QStringLiteral("No download folder has been given");

// Replaces a text box's text as a user would: select all, then type.
void typeInto(QWidget *edit, const QString &text)
{
    // Typing replaces the selection, but an empty string sends no key at all, so the empty case
    // needs Delete to clear the old text.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Typed keys count as the user's edit of the folder and so update the space label; setEditText
// does not (see spaceLabelSources).
void typeFolder(TAddForm *form, const QString &text)
{
    typeInto(form->cb_dir, text);
}

// Chooses a preset with the keyboard, from "1 min" where the dialog starts.
void choosePreset(TAddForm *form, int index)
{
    // Walks from the current index, so at most one of the two loops runs: from 1 to 6 takes five
    // Down keys, from 1 to 0 one Up key.
    for (int i = form->CB_time->currentIndex(); i < index; ++i)
        QTest::keyClick(form->CB_time, Qt::Key_Down);
    for (int i = form->CB_time->currentIndex(); i > index; --i)
        QTest::keyClick(form->CB_time, Qt::Key_Up);
}

// The click on rb2 must come first: the custom seconds are disabled while rb1 is chosen, and a
// disabled box takes no keys.
void chooseCustom(TAddForm *form, int seconds)
{
    QTest::mouseClick(form->rb2, Qt::LeftButton, {}, form->rb2->rect().center());
    typeInto(form->Edit_time, QString::number(seconds));
}

// The captions in index order, so that one comparison covers content, count and order.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

} // namespace

// m_dir and m_server outlive the single test, so a folder made by one row is still there for the
// next; several tests therefore put the data tag into their paths. m_form and m_boxes are new for
// every row.
class tst_AddDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TTestServer> m_server;
    std::unique_ptr<TmainForm> m_form;
    std::unique_ptr<TBoxAnswerer> m_boxes;
    // Guarded pointers, because a timer deletes itself once its window has shown. cleanup deletes
    // those that never found one.
    QList<QPointer<QTimer>> m_waiters;

    TThreadListView *list() const { return m_form->ThreadsListView; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // text with each "%1" standing for the temporary folder (or for base).
    QString in(QString text, const QString &base = {}) const
    {
        // text is a copy, so the caller's string stays as it was. Text without a marker passes
        // through unchanged, where arg would print a warning.
        return text.replace(QLatin1String("%1"), base.isEmpty() ? m_dir.path() : base);
    }
    // A thread page on the test server: an empty page, so its check ends at once.
    QString threadUrl() const { return m_server->url(QStringLiteral("/res/789")); }

    // Calls act with the first shown window of type W, from the event loop
    // that runs while the command shows it modally.
    template <typename W> void whenShown(std::function<void(W *)> act, std::shared_ptr<bool> seen = {})
    {
        // Must be armed before the command that opens the window, as nothing after that command
        // runs until the window is closed.
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        m_waiters.append(poll);
        // act and seen are captured by value because the timer outlives this call. Whatever act
        // itself refers to must live until the window has shown.
        connect(poll, &QTimer::timeout, this, [poll, act, seen] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<W *>(widget);
                // The cast gives null for windows of another class. A window that is built but
                // hidden is passed over and looked at again 10 ms later.
                if (!window || !window->isVisible())
                    continue;
                // Stopped before act runs: act may open a nested event loop, as browseFolder does
                // with its picker, and a timer still running would call act again for the same
                // window. deleteLater is used because the timer is in the middle of its own
                // signal.
                poll->stop();
                poll->deleteLater();
                if (seen)
                    *seen = true;
                act(window);
                // act may have closed or destroyed windows, so the list of pointers is not walked
                // any further.
                return;
            }
        });
        poll->start();
    }

    // Runs the add command ("Add Varnel thread..") and lets act work the dialog.
    void runAdd(std::function<void(TAddForm *)> act)
    {
        // Shared with the timer rather than a plain local: when no dialog comes up, the timer
        // lives on after this function has returned.
        auto seen = std::make_shared<bool>(false);
        whenShown<TAddForm>(act, seen);
        // Does not return until the dialog is closed, so act has to end with a click or call that
        // closes it.
        QTest::mouseClick(m_form->Button_addthread, Qt::LeftButton);
        // A failure here leaves runAdd only. The test is marked as failed, but its own next lines
        // still run.
        QVERIFY(*seen);
    }

    // Runs the edit command; false when it showed no dialog.
    bool runEdit(std::function<void(TAddForm *)> act)
    {
        auto seen = std::make_shared<bool>(false);
        whenShown<TAddForm>(act, seen);
        m_form->Changechecktime1->trigger();
        // No dialog is a valid outcome for the edit command, so it is reported and not failed
        // here. The armed timer then keeps polling until cleanup deletes it.
        return *seen;
    }

    // Adds a thread with the given folder text, leaving the interval alone.
    void addThread(const QString &folder, const QString &url)
    {
        // Folder and URL are captured by value, as the timer that holds this function may outlive
        // the call.
        runAdd([folder, url](TAddForm *form) {
            typeInto(form->edit_url, url);
            typeFolder(form, folder);
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });
    }

    // A drag over the window's widget under and its drop, as the window
    // system sends them: to the first of under and its parents that takes
    // drops. False when that is not the window or it refuses the drag.
    bool dropOn(QWidget *under, const QMimeData &data)
    {
        // Climbs from the widget to the first one that takes drops, stopping at the window at the
        // latest, so parentWidget is never followed past a top-level window.
        QWidget *target = under;
        while (!target->acceptDrops() && !target->isWindow())
            target = target->parentWidget();
        if (target != m_form.get())
            return false;
        // A drop event carries its position in the receiver's own coordinates, so the centre of
        // under is mapped to the target.
        const QPointF at = under->mapTo(target, under->rect().center());
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A target that refuses the drag gets no drop, as with a real drag; without this check a
        // refused drop could still be delivered here.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Copy is required, not just acceptance: an answer of move would tell the source that it
        // may remove its own data.
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }

    // Puts a row straight into the list without the add dialog and makes it current, since the
    // edit command works on the current row.
    TThreadRow *appendRow(qint32 interval)
    {
        TThreadRow *row = m_form->Threads().AppendThread(QStringLiteral("http://127.0.0.1:9/res/456"),
                                                         path(QStringLiteral("w")), interval);
        list()->setCurrentItem(row);
        return row;
    }

private slots:
    void initTestCase()
    {
        // Runs once before the first test. Without the temporary folder every path built by path()
        // would point elsewhere, so nothing goes on if it could not be made.
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<TTestServer>();
        TTestServer::TRoute page;
        page.body = "<html><body>no pictures yet</body></html>";
        page.headers = {{"Content-Type", "text/html"}};
        m_server->setRoute(QStringLiteral("/res/789"), page);
    }

    void init()
    {
        // Runs before every data row. The settings path lies in the temporary folder, so the
        // window is not given a settings file of the user's.
        const TRunOptions run{m_dir.filePath(QStringLiteral("settings.ini"))};
        // Not a member of the window, so a value left behind by the previous one would carry over
        // into this test.
        CancelRequested = false;
        m_form = std::make_unique<TmainForm>(run);
        // Only the commands under test start checks.
        m_form->TimerStatus->stop();
        m_form->show();
        // Clicks and focus need a window that is really on the screen, so the test waits for that
        // and not just for show().
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_boxes = std::make_unique<TBoxAnswerer>();
        // The add dialog starts its URL box with the clipboard's text, so text from an earlier row
        // would turn up in the next one.
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        // Deleting a null pointer does nothing, so timers that have already gone are passed over.
        // The rest must not survive, or an old act would work the next test's dialog.
        for (const QPointer<QTimer> &waiter : std::as_const(m_waiters))
            delete waiter.data();
        m_waiters.clear();
        // The window and its records go only after their check workers.
        for (int i = 0; i < list()->RowCount(); ++i)
            QTRY_COMPARE_WITH_TIMEOUT(list()->Row(i)->Data->ChecksRunning.load(), 0, 15000);
        // The answerer is kept until the running checks have ended, so that a message box shown
        // meanwhile still meets it.
        m_boxes.reset();
        m_form.reset();
    }

    // The dialog as it opens in its add form.
    void dialogAsDesigned()
    {
        // Built directly and shown without its own event loop, so the test can look at it line by
        // line and needs no polling timer.
        TAddForm form(m_form.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(form.windowTitle(), QStringLiteral("Add.."));
        QVERIFY(form.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(form.size(), QSize(357, 163));
        // Comes to 291 x 163: the dialog may get 66 pixels narrower than it opens (357 - 291), but
        // no lower.
        QCOMPARE(form.minimumSize(), QSize(307 - 16, 197 - 34));
        QCOMPARE(form.font().pixelSize(), 11);
        // Centres are whole pixels, so halving an odd difference in size can put them one pixel
        // apart; hence the tolerance here and for the height.
        QVERIFY(qAbs(form.geometry().center().x() - m_form->geometry().center().x()) <= 1);
        QVERIFY(qAbs(form.geometry().center().y() - m_form->geometry().center().y()) <= 1);

        QCOMPARE(form.focusWidget(), form.Button_add);
        QVERIFY(form.Button_add->isDefault());
        QCOMPARE(form.Button_add->text(), QStringLiteral("Add"));
        QCOMPARE(form.Button_Cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(form.Button_dir->text(), QStringLiteral("..."));
        QCOMPARE(form.edit_url_label->text(), QStringLiteral("URL:"));
        QCOMPARE(form.cb_dir_lbl->text(), QStringLiteral("Directory:"));
        QCOMPARE(form.lbl_checktime->text(), QStringLiteral("Check thread every:"));
        QCOMPARE(form.lbl_spav->text(), QStringLiteral("Space available:"));
        QVERIFY(form.rb1->text().isEmpty());
        QVERIFY(form.rb2->text().isEmpty());

        QVERIFY(form.cb_dir->isEditable());
        QVERIFY(!form.CB_time->isEditable());
        // Joined into one string so that a failure prints the whole list, and a change in order
        // fails like a change in wording.
        QCOMPARE(itemsOf(form.CB_time).join(QLatin1Char('|')),
                 QStringLiteral("30 secs|1 min|5 mins|15 mins|30 mins|1 hour|2 hours"));
        // Index 1 is "1 min". The "untouched" row of addThread relies on it, as it expects 60
        // seconds without a key pressed.
        QCOMPARE(form.CB_time->currentIndex(), 1);
        QVERIFY(form.rb1->isChecked());
        QVERIFY(!form.rb2->isChecked());
        QVERIFY(form.CB_time->isEnabled());
        QVERIFY(!form.UpDown_Time->isEnabled());
        QCOMPARE(form.UpDown_Time->minimum(), 30);
        QCOMPARE(form.UpDown_Time->maximum(), 10000);
        QCOMPARE(form.UpDown_Time->value(), 30);
        QCOMPARE(form.Edit_time->text(), QStringLiteral("30"));

        // Tab order: Add, Cancel, URL, "...", folder, rb1, rb2, presets, custom seconds.
        const QList<QWidget *> order = {form.Button_add, form.Button_Cancel, form.edit_url,
                                        form.Button_dir, form.cb_dir,        form.rb1,
                                        form.rb2,        form.CB_time,       form.UpDown_Time};
        QList<QWidget *> chain;
        QWidget *widget = form.Button_add;
        // nextInFocusChain goes round a ring of all the window's widgets, labels and inner parts
        // included, so only those named in order are kept. The test at the end lets the first
        // button be taken once and then stops the walk when the ring is back at it.
        do {
            if (order.contains(widget))
                chain.append(widget);
            widget = widget->nextInFocusChain();
        } while (widget != form.Button_add);
        QCOMPARE(chain, order);
    }

    // Designed geometry at 357 x 163, and after the dialog grew by 100 x 60.
    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("designed");
        QTest::addColumn<QRect>("grown");
        auto row = [](const char *name, QRect designed, QRect grown) {
            // The name is both the row's tag and the object name that geometry looks up.
            QTest::newRow(name) << QString::fromLatin1(name) << designed << grown;
        };
        // Held to the bottom right corner: 274 + 100 = 374 and 130 + 60 = 190, at the same size.
        row("Button_add", {274, 130, 75, 25}, {374, 190, 75, 25});
        row("Button_Cancel", {193, 130, 75, 25}, {293, 190, 75, 25});
        // Held to both sides: the corner stays and the width takes the whole growth, 341 + 100 =
        // 441.
        row("edit_url", {8, 24, 341, 21}, {8, 24, 441, 21});
        row("Button_dir", {324, 64, 25, 21}, {424, 64, 25, 21});
        row("cb_dir", {8, 64, 310, 21}, {8, 64, 410, 21});
        // From here to UpDown_Time both rectangles are the same, as these controls keep to the top
        // left corner.
        row("rb1", {113, 94, 16, 17}, {113, 94, 16, 17});
        row("rb2", {207, 94, 16, 17}, {207, 94, 16, 17});
        row("CB_time", {135, 91, 66, 21}, {135, 91, 66, 21});
        row("UpDown_Time", {224, 91, 61, 21}, {224, 91, 61, 21});
        // Does both: it follows the bottom edge (112 + 60 = 172) and stretches with the width.
        row("spacer", {8, 112, 341, 12}, {8, 172, 441, 12});
    }
    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, designed);
        QFETCH(QRect, grown);
        TAddForm form(m_form.get());
        form.show();
        // Found by object name, so renaming a control in the dialog fails the next check even when
        // its place is right.
        auto *control = form.findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), designed);
        // The form is already shown, which matters: Qt holds back the resize event of a hidden
        // widget until it is shown, and the control would still be in its old place.
        form.resize(357 + 100, 163 + 60);
        QCOMPARE(control->geometry(), grown);
    }

    // Labels: designed top-left corner; "URL:" ends 3 pixels above its box.
    void labels()
    {
        TAddForm form(m_form.get());
        form.show();
        QCOMPARE(form.cb_dir_lbl->pos(), QPoint(8, 48));
        QCOMPARE(form.lbl_checktime->pos(), QPoint(8, 94));
        QCOMPARE(form.lbl_spav->pos(), QPoint(8, 135));
        QCOMPARE(form.edit_url_label->x(), 8);
        // bottom() is the last row inside the rectangle, so + 1 gives the first row below it.
        // Three more pixels reach 24, the top of the URL box.
        QCOMPARE(form.edit_url_label->geometry().bottom() + 1 + 3, 24);
        // No caption may be cut off, whatever width the machine's font gives it. Positions are
        // pinned to the pixel, widths are not.
        for (QLabel *label : {form.cb_dir_lbl, form.lbl_checktime, form.lbl_spav, form.edit_url_label})
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        form.resize(357 + 100, 163 + 60);
        // The space label follows the bottom edge (135 + 60 = 195), while the label checked next
        // stays with the controls at the top.
        QCOMPARE(form.lbl_spav->pos(), QPoint(8, 195));
        QCOMPARE(form.lbl_checktime->pos(), QPoint(8, 94));
    }

    // The radio buttons switch between the preset list and the custom seconds.
    void radioButtons()
    {
        TAddForm form(m_form.get());
        form.show();
        // The click goes to the middle of the button, which has no caption; the dialog must then
        // swap the enabled states by itself.
        QTest::mouseClick(form.rb2, Qt::LeftButton, {}, form.rb2->rect().center());
        QVERIFY(form.rb2->isChecked());
        QVERIFY(!form.rb1->isChecked());
        QVERIFY(!form.CB_time->isEnabled());
        QVERIFY(form.UpDown_Time->isEnabled());
        QVERIFY(form.Edit_time->isEnabled());

        QTest::keyClick(form.UpDown_Time, Qt::Key_Up);
        QCOMPARE(form.UpDown_Time->value(), 31);
        QCOMPARE(form.Edit_time->text(), QStringLiteral("31"));
        // Two steps down from 31: the first gives 30 and the second must stop there, as 30 is the
        // minimum.
        QTest::keyClick(form.UpDown_Time, Qt::Key_Down);
        QTest::keyClick(form.UpDown_Time, Qt::Key_Down);
        QCOMPARE(form.UpDown_Time->value(), 30);

        // The way back is tested too: presets and custom seconds must not be open at once, or it
        // would be unclear which interval counts.
        QTest::mouseClick(form.rb1, Qt::LeftButton, {}, form.rb1->rect().center());
        QVERIFY(form.rb1->isChecked());
        QVERIFY(!form.rb2->isChecked());
        QVERIFY(form.CB_time->isEnabled());
        QVERIFY(!form.UpDown_Time->isEnabled());
    }

    // Enter presses "Add" from the text boxes; Esc closes nothing.
    void keys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("URL box") << QStringLiteral("edit_url");
        QTest::newRow("folder box") << QStringLiteral("cb_dir");
        QTest::newRow("Add button") << QStringLiteral("Button_add");
    }
    void keys()
    {
        QFETCH(QString, focus);
        TAddForm form(m_form.get());
        // The spies tell a rejected dialog from an accepted one, which isVisible alone cannot do.
        QSignalSpy accepted(&form, &QDialog::accepted);
        QSignalSpy rejected(&form, &QDialog::rejected);
        form.show();
        auto *target = form.findChild<QWidget *>(focus);
        target->setFocus();
        QWidget *receiver = target;

        // Escape has to be tried before Return, since Return closes the form. A plain QDialog
        // rejects itself on Escape, so the dialog must hold this key back.
        QTest::keyClick(receiver, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(rejected.count(), 0);

        // Sent to the focused control and not to the button, so the first two rows show that the
        // default button is reached from a text box.
        QTest::keyClick(receiver, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
    }

    // The clipboard's text, whatever it is, starts in the URL box.
    void clipboardText_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("pictureOnly");
        QTest::newRow("nothing") << QString() << false;
        // A clipboard with an image alone has no text, so the URL box is expected to be as empty
        // as in the row before.
        QTest::newRow("a picture, no text") << QString() << true;
        QTest::newRow("a URL") << QStringLiteral("http://boards.example/b/res/123") << false;
        // The blanks and the tab are expected back untouched: the dialog shows the text as it is,
        // and trimming happens later, in the add command.
        QTest::newRow("not a URL") << QStringLiteral("  just some words\t") << false;
    }
    void clipboardText()
    {
        QFETCH(QString, clipboard);
        QFETCH(bool, pictureOnly);
        if (pictureOnly) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QGuiApplication::clipboard()->setImage(picture);
        } else if (!clipboard.isEmpty()) {
            QGuiApplication::clipboard()->setText(clipboard);
        }
        // Gives the dialog a folder to offer, so that the empty folder box checked below shows
        // that nothing is preselected.
        RecentFolders.Set(RecentFolders.Folders() << path(QStringLiteral("recent")));

        // Differs from every expected value. Starting from an empty string, the rows that expect
        // one would pass even if the dialog had never been looked at.
        QString url = QStringLiteral("unset");
        QString folderText = QStringLiteral("unset");
        runAdd([&](TAddForm *form) {
            url = form->edit_url->text();
            folderText = form->cb_dir->currentText();
            QTest::mouseClick(form->Button_Cancel, Qt::LeftButton);
        });
        QCOMPARE(url, clipboard);
        QCOMPARE(folderText, QString()); // the folder box starts empty
        QCOMPARE(list()->RowCount(), 0);
    }

    // A missing folder or URL: the warning, and nothing changes.
    void missingInput_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("folder");
        QTest::newRow("no folder") << QStringLiteral("http://x/res/1") << QString();
        // Blanks alone count as no folder, so the command must trim the text before it tests it.
        QTest::newRow("folder of blanks") << QStringLiteral("http://x/res/1") << QStringLiteral("  \t ");
        QTest::newRow("no URL") << QString() << QStringLiteral("%1/new");
    }
    void missingInput()
    {
        QFETCH(QString, url);
        QFETCH(QString, folder);
        folder = in(folder);
        // A list with a known entry, so that an added, removed or moved folder shows up in the
        // comparison after the command.
        const QStringList recent = {QStringLiteral("/elsewhere")};
        RecentFolders.Set(recent);

        addThread(folder, url);

        QCOMPARE(m_boxes->count(), 1);
        // The missing URL gets this text as well; there is no separate warning for it.
        QCOMPARE(m_boxes->last().text, NoFolderWarning);
        QCOMPARE(m_boxes->last().caption, QStringLiteral("Warning"));
        QCOMPARE(m_boxes->last().icon, QMessageBox::Warning);
        QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(m_boxes->last().parent, m_form.get());
        QCOMPARE(RecentFolders.Folders(), recent);
        QCOMPARE(list()->RowCount(), 0);
        // Matters in the "no URL" row, where the folder is usable: the input has to be checked
        // before any folder is made.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("new"))));
    }

    // A URL pasted with a line break or blanks around it, as copied from a
    // terminal or a chat, is trimmed, fetched and shown on one line.
    void pastedUrlIsTrimmed_data()
    {
        QTest::addColumn<QString>("around"); // %1 stands for the URL
        QTest::newRow("trailing line break") << QStringLiteral("%1\n");
        QTest::newRow("trailing CR LF") << QStringLiteral("%1\r\n");
        QTest::newRow("blanks and a tab around") << QStringLiteral("  %1\t ");
    }
    void pastedUrlIsTrimmed()
    {
        QFETCH(QString, around);
        const QString pasted = around.arg(threadUrl());
        // Handed over by clipboard and not typed, because a line break cannot be typed into a
        // one-line box.
        QGuiApplication::clipboard()->setText(pasted);
        // The server is shared by all tests, so the request awaited at the end should be one made
        // by this row.
        m_server->resetCounts();
        const QString folder = path(QStringLiteral("pasted"));
        QString shown;

        runAdd([&](TAddForm *form) {
            shown = form->edit_url->text();
            typeFolder(form, folder);
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });

        QCOMPARE(shown, pasted); // the clipboard's text, as it is
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(list()->RowCount(), 1);
        // The row shows the last part of the address, taken after trimming: "/res/789" with a line
        // break behind it still gives "789".
        QCOMPARE(list()->Row(0)->text(0), QStringLiteral("789"));
        {
            QCOMPARE(list()->Row(0)->Data->Url, threadUrl());
            // The first entry of a record's links is the page address itself. value(0) gives an
            // empty string instead of asserting when the list is empty.
            QCOMPARE(list()->Row(0)->Data->Links().value(0), threadUrl());
        }
        QVERIFY(m_server->waitForRequest(QStringLiteral("/res/789"), 10000));
    }

    // A URL that still holds a blank, or is no http or https address, is
    // refused with a plain message, like an empty one; nothing changes.
    void refusedUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("blank inside") << QStringLiteral("http://127.0.0.1:9/res/7 89");
        QTest::newRow("line break inside") << QStringLiteral("http://127.0.0.1:9/res/7\n89");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1:9/res/789");
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:9/res/789");
        // The scheme is right but the host is empty, so a check of the scheme alone would let this
        // one through.
        QTest::newRow("no host") << QStringLiteral("http:///res/789");
        QTest::newRow("words") << QStringLiteral("just some words");
    }
    void refusedUrl()
    {
        QFETCH(QString, url);
        const QStringList recent = {QStringLiteral("/elsewhere")};
        RecentFolders.Set(recent);
        // The dialog takes the URL from here, which brings the row with a line break in as it
        // stands.
        QGuiApplication::clipboard()->setText(url);
        const QString folder = path(QStringLiteral("refused"));

        runAdd([&](TAddForm *form) {
            typeFolder(form, folder);
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });

        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->last().text, QStringLiteral("The thread URL is not an http or https web address"));
        QCOMPARE(m_boxes->last().caption, QStringLiteral("Warning"));
        QCOMPARE(m_boxes->last().icon, QMessageBox::Warning);
        // Pinned because Qt's automatic format would show text that looks like markup as rich
        // text.
        QCOMPARE(m_boxes->last().format, Qt::PlainText);
        QCOMPARE(m_boxes->last().parent, m_form.get());
        QCOMPARE(RecentFolders.Folders(), recent);
        QCOMPARE(list()->RowCount(), 0);
        // The folder itself was usable, so this shows that the URL is judged before the folder is
        // made.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A folder whose name holds a line break would break its line in
    // settings.ini: refused like an empty one.
    void folderWithLineBreak_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("LF") << QStringLiteral("%1/a\nb");
        QTest::newRow("CR") << QStringLiteral("%1/a\rb");
        // The worst case of the three: written to an INI file, the part after the break would read
        // as a section heading.
        QTest::newRow("CR LF inside") << QStringLiteral("%1/a\r\n[Board]");
    }
    void folderWithLineBreak()
    {
        QFETCH(QString, folder);
        folder = in(folder);
        const QStringList recent = {QStringLiteral("/elsewhere")};
        RecentFolders.Set(recent);

        runAdd([&](TAddForm *form) {
            typeInto(form->edit_url, threadUrl());
            form->cb_dir->setEditText(folder); // as pasted; a line break cannot be typed
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });

        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("A download folder whose name holds a line break cannot be used"));
        QCOMPARE(m_boxes->last().caption, QStringLiteral("Warning"));
        QCOMPARE(m_boxes->last().icon, QMessageBox::Warning);
        QCOMPARE(m_boxes->last().format, Qt::PlainText);
        // The refused folder must not reach the recent list either, as that list is what would
        // carry it into the settings file.
        QCOMPARE(RecentFolders.Folders(), recent);
        QCOMPARE(list()->RowCount(), 0);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Cancel adds nothing, whatever the dialog holds.
    void cancelAddsNothing()
    {
        // Both fields hold input that would be accepted, so Cancel is the sole reason that nothing
        // is added.
        runAdd([this](TAddForm *form) {
            typeInto(form->edit_url, threadUrl());
            typeFolder(form, path(QStringLiteral("cancelled")));
            QTest::mouseClick(form->Button_Cancel, Qt::LeftButton);
        });
        QCOMPARE(m_boxes->count(), 0);
        QVERIFY(RecentFolders.Folders().isEmpty());
        QCOMPARE(list()->RowCount(), 0);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("cancelled"))));
    }

    // The recent folders: shown in the drop-down, the used one moved on top.
    void recentFolders_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        // The marker is replaced in the test with a folder of the row's own, so the rows do not
        // share the folders they make.
        const QString a = QStringLiteral("%1/a"), b = QStringLiteral("%1/b"), c = QStringLiteral("%1/c");
        QTest::newRow("new folder") << QStringList{a, b} << c << QStringList{c, a, b};
        QTest::newRow("known folder to the top") << QStringList{a, b, c} << b << QStringList{b, a, c};
        QTest::newRow("known folder typed with blanks")
            << QStringList{a, b, c} << QStringLiteral("  %1/c \t") << QStringList{c, a, b};
        // Folder names are compared with their letter case, so "pics" goes on top as a new entry
        // and "Pics" stays where it was.
        QTest::newRow("letter case makes a new folder")
            << QStringList{a, QStringLiteral("%1/Pics")} << QStringLiteral("%1/pics")
            << QStringList{QStringLiteral("%1/pics"), a, QStringLiteral("%1/Pics")};
        QStringList full;
        for (int n = 1; n <= 15; ++n)
            full.append(QStringLiteral("%1/f") + QString::number(n));
        // Keeps f1 to f14 and puts the new folder in front: 15 entries again, with f15 gone.
        QStringList capped = full.mid(0, 14);
        capped.prepend(QStringLiteral("%1/new"));
        QTest::newRow("the least recent drops out at 15") << full << QStringLiteral("%1/new") << capped;
        QStringList moved = full;
        // Takes f15 from the last place to the first and moves f1 to f14 one down. Nothing drops
        // out, as the count stays at 15.
        moved.move(14, 0);
        QTest::newRow("known folder at 15") << full << QStringLiteral("%1/f15") << moved;
    }
    void recentFolders()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        // A base per row keeps a folder made by one row from being there already for the next.
        const QString base = m_dir.path() + QLatin1Char('/') + QLatin1String(QTest::currentDataTag());
        for (QString &folder : before)
            folder = in(folder, base);
        for (QString &folder : after)
            folder = in(folder, base);
        typed = in(typed, base);
        RecentFolders.Set(before);

        QStringList offered;
        runAdd([&](TAddForm *form) {
            offered = itemsOf(form->cb_dir);
            typeInto(form->edit_url, threadUrl());
            typeFolder(form, typed);
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });

        // Read before anything was typed: the drop-down must offer the list in its own order, the
        // most recent first.
        QCOMPARE(offered, before);
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(RecentFolders.Folders(), after);
        QCOMPARE(list()->RowCount(), 1);
        // The first entry is the folder just used, so this also shows that the blanks around it
        // were trimmed before it was made.
        QVERIFY(QFileInfo(after.first()).isDir());
    }

    // A folder that cannot be made: the standard error box, the folder kept
    // on top of the recent list, no thread.
    void uncreatableFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // file.txt is a regular file, so no folder can be made below it, whatever rights the tests
        // run with.
        QTest::newRow("below a regular file")
            << QStringLiteral("%1/file.txt/pics") << QStringLiteral("Cannot create download path!");
        // A bare relative name fails with a message of its own, and the next row shows that a
        // trailing slash does not turn it into a usable path.
        QTest::newRow("bare relative name")
            << QStringLiteral("quorvex-no-such-folder") << QStringLiteral("Unable to create directory.");
        QTest::newRow("bare relative name with a trailing slash")
            << QStringLiteral("quorvex-no-such-folder/") << QStringLiteral("Unable to create directory.");
    }
    void uncreatableFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, message);
        folder = in(folder);
        QFile file(path(QStringLiteral("file.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The relative name would land in the current directory. Were it there already, its
        // presence after the command would prove nothing.
        QVERIFY(!QFileInfo::exists(QStringLiteral("quorvex-no-such-folder")));
        // Runs on every way out, also when a failed check returns early. rmdir removes an empty
        // folder only, so it cannot take anything else along.
        const auto removeStray = qScopeGuard([] { QDir().rmdir(QStringLiteral("quorvex-no-such-folder")); });
        RecentFolders.Set({QStringLiteral("/elsewhere")});

        addThread(folder, threadUrl());

        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->last().text, message);
        QCOMPARE(m_boxes->last().caption, QStringLiteral("Quorvex"));
        QCOMPARE(m_boxes->last().icon, QMessageBox::Critical);
        QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The folder goes on top of the recent list before it is made, so it stays there after the
        // failure, unlike input that is refused up front.
        QCOMPARE(RecentFolders.Folders(), (QStringList{folder, QStringLiteral("/elsewhere")}));
        QCOMPARE(list()->RowCount(), 0);
        QVERIFY(!QFileInfo::exists(folder));

        // The next dialog offers it first.
        QString first;
        // A second run of the command in the same window, cancelled at once: only the first item
        // of its drop-down is of interest.
        runAdd([&](TAddForm *form) {
            first = form->cb_dir->itemText(0);
            QTest::mouseClick(form->Button_Cancel, Qt::LeftButton);
        });
        QCOMPARE(first, folder);
    }

    // A new thread: folder made with its parents, record and row as laid out,
    // the chosen interval, and its first check at once.
    void addThread_data()
    {
        QTest::addColumn<int>("preset"); // -1: custom
        QTest::addColumn<int>("custom");
        QTest::addColumn<qint32>("interval");
        // The dialog already stands on preset 1, so choosePreset sends no key here and the
        // dialog's own default is what gets tested.
        QTest::newRow("1 min, untouched") << 1 << 0 << 60;
        QTest::newRow("5 mins") << 2 << 0 << 300;
        QTest::newRow("30 secs") << 0 << 0 << 30;
        QTest::newRow("2 hours") << 6 << 0 << 7200;
        QTest::newRow("custom 45 s") << -1 << 45 << 45;
        // The upper end of the custom range, so the value must arrive without being cut.
        QTest::newRow("custom 10000 s") << -1 << 10000 << 10000;
    }
    void addThread()
    {
        QFETCH(int, preset);
        QFETCH(int, custom);
        QFETCH(qint32, interval);
        // The tag as last part gives each row a folder of its own and is the name expected in the
        // row below. The parent "made" is missing at first, so the whole path has to be created.
        const QString folder = path(QStringLiteral("made/") + QLatin1String(QTest::currentDataTag()));
        m_server->resetCounts();

        runAdd([&](TAddForm *form) {
            typeInto(form->edit_url, threadUrl());
            typeFolder(form, folder);
            if (preset >= 0)
                choosePreset(form, preset);
            else
                chooseCustom(form, custom);
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        });

        QCOMPARE(m_boxes->count(), 0);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(list()->RowCount(), 1);
        TThreadRow *row = list()->Row(0);
        QCOMPARE(row->text(0), QStringLiteral("789"));
        // The column holds the folder's last part alone, not its path.
        QCOMPARE(row->SubItem(0), QLatin1String(QTest::currentDataTag()));
        QCOMPARE(row->SubItem(3), QString());
        {
            const TchanThread &record = *row->Data;
            QCOMPARE(record.Url, threadUrl());
            QCOMPARE(record.Folder, folder);
            // The first two entries are the page address and the folder with a slash behind it.
            // mid(0, 2) leaves out anything the check now running may have added.
            QCOMPARE(record.Links().mid(0, 2), (QStringList{threadUrl(), folder + QLatin1Char('/')}));
            QCOMPARE(record.CheckInterval(), interval);
            QVERIFY(!record.State().MarkedForDeletion);
        }
        // init stopped the window's timer, so this request can only come from the check that the
        // add command itself starts.
        QVERIFY(m_server->waitForRequest(QStringLiteral("/res/789"), 10000));
    }

    // The folder's own name comes from the trimmed folder; the root has none.
    void folderName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link");
        // The root already ends in a slash, so its link entry must stay "/" and not become "//";
        // there is no last part, so the name is empty.
        QTest::newRow("root") << QStringLiteral("/") << QString() << QStringLiteral("/");
        QTest::newRow("trailing delimiter")
            << QStringLiteral("%1/named/") << QStringLiteral("named") << QStringLiteral("%1/named/");
        QTest::newRow("blanks around")
            << QStringLiteral(" %1/spaced\t") << QStringLiteral("spaced") << QStringLiteral("%1/spaced/");
    }
    void folderName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, link);
        typed = in(typed);
        link = in(link);

        addThread(typed, threadUrl());

        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(list()->RowCount(), 1);
        QCOMPARE(list()->Row(0)->SubItem(0), name);
        // Just one slash ends the entry: "named/" keeps the one it was typed with, while "spaced"
        // gets one added.
        QCOMPARE(list()->Row(0)->Data->Links().value(1), link);
        // The folder itself is kept as typed apart from the blanks around it, so a trailing slash
        // stays in it.
        QCOMPARE(list()->Row(0)->Data->Folder, typed.trimmed());
    }

    // "Space available: " follows the user's edits of the folder text.
    void spaceLabel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sized");
        QTest::newRow("existing folder") << QStringLiteral("%1") << true;
        // Neither "not" nor "yet" exists, but a size is still expected for the place where they
        // would be made.
        QTest::newRow("folder still to make") << QStringLiteral("%1/not/yet") << true;
        QTest::newRow("relative name") << QStringLiteral("pics") << false;
        QTest::newRow("emptied") << QString() << false;
    }
    void spaceLabel()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sized);
        typed = in(typed);
        TAddForm form(m_form.get());
        form.show();
        // Typed first so that the text really changes in every row: the box starts empty, and
        // clearing an empty box would be no edit and leave the label as designed.
        typeFolder(&form, QStringLiteral("x"));
        typeFolder(&form, typed);
        // The amount depends on the machine, so only its form is checked. Without an amount the
        // caption keeps its trailing space, which tells an updated label from the designed one.
        if (sized)
            QVERIFY2(QRegularExpression(QStringLiteral("^Space available: [0-9.,]+ (GB|MB|KB)$"))
                         .match(form.lbl_spav->text())
                         .hasMatch(),
                     qPrintable(form.lbl_spav->text()));
        else
            QCOMPARE(form.lbl_spav->text(), QStringLiteral("Space available: "));
        // The text is longer than the designed caption, so the label has to grow with it or the
        // amount would be cut off.
        QVERIFY(form.lbl_spav->width() >= form.lbl_spav->sizeHint().width());
    }

    // Picking a recent folder from the drop-down counts as a change; text set
    // by the program does not.
    void spaceLabelSources()
    {
        TAddForm form(m_form.get());
        form.cb_dir->addItem(m_dir.path());
        // The first item added to an empty combo box becomes the current one. Back at -1, the Down
        // key below has an item to move to and makes a real change.
        form.cb_dir->setCurrentIndex(-1);
        form.show();
        form.cb_dir->setEditText(m_dir.path());
        // No space after the colon: this is still the designed caption, so setting the text by
        // program has not touched the label.
        QCOMPARE(form.lbl_spav->text(), QStringLiteral("Space available:"));

        form.cb_dir->setEditText(QString());
        form.cb_dir->setFocus();
        QTest::keyClick(form.cb_dir, Qt::Key_Down);
        QCOMPARE(form.cb_dir->currentText(), m_dir.path());
        // The caption with its trailing space has 17 characters, so a longer text means that an
        // amount follows it.
        QVERIFY2(form.lbl_spav->text().startsWith(QStringLiteral("Space available: ")) &&
                     form.lbl_spav->text().size() > 17,
                 qPrintable(form.lbl_spav->text()));
    }

    // "..." opens the folder picker at the folder text; a chosen folder
    // replaces the text, a cancelled picker leaves it.
    void browseFolder_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void browseFolder()
    {
        QFETCH(bool, choose);
        const QString start = path(QStringLiteral("start"));
        const QString target = path(QStringLiteral("target"));
        // Both folders must exist, as the picker can only show a folder that is there.
        QVERIFY(QDir().mkpath(start));
        QVERIFY(QDir().mkpath(target));

        QString opened;
        bool ownedByDialog = false;
        QString folderText;
        QString spaceText;
        runAdd([&](TAddForm *form) {
            // Typed with a slash at the end, while the picker is expected to report the same
            // folder without it.
            typeFolder(form, start + QLatin1Char('/'));
            // A marker no update would produce. It must still be there at the end, which shows
            // that a folder set by the picker does not refresh the label.
            form->lbl_spav->setText(QStringLiteral("before"));
            // Armed from within the add dialog's own act, because the click below opens the picker
            // in a second nested event loop. Capturing by reference works here, as that click
            // returns only after the picker has closed.
            whenShown<QFileDialog>([&](QFileDialog *picker) {
                opened = picker->directory().absolutePath();
                ownedByDialog = picker->parentWidget() == form;
                if (choose) {
                    picker->setDirectory(target);
                    // Called through the base class because QFileDialog makes accept protected;
                    // the call is virtual, so the picker's own version still runs.
                    static_cast<QDialog *>(picker)->accept(); // as its "Choose" button does
                } else {
                    picker->reject();
                }
            });
            QTest::mouseClick(form->Button_dir, Qt::LeftButton);
            folderText = form->cb_dir->currentText();
            spaceText = form->lbl_spav->text();
            QTest::mouseClick(form->Button_Cancel, Qt::LeftButton);
        });
        QCOMPARE(opened, start);
        QVERIFY(ownedByDialog);
        // A cancelled picker must leave the text exactly as typed, with its slash.
        QCOMPARE(folderText, choose ? target : start + QLatin1Char('/'));
        QCOMPARE(spaceText, QStringLiteral("before"));
    }

    // The edit command opens the dialog locked on the focused thread, with its
    // interval preselected.
    void editOpens_data()
    {
        QTest::addColumn<qint32>("interval");
        QTest::addColumn<int>("preset"); // -1: custom
        QTest::newRow("45 s: custom") << 45 << -1;
        // One second above the preset of 30 and still custom: an interval has to equal a preset to
        // select it and is not rounded to the nearest.
        QTest::newRow("31 s: custom") << 31 << -1;
        QTest::newRow("10000 s: custom") << 10000 << -1;
        QTest::newRow("30 s: 30 secs") << 30 << 0;
        QTest::newRow("300 s: 5 mins") << 300 << 2;
        QTest::newRow("7200 s: 2 hours") << 7200 << 6;
    }
    void editOpens()
    {
        QFETCH(qint32, interval);
        QFETCH(int, preset);
        TThreadRow *row = appendRow(interval);
        // The add dialog would start with this text. The edit dialog has to show the row's own URL
        // instead, which is compared below.
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard text"));

        // The state is copied out here and compared after the dialog has closed. A failed QCOMPARE
        // inside the function would return from it before the click on Cancel, and the modal
        // dialog would never end.
        struct
        {
            QString caption, button, url, folder, space;
            bool urlEnabled, folderEnabled, browseEnabled, rb1, rb2, presetsEnabled, customEnabled;
            int folderItems, presetIndex, custom;
        } seen{};
        QVERIFY(runEdit([&](TAddForm *form) {
            // The values follow the order of the struct's members: five strings, seven flags,
            // three numbers. A member moved up there has to be moved here too.
            seen = {
                form->windowTitle(),         form->Button_add->text(),      form->edit_url->text(),
                form->cb_dir->currentText(), form->lbl_spav->text(),        form->edit_url->isEnabled(),
                form->cb_dir->isEnabled(),   form->Button_dir->isEnabled(), form->rb1->isChecked(),
                form->rb2->isChecked(),      form->CB_time->isEnabled(),    form->UpDown_Time->isEnabled(),
                form->cb_dir->count(),       form->CB_time->currentIndex(), form->UpDown_Time->value()};
            QTest::mouseClick(form->Button_Cancel, Qt::LeftButton);
        }));

        QCOMPARE(seen.caption, QStringLiteral("edit thread"));
        QCOMPARE(seen.button, QStringLiteral("Edit"));
        QCOMPARE(seen.url, row->Data->Url);
        QCOMPARE(seen.folder, row->Data->Folder);
        QCOMPARE(seen.space, QStringLiteral("Space available:"));
        QVERIFY(!seen.urlEnabled);
        QVERIFY(!seen.folderEnabled);
        QVERIFY(!seen.browseEnabled);
        // The folder is fixed in this mode, so the recent folders are not even offered.
        QCOMPARE(seen.folderItems, 0);
        if (preset >= 0) {
            QVERIFY(seen.rb1 && !seen.rb2);
            QVERIFY(seen.presetsEnabled && !seen.customEnabled);
            QCOMPARE(seen.presetIndex, preset);
        } else {
            QVERIFY(seen.rb2 && !seen.rb1);
            QVERIFY(!seen.presetsEnabled && seen.customEnabled);
            QCOMPARE(seen.custom, interval);
        }
        // Opening and cancelling must not write back the interval, even though the dialog had been
        // set to it.
        QCOMPARE(row->Data->CheckInterval(), interval);
    }

    // OK writes the chosen interval and nothing else; Cancel writes nothing.
    void editWrites_data()
    {
        QTest::addColumn<qint32>("before");
        QTest::addColumn<int>("preset"); // -1: custom
        QTest::addColumn<int>("custom");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint32>("after");
        QTest::newRow("custom to 2 hours") << 45 << 6 << 0 << true << 7200;
        QTest::newRow("5 mins to custom 100") << 300 << -1 << 100 << true << 100;
        QTest::newRow("unchanged custom") << 45 << -1 << 45 << true << 45;
        // "30 secs" is chosen before Cancel is clicked, so a dialog that wrote its choice too
        // early would leave 30 and not 300.
        QTest::newRow("cancelled") << 300 << 0 << 0 << false << 300;
    }
    void editWrites()
    {
        QFETCH(qint32, before);
        QFETCH(int, preset);
        QFETCH(int, custom);
        QFETCH(bool, ok);
        QFETCH(qint32, after);
        TThreadRow *row = appendRow(before);
        TchanThread &record = *row->Data;
        // Gives the record a link, a check time and a status of its own, so that an edit which
        // rebuilt or reset it would be noticed. The address and the folder come first in the
        // links, and this one makes the three counted below.
        QVERIFY(record.ClaimLinks(2, {QStringLiteral("http://i.example/src/1.jpg")}));
        record.EndCheck(QString(), 4321, QString(), false);
        record.SetStatus(QStringLiteral("12 secs"));

        QVERIFY(runEdit([&](TAddForm *form) {
            if (preset >= 0) {
                // Needed where the row opens as custom: the preset list is disabled then and would
                // take no keys.
                QTest::mouseClick(form->rb1, Qt::LeftButton, {}, form->rb1->rect().center());
                choosePreset(form, preset);
            } else {
                chooseCustom(form, custom);
            }
            QTest::mouseClick(ok ? form->Button_add : form->Button_Cancel, Qt::LeftButton);
        }));

        // The change is expected in the very record that was there before, as the reference was
        // taken before the dialog opened.
        QCOMPARE(record.CheckInterval(), after);
        QCOMPARE(record.Url, QStringLiteral("http://127.0.0.1:9/res/456"));
        QCOMPARE(record.Folder, path(QStringLiteral("w")));
        QCOMPARE(record.Links().size(), 3);
        QCOMPARE(record.Status(), QStringLiteral("12 secs"));
        QCOMPARE(record.State().LastChecked, 4321u);
        QCOMPARE(record.ChecksRunning.load(), 0); // no check started
        QCOMPARE(list()->RowCount(), 1);
    }

    // Links dropped anywhere on the window, from a list or plain text: the
    // thread URLs among them go to the add dialog, the first in its URL box
    // and the others noted beside it, and Add adds each with the folder and
    // interval chosen once; the others get the dialog's warning, once.
    void droppedLinks_data()
    {
        QTest::addColumn<QString>("under");
        QTest::addColumn<QByteArray>("uriList"); // "%1": the test server
        QTest::addColumn<QString>("plainText");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<bool>("warned");
        QTest::newRow("one link on the thread list")
            << QStringLiteral("ThreadsListView") << QByteArray("%1/res/789\r\n") << QString()
            << QStringList{QStringLiteral("/res/789")} << false;
        // Four links with one repeated give three threads, in the order in which each first
        // appears.
        QTest::newRow("three links on the picture, one twice")
            << QStringLiteral("MainImage")
            << QByteArray("%1/res/789\r\n%1/res/2\r\n%1/res/789\r\n%1/res/3\r\n") << QString()
            << QStringList{QStringLiteral("/res/789"), QStringLiteral("/res/2"), QStringLiteral("/res/3")}
            << false;
        // Dropped as plain text, the links have to be picked out from the words around them.
        QTest::newRow("plain text on a button")
            << QStringLiteral("Button_addthread") << QByteArray()
            << QStringLiteral("see %1/res/789 and %1/res/2\n")
            << QStringList{QStringLiteral("/res/789"), QStringLiteral("/res/2")} << false;
        // The file is no thread link and brings the warning, yet the link beside it is still
        // added.
        QTest::newRow("a file and a link")
            << QStringLiteral("ThreadsListView") << QByteArray("file:///tmp/x.html\r\n%1/res/789\r\n")
            << QString() << QStringList{QStringLiteral("/res/789")} << true;
        QTest::newRow("no thread link")
            << QStringLiteral("ThreadsListView") << QByteArray("ftp://127.0.0.1/x\r\n") << QString()
            << QStringList{} << true;
    }
    void droppedLinks()
    {
        QFETCH(QString, under);
        QFETCH(QByteArray, uriList);
        QFETCH(QString, plainText);
        QFETCH(QStringList, added);
        QFETCH(bool, warned);
        const QString server = m_server->url(QString());
        // A folder per row, all below "dropped". The links of one drop share the folder chosen
        // once, which the loop at the end checks.
        const QString folder = path(QStringLiteral("dropped/") + QLatin1String(QTest::currentDataTag()));
        QMimeData data;
        if (!uriList.isEmpty())
            data.setData(QStringLiteral("text/uri-list"), uriList.replace("%1", server.toUtf8()));
        if (!plainText.isEmpty())
            data.setText(plainText.replace(QLatin1String("%1"), server));
        auto *widget = m_form->findChild<QWidget *>(under);
        QVERIFY(widget);

        auto seen = std::make_shared<bool>(false);
        QString shown;
        QString note;
        // Armed without runAdd, because a drop opens the dialog here and not a click. The
        // references stay valid, as the test waits below until the dialog has been worked.
        whenShown<TAddForm>(
            [&](TAddForm *form) {
                shown = form->edit_url->text();
                note = form->edit_url->toolTip();
                typeFolder(form, folder);
                // Preset 2 is "5 mins", the 300 seconds expected in every added record.
                choosePreset(form, 2);
                QTest::mouseClick(form->Button_add, Qt::LeftButton);
            },
            seen);
        // Reports only whether the window took the drop. The dialog and the rows may follow later
        // from the event loop, so they are waited for next.
        QVERIFY(dropOn(under == QLatin1String("MainImage") ? m_form->MainImage : widget, data));
        if (!added.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(*seen && list()->RowCount() == added.size(), 10000);
        QTRY_COMPARE(m_boxes->count(), warned ? 1 : 0);
        QTest::qWait(100); // nothing else opens
        // Also covers the drop without a thread link: it must bring the warning alone and no
        // dialog.
        QCOMPARE(*seen, !added.isEmpty());

        if (warned)
            QCOMPARE(m_boxes->last().text,
                     QStringLiteral("The thread URL is not an http or https web address"));
        QCOMPARE(list()->RowCount(), added.size());
        // The comparisons below start with added.first(), which needs a list that is not empty.
        if (added.isEmpty())
            return;
        QCOMPARE(shown, server + added.first());
        for (int n = 0; n < added.size(); ++n) {
            const TchanThread &record = *list()->Row(n)->Data;
            QCOMPARE(record.Url, server + added[n]);
            QCOMPARE(record.Folder, folder);
            QCOMPARE(record.CheckInterval(), 300);
            // The first link stands in the URL box, so the note has to name just the ones after
            // it.
            QVERIFY2(n == 0 || note.contains(server + added[n]), qPrintable(note));
        }
        // A single link leaves no others to name, so the note must be empty then and at no other
        // time.
        QCOMPARE(note.isEmpty(), added.size() == 1);
        QCOMPARE(RecentFolders.Folders().value(0), folder);
    }

    // A drop of more links than taken is refused whole; so is a drop without
    // any, which leaves the design's window as it was.
    void dropsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QString tooMany;
        // Runs to MaxHandedLinks inclusive, which makes one link more than the bound. The number
        // in each address keeps them distinct, so dropping repeats cannot bring the count back
        // under it.
        for (int n = 0; n <= MaxHandedLinks; ++n)
            tooMany += QStringLiteral("http://127.0.0.1:9/res/%1\n").arg(n);
        QTest::newRow("one link too many") << tooMany;
        QTest::newRow("words") << QStringLiteral("just some words");
    }
    void dropsRefused()
    {
        QFETCH(QString, text);
        QMimeData data;
        data.setText(text);
        auto seen = std::make_shared<bool>(false);
        // Expected never to run. Should a dialog come up after all, it is closed, so the test
        // fails on the flag and does not hang in the dialog's loop.
        whenShown<TAddForm>([](TAddForm *form) { form->reject(); }, seen);
        QVERIFY(!dropOn(list()->viewport(), data));
        // Leaves the polling timer about thirty turns to find a dialog that opens late.
        QTest::qWait(300);
        QVERIFY(!*seen);
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(list()->RowCount(), 0);
    }

    // Hand-overs come one dialog at a time, and only once no other modal
    // window is up.
    void handOversOneAtATime()
    {
        QDialog box(m_form.get()); // the settings dialog, say
        // Modal but opened with show(), so it blocks the window's input while the test itself
        // carries on.
        box.setModal(true);
        box.show();
        // Two separate hand-overs while the box is up: both must wait, and neither may be lost or
        // merged into the other.
        m_form->OfferLinks({m_server->url(QStringLiteral("/res/1"))});
        m_form->OfferLinks({m_server->url(QStringLiteral("/res/789"))});
        QStringList shown;
        auto open = std::make_shared<bool>(false);
        // Holds a reference to itself, so that it can be armed again for the second dialog. It
        // must stay in scope until both have been answered, which the wait for the row below
        // ensures.
        std::function<void(TAddForm *)> answer = [&](TAddForm *form) {
            shown.append(form->edit_url->text());
            if (shown.size() == 1) {
                // Armed before the first dialog is rejected, as the second may follow as soon as
                // that one has closed.
                whenShown<TAddForm>(answer);
                form->reject();
                return;
            }
            typeFolder(form, path(QStringLiteral("one at a time")));
            QTest::mouseClick(form->Button_add, Qt::LeftButton);
        };
        whenShown<TAddForm>(answer, open);
        // Long enough for a dialog that ignored the box to open and set the flag.
        QTest::qWait(600);
        QVERIFY(!*open);
        box.accept();
        // One row from two hand-overs: the first dialog was rejected and only the second was
        // accepted.
        QTRY_COMPARE_WITH_TIMEOUT(list()->RowCount(), 1, 10000);
        QCOMPARE(shown, (QStringList{m_server->url(QStringLiteral("/res/1")), threadUrl()}));
        QCOMPARE(list()->Row(0)->Data->Url, threadUrl());
    }

    // A folder typed with "~" is in the home folder, made there.
    void folderInHome_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder"); // "%1": the home folder
        QTest::newRow("~/ and a folder") << QStringLiteral("~/pics") << QStringLiteral("%1/pics");
        QTest::newRow("blanks around, deeper") << QStringLiteral(" ~/a/b\t") << QStringLiteral("%1/a/b");
        // The home folder itself, without a slash behind the sign; it already exists, so nothing
        // needs to be made.
        QTest::newRow("~ alone") << QStringLiteral("~") << QStringLiteral("%1");
    }
    void folderInHome()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        const QString home = path(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        const QByteArray savedHome = qgetenv("HOME");
        // The environment belongs to the whole process, so later tests would see the temporary
        // home if a failed check returned before it was put back.
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
        qputenv("HOME", home.toUtf8());
        // The marker stands for the home folder here and not for the temporary folder.
        folder = in(folder, home);

        addThread(typed, threadUrl());

        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(list()->RowCount(), 1);
        QCOMPARE(list()->Row(0)->Data->Folder, folder);
        QVERIFY(QFileInfo(folder).isDir());
        // The recent list gets the full path and not the text as typed, so a later use does not
        // depend on the short form.
        QCOMPARE(RecentFolders.Folders().value(0), folder);
        // The sign must have been replaced before the folder was made, or a folder literally named
        // "~" would lie in the current directory.
        QVERIFY(!QFileInfo::exists(QStringLiteral("~")));
    }

    void editWithoutFocusedRow()
    {
        // A row exists but none is current, so it is the missing focus and not an empty list that
        // keeps the dialog away.
        m_form->Threads().AppendThread(QStringLiteral("http://127.0.0.1:9/res/1"), path(QStringLiteral("w")),
                                       60);
        list()->setCurrentItem(nullptr);
        // The reject is a way out should a dialog appear: without it the modal loop would never
        // end and the test would hang instead of failing.
        QVERIFY(!runEdit([](TAddForm *form) { form->reject(); }));
    }
};

// Supplies main with a QApplication and runs the private slots as tests. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_AddDialog)
#include "tst_adddialog.moc"
