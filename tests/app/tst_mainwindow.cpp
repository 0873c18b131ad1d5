// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The main window's controls: designed geometry, anchoring, captions, status
// panels, menus and the window-level keys.

#include <functional>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "app/mUnit.h"
#include "preview/PictureView.h"
#include "tests/uisupport/BoxAnswerer.h"
#include "watch/ThreadListView.h"

namespace {

// The caption of the next modal dialog of class T that opens while action
// runs; the dialog is closed at once.
template <typename T> QString dialogCaption(const std::function<void()> &action)
{
    // Stays empty when no visible dialog of class T turns up, so the caller's comparison fails on
    // an empty caption.
    QString caption;
    // A modal dialog holds action() in its own event loop, which still delivers timer ticks;
    // polling from a timer therefore reaches the dialog while the caller is blocked.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<T *>(widget);
            if (dialog && dialog->isVisible()) {
                caption = dialog->windowTitle();
                // The native window can carry another title than the widget. Both then go into the
                // result, as in "Add.. (shown as Add.. - X)", so a caption with something appended
                // fails the comparison and the message shows what differed.
                if (dialog->windowHandle() && dialog->windowHandle()->title() != caption)
                    caption += QStringLiteral(" (shown as ") + dialog->windowHandle()->title() + QLatin1Char(')');
                // Ends the dialog's event loop, which lets action() return; without it the test
                // would hang here.
                dialog->reject();
            }
        }
    });
    // Must come before action(), which returns only after the dialog has closed. The timer dies
    // with this function, so the lambda never outlives the locals it captures by reference.
    poll.start();
    action();
    return caption;
}

QString accessibleName(QWidget *widget)
{
    // The query gives null for a widget without an accessible interface; the "(none)" returned
    // then makes a failed comparison readable.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QStringLiteral("(none)");
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so all the windows of a run share one settings path. Being
    // declared before m_form, it is also removed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<TmainForm> m_form;

    // Looks the control up by object name at run time, so the string must match the name set on
    // the widget; null when no child has it.
    QWidget *control(const char *name) const
    {
        return m_form->findChild<QWidget *>(QLatin1String(name));
    }

private slots:
    void init()
    {
        const TRunOptions run{m_dir.filePath(QStringLiteral("settings.ini"))};
        CancelRequested = false;
        m_form = std::make_unique<TmainForm>(run);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void cleanup()
    {
        m_form.reset();
    }

    void window()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Quorvex v1.3"));
        QCOMPARE(m_form->size(), QSize(521, 460));
        QCOMPARE(m_form->font().pixelSize(), 11);
    }

    // Geometry relative to the parent at the designed size, and after the
    // window grew by 100 x 60: anchored edges keep their distances.
    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("designed");
        QTest::addColumn<QRect>("grown");
        auto row = [](const char *name, QRect designed, QRect grown) {
            QTest::newRow(name) << QString::fromLatin1(name) << designed << grown;
        };
        // The window grows from 521 x 460 to 621 x 520. A control anchored left and right gets
        // wider, here 424 + 100 = 524; one anchored only to the right, like the next row's, keeps
        // its width and moves, 438 + 100 = 538.
        row("ProgressBar_Pic", {8, 14, 424, 14}, {8, 14, 524, 14});
        row("Button_Cancel", {438, 11, 75, 20}, {538, 11, 75, 20});
        row("StatusBar", {0, 441, 521, 19}, {0, 501, 621, 19});
        row("MainPanel", {8, 34, 505, 401}, {8, 34, 605, 461});
        // The thread panel keeps its 123 pixels and the picture panel takes all the extra width.
        // Together with the 3-pixel handle they fill MainPanel: 123 + 3 + 379 = 505, and grown 123
        // + 3 + 479 = 605.
        row("ThreadsPanel", {0, 0, 123, 401}, {0, 0, 123, 461});
        row("PicPanel", {126, 0, 379, 401}, {126, 0, 479, 461});
        row("Button_addthread", {0, 3, 121, 25}, {0, 3, 121, 25});
        // The list alone takes up the 60 extra pixels of height, 245 to 305; the controls beneath
        // it keep their heights and move down by 60.
        row("ThreadsListView", {0, 34, 121, 245}, {0, 34, 121, 305});
        row("Button_stop", {0, 285, 121, 25}, {0, 345, 121, 25});
        row("spacer", {0, 316, 121, 4}, {0, 376, 121, 4});
        row("Button_Settings", {0, 322, 121, 20}, {0, 382, 121, 20});
        row("Button_Pause", {0, 344, 121, 20}, {0, 404, 121, 20});
        row("ButtonHide", {0, 366, 121, 15}, {0, 426, 121, 15});
        // Back and Next follow the thread panel's width: (123 div 2) - 2 = 59 each.
        // One pixel higher than the 384 they were drawn at, so that they show whole.
        row("Button_PrevPic", {0, 383, 59, 18}, {0, 443, 59, 18});
        row("Button_NextPic", {62, 383, 59, 18}, {62, 443, 59, 18});
        row("MainImage", {0, 0, 379, 401}, {0, 0, 479, 461});
    }
    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, designed);
        QFETCH(QRect, grown);
        QWidget *widget = m_form->findChild<QWidget *>(name);
        QVERIFY(widget);
        // The designed layout must have settled before the resize, or the grown geometry would be
        // measured from an unfinished start.
        QTRY_COMPARE(widget->geometry(), designed);
        m_form->resize(621, 520);
        QTRY_COMPARE(widget->geometry(), grown);
    }

    void splitterRelaysBackAndNext()
    {
        // The sizes add up to 502, MainPanel's 505 less the 3-pixel handle, so the splitter has
        // nothing to redistribute. Each button is then 151 div 2 - 2 = 73 wide, and Next starts 3
        // pixels after Back, at 76.
        m_form->MainSplitter->setSizes({151, 351});
        QTRY_COMPARE(m_form->ThreadsPanel->width(), 151);
        QCOMPARE(m_form->Button_PrevPic->geometry(), QRect(0, 383, 73, 18));
        QCOMPARE(m_form->Button_NextPic->geometry(), QRect(76, 383, 73, 18));
    }

    // Every control of the thread panel lies inside it: none is cut off at
    // the designed size, nor after the window grew or shrank to its minimum.
    void threadPanelControlsShowWhole_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("designed") << QSize(521, 460);
        QTest::newRow("grown") << QSize(700, 600);
        // Comes to 217 x 253. A resize stops at the window's minimum size, so the size comparison
        // in the test also fails if that minimum ever becomes larger than this.
        QTest::newRow("minimum") << QSize(233 - 16, 291 - 38);
    }
    void threadPanelControlsShowWhole()
    {
        QFETCH(QSize, window);
        m_form->resize(window);
        QTRY_COMPARE(m_form->size(), window);
        // The splitter passes a new height on to its panels later than the window takes it;
        // measuring before that would compare the children with an old panel.
        QTRY_COMPARE(m_form->ThreadsPanel->height(), m_form->MainPanel->height());
        const QRect panel = m_form->ThreadsPanel->rect();
        // Direct children only, because geometry() is relative to a widget's own parent and a
        // deeper child could not be compared with the panel's rectangle.
        for (QWidget *child : m_form->ThreadsPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isHidden() || child->objectName().isEmpty())
                continue;
            // Touching the edge still counts as inside: at the designed size Back ends at 383 + 18
            // = 401 in a panel 401 high. One pixel lower it would fail with "402 of 401".
            QVERIFY2(panel.contains(child->geometry()),
                     qPrintable(child->objectName() + QStringLiteral(" at ") +
                                QString::number(child->y() + child->height()) + QStringLiteral(" of ") +
                                QString::number(panel.height())));
        }
    }

    // The captions are exactly the designed ones, with nothing appended.
    void captions()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Quorvex v1.3"));
        // The title handed to the native window, checked apart from the widget's own because the
        // two can differ.
        QCOMPARE(m_form->windowHandle()->title(), QStringLiteral("Quorvex v1.3"));
        QCOMPARE(dialogCaption<QDialog>([this] { m_form->Button_addthread->click(); }), QStringLiteral("Add.."));
        QCOMPARE(dialogCaption<QDialog>([this] { m_form->Button_Settings->click(); }),
                 QStringLiteral("Settings.."));
        TBoxAnswerer boxes;
        // The answer has to be in place before close(), as the question comes up during that call.
        boxes.answer(QMessageBox::No);
        m_form->close();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().caption, QStringLiteral("Close?"));
    }

    // A status panel is read by what it shows.
    void statusPanelsReadByTheirText()
    {
        // Called directly, so that the panels are filled without waiting for the timer to tick.
        m_form->TimerStatusTimer();
        for (QLabel *panel : m_form->StatusPanels)
            QCOMPARE(accessibleName(panel), panel->text());
        QVERIFY(m_form->StatusPanels[1]->text().startsWith(QStringLiteral("PicsToDownload: ")));
        // A text set later must be read out as well: the accessible name follows the label and is
        // not fixed at creation.
        m_form->StatusPanels[5]->setText(QStringLiteral("picture.jpg"));
        QCOMPARE(accessibleName(m_form->StatusPanels[5]), QStringLiteral("picture.jpg"));
        QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(m_form->MainImage);
        QVERIFY(picture);
        QCOMPARE(picture->role(), QAccessible::Graphic);
    }

    void captionsFit()
    {
        QList<QPushButton *> buttons = m_form->findChildren<QPushButton *>();
        // The search goes through all descendants, dialogs owned by the window included; only
        // buttons that sit in the main window itself are kept.
        buttons.removeIf([this](QPushButton *button) { return button->window() != m_form.get(); });
        // The eight buttons whose captions controls() lists. A new button in the window needs this
        // number raised.
        QCOMPARE(buttons.size(), 8);
        for (QPushButton *button : buttons) {
            // Leaves 4 pixels beside the text, so a 59-pixel button such as Back has room for a
            // caption of at most 55.
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 4;
            QVERIFY2(needed <= button->width(), qPrintable(button->objectName()));
        }
    }

    void controls()
    {
        QCOMPARE(m_form->Button_Cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(m_form->Button_addthread->text(), QStringLiteral("Add Varnel thread.."));
        QCOMPARE(m_form->Button_stop->text(), QStringLiteral("Stop Checking!"));
        QCOMPARE(m_form->Button_Settings->text(), QStringLiteral("Settings.."));
        QCOMPARE(m_form->Button_Pause->text(), QStringLiteral("Start Slideshow"));
        QCOMPARE(m_form->ButtonHide->text(), QStringLiteral("Hide"));
        QCOMPARE(m_form->Button_PrevPic->text(), QStringLiteral("<< Back"));
        QCOMPARE(m_form->Button_NextPic->text(), QStringLiteral("Next >>"));
        // Hidden only until the picture has been hidden and shown once; see hideShow().
        QVERIFY(!m_form->lbl_picfolder->isVisible());
        QVERIFY(m_form->MainImage->isVisible());
        QCOMPARE(m_form->MainSplitter->handleWidth(), 3);
        QVERIFY(m_form->MainSplitter->opaqueResize());

        QTreeWidget *list = m_form->ThreadsListView;
        QCOMPARE(list->columnCount(), 5);
        // The fifth caption is empty and its column is hidden, as checked below, but the column
        // still counts towards columnCount().
        const QStringList captions{QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Pics"),
                                   QStringLiteral("Status"), QString()};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(list->headerItem()->text(c), captions[c]);
        QCOMPARE(list->header()->sectionSize(0), 65);
        QCOMPARE(list->header()->sectionSize(2), 40);
        QCOMPARE(list->header()->sectionSize(3), 50);
        QVERIFY(list->isColumnHidden(4));
        QVERIFY(list->header()->sectionsMovable());
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void statusPanels()
    {
        const int lefts[7] = {0, 100, 250, 360, 440, 540, 690};
        const QStringList texts{QString(), QStringLiteral("PicsToDownload:"), QStringLiteral("Viewing:"),
                                QString(), QString(), QString(), QString()};
        const Qt::Alignment aligns[7] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter,
                                         Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft};
        auto fresh = std::make_unique<TmainForm>(TRunOptions{m_dir.filePath(QStringLiteral("settings.ini"))});
        fresh->TimerStatus->stop(); // keep the start texts
        fresh->resize(900, 460);
        fresh->show();
        QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
        for (int i = 0; i < 7; ++i) {
            QLabel *panel = fresh->StatusPanels[i];
            QCOMPARE(panel->parentWidget(), fresh->StatusBar);
            QCOMPARE(panel->text(), texts[i]);
            QCOMPARE(panel->alignment() & Qt::AlignHorizontal_Mask, aligns[i]);
            QTRY_COMPARE(panel->x(), lefts[i]);
            if (i < 6)
                QCOMPARE(panel->x() + panel->width() + 2, lefts[i + 1]);
        }
        // The last panel reaches to the bar's right end; on a narrow bar it
        // keeps its 50 pixels beyond the edge.
        QCOMPARE(fresh->StatusPanels[6]->geometry().right(), fresh->StatusBar->width() - 1);
        fresh->resize(521, 460);
        QTRY_COMPARE(fresh->StatusPanels[6]->width(), 50);
    }

    void menus()
    {
        // Gives each entry as "objectName=text", with "-" for a separator's text, so that one
        // comparison covers order, names, captions and separators.
        auto names = [](QMenu *menu) {
            QStringList list;
            for (QAction *action : menu->actions())
                list << action->objectName() + QLatin1Char('=') + (action->isSeparator() ? QStringLiteral("-")
                                                                                         : action->text());
            return list;
        };
        QCOMPARE(names(m_form->ThreadsPopupMenu),
                 (QStringList{QStringLiteral("Openurlonbrowser1=Open url on browser"),
                              QStringLiteral("Opendownloadfolder1=Open download folder"), QStringLiteral("N2=-"),
                              QStringLiteral("Checkthread1=Check thread"),
                              QStringLiteral("Changechecktime1=Change check time"), QStringLiteral("N4=-"),
                              QStringLiteral("delete1=delete"), QStringLiteral("N3=-"), QStringLiteral("url1=url"),
                              QStringLiteral("downloadfolder1=download folder")}));
        QCOMPARE(names(m_form->picPopupMenu),
                 (QStringList{QStringLiteral("ShellOpen1=Open with default prog"),
                              QStringLiteral("OpenFolder1=Open Folder"), QStringLiteral("Delete2=Delete.."),
                              QStringLiteral("Properties1=Properties"), QStringLiteral("N1=-"),
                              QStringLiteral("showpath1=show path")}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<QString>("box"); // caption of the box it opens, empty for none
        QTest::addColumn<bool>("cancels");
        // The F10 box needs Ctrl and nothing else: the rows without Ctrl, or with Shift or Alt
        // added, expect no box.
        QTest::newRow("Ctrl+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                  << QStringLiteral("^_^") << false;
        QTest::newRow("F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers() << QString() << false;
        QTest::newRow("Ctrl+Shift+F10") << int(Qt::Key_F10)
                                        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                        << QString() << false;
        QTest::newRow("Ctrl+Alt+F10") << int(Qt::Key_F10)
                                      << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << QString()
                                      << false;
        QTest::newRow("F1") << int(Qt::Key_F1) << Qt::KeyboardModifiers() << QStringLiteral("Info") << false;
        // F1 and Esc are less strict than F10: the extra modifier in these rows changes nothing.
        QTest::newRow("Shift+F1") << int(Qt::Key_F1) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << QStringLiteral("Info") << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << QString() << true;
        QTest::newRow("Ctrl+Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                  << QString() << true;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(QString, box);
        QFETCH(bool, cancels);
        TBoxAnswerer boxes;
        // The key goes to the list and not to the window, which shows that the window-level keys
        // work while a child has the focus.
        m_form->ThreadsListView->setFocus();
        QTest::keyClick(m_form->ThreadsListView, Qt::Key(key), mods);
        // Checked before last() is used, so a missing box is reported as a wrong count.
        QCOMPARE(boxes.count(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(boxes.last().caption, box);
            QCOMPARE(boxes.last().icon, QMessageBox::Information);
            QVERIFY(boxes.last().text.startsWith(QStringLiteral("---= QUORVEX =---\r\n------------------------------"
                                                                "\r\n\r\n")));
        }
        QCOMPARE(bool(CancelRequested), cancels);
    }

    void versionBoxText()
    {
        TBoxAnswerer boxes;
        // Sent to the window itself, where keys() goes through the list.
        QTest::keyClick(m_form.get(), Qt::Key_F10, Qt::ControlModifier);
        QCOMPARE(boxes.count(), 1);
        const QStringList lines = boxes.last().text.split(QStringLiteral("\r\n"));
        // Three lines of heading, the last of them empty, and then one line for each of four
        // versions, which the loop below reads at indexes 3 to 6.
        QCOMPARE(lines.size(), 7);
        // Anchored at both ends, so nothing may precede or follow the date. Only the form is
        // checked, not the order of the versions or whether one appears twice.
        const QRegularExpression version(QStringLiteral("^version 1\\.[0-3] : \\d{4}-\\d{2}-\\d{2}$"));
        for (int i = 3; i < 7; ++i)
            QVERIFY2(version.match(lines[i]).hasMatch(), qPrintable(lines[i]));
    }

    // F2 stacks the thread panel over the picture; a second F2 gives the same layout.
    void compactLayout()
    {
        // The second round starts from the compact layout, so it fails if F2 toggles back or
        // shifts anything further.
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(m_form.get(), Qt::Key_F2);
            // The panel's former width becomes its height. The picture starts below the 3-pixel
            // handle at 123 + 3 = 126 and gets the remaining 401 - 126 = 275.
            QTRY_COMPARE(m_form->ThreadsPanel->geometry(), QRect(0, 0, 505, 123));
            QCOMPARE(m_form->MainSplitter->orientation(), Qt::Vertical);
            QCOMPARE(m_form->PicPanel->geometry(), QRect(0, 126, 505, 275));
            QCOMPARE(m_form->Button_addthread->geometry(), QRect(0, 3, 121, 25));
            QCOMPARE(m_form->Button_stop->geometry(), QRect(133, 3, 121, 25));
            // 123 - 25 - 15: the list ends 6 pixels above the panel's bottom.
            QCOMPARE(m_form->ThreadsListView->geometry(), QRect(0, 34, 503, 83));
            // isHidden() is true only for a control hidden itself, not for one that is merely
            // invisible because its parent is.
            for (QWidget *hidden : {control("Button_Settings"), control("Button_Pause"), control("ButtonHide"),
                                    control("Button_PrevPic"), control("Button_NextPic"), control("spacer")})
                QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
            QVERIFY(m_form->Button_stop->isVisible());
        }
        // The list follows the window's width from then on.
        m_form->resize(621, 460);
        // The window is 100 wider, so the list goes from 503 to 603; its height stays at 83.
        QTRY_COMPARE(m_form->ThreadsListView->geometry(), QRect(0, 34, 603, 83));
    }

    void clickOnPictureFocusesPicturePanel()
    {
        // The focus starts elsewhere, so that finding it on the picture panel afterwards can only
        // come from the click.
        m_form->ThreadsListView->setFocus();
        QTRY_VERIFY(m_form->ThreadsListView->hasFocus());
        QTest::mouseClick(m_form->MainImage, Qt::LeftButton);
        QTRY_VERIFY(m_form->PicPanel->hasFocus());
    }

    void hideShow()
    {
        // One button does both: its caption names what the next click will do, so it reads "Show"
        // while the picture is hidden.
        m_form->ButtonHide->click();
        QVERIFY(!m_form->MainImage->isVisible());
        QVERIFY(!m_form->lbl_picfolder->isVisible());
        QCOMPARE(m_form->ButtonHide->text(), QStringLiteral("Show"));
        m_form->ButtonHide->click();
        QVERIFY(m_form->MainImage->isVisible());
        QVERIFY(m_form->lbl_picfolder->isVisible()); // from now on it follows the picture
        QCOMPARE(m_form->ButtonHide->text(), QStringLiteral("Hide"));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
