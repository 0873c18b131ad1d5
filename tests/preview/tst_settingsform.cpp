// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The settings dialog through the real window: its layout, the slideshow's
// wait time with its limits, and the background colour with the colour
// dialog's custom colours.

#include <functional>

#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/mUnit.h"
#include "preview/ViewSettings.h"
#include "preview/settingsUnit.h"
#include "util/UpDown.h"

namespace {

// Runs answer on the colour dialog once it shows, while action runs.
void withColorDialog(QColorDialog *dialog, const std::function<void()> &action,
                     const std::function<void(QColorDialog *)> &answer)
{
    // The colour dialog is expected to block inside action in an event loop of its own, so the
    // answer has to come from a timer that this inner loop serves. The poll lives on the stack and
    // stops when the helper returns, which also ends the lambda's hold on the local references.
    QTimer poll;
    poll.setInterval(10);
    bool answered = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The flag is set before answer runs, so a later tick finds it set and cannot answer
        // twice, even while the dialog is still visible or answer itself handles events.
        if (!answered && dialog->isVisible()) {
            answered = true;
            answer(dialog);
        }
    });
    poll.start();
    action();
    // A failing QVERIFY leaves just this helper. The failure is recorded, but the calling test
    // carries on with whatever answer had filled in by then.
    QVERIFY(answered);
}

} // namespace

// QTest runs init and cleanup around every test function and every data row, so each starts with a
// new window. The directory lives as long as the test object, so all of them name the same
// settings.ini.
class tst_SettingsForm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TmainForm> m_form;
    // Borrowed from m_form, which is also its parent widget. It dangles after cleanup until the
    // next init sets it again.
    TSettingsForm *m_settings = nullptr;

    // Steps through real mouse clicks on the arrows, so the path from button to setting is covered
    // too. The sign of direction picks the arrow; with times 0 nothing is clicked, which the "as
    // started" row relies on.
    void click(int direction, int times = 1)
    {
        QToolButton *arrow =
            direction > 0 ? m_settings->UpDown1->UpButton() : m_settings->UpDown1->DownButton();
        for (int i = 0; i < times; ++i)
            QTest::mouseClick(arrow, Qt::LeftButton);
    }
    // Reads a painted pixel instead of asking for the colour, so it catches a panel whose stored
    // colour changed but which still paints the old one. PicPanelColor() is the counterpart for
    // the stored value.
    QColor panelShows() const
    {
        return m_form->PicPanel->grab().toImage().pixelColor(m_form->PicPanel->rect().center());
    }
    // Opens the colour dialog by its button, notes the colour it starts on
    // and its 16 custom colours, picks another colour and cancels.
    struct TColorDialogShows
    {
        QColor current;
        QList<QColor> custom;
    };
    TColorDialogShows colorDialogShows()
    {
        // Captured by reference in the answer, which runs before withColorDialog returns, so the
        // struct is filled by the time it is handed back.
        TColorDialogShows shows;
        withColorDialog(
            m_settings->ColorDialog1, [this] { m_settings->BitBtn1->click(); },
            [&](QColorDialog *dialog) {
                // Has to be read before red is set below, or the caller would get red instead of
                // the colour the dialog opened with.
                shows.current = dialog->currentColor();
                for (int slot = 0; slot < 16; ++slot)
                    shows.custom << QColorDialog::customColor(slot);
                // Red is picked so that a cancelled choice wrongly kept would show up: callers
                // compare the panel, or the next opening's colour, with something that is not red.
                dialog->setCurrentColor(Qt::red);
                dialog->reject();
            });
        return shows;
    }

private slots:
    void init()
    {
        const TRunOptions run{m_dir.filePath(QStringLiteral("settings.ini"))};
        // The expected texts carry a thousands separator, so the locale is fixed before the window
        // is built, whatever the machine uses. With it 1000 reads "1,000"; cleanup puts the C
        // locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_form = std::make_unique<TmainForm>(run);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_settings = m_form->SettingsForm;
        QVERIFY(m_settings);
        // Shown as the window shows it, but without a nested loop.
        m_settings->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_settings));
    }
    void cleanup()
    {
        // Destroying the window takes the settings dialog along, as its child.
        m_form.reset();
        QLocale::setDefault(QLocale::c());
    }

    void dialog()
    {
        QCOMPARE(m_settings->windowTitle(), QStringLiteral("Settings.."));
        QCOMPARE(m_settings->size(), QSize(297, 261));
        // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
        QCOMPARE(m_settings->minimumSize(), m_settings->maximumSize());
        // The mask strips the hint bits, leaving the window type to compare; the close button hint
        // is checked separately.
        QCOMPARE(m_settings->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(m_settings->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(m_settings->font().pixelSize(), 11);
        QCOMPARE(m_settings->parentWidget(), m_form.get());
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("caption");
        auto row = [](const char *name, QRect rect, const char *caption) {
            QTest::newRow(name) << QString::fromLatin1(name) << rect << QString::fromLatin1(caption);
        };
        // Positions are relative to the parent widget, so those of controls inside a group count
        // from that group's corner. The trailing blank in the caption is part of what is compared.
        row("grpbox_sldshow", {8, 8, 281, 57}, "Slideshow ");
        row("Edit2", {117, 21, 35, 21}, "7");
        // The arrows join the edit without a gap: Edit2 starts at 117 and is 35 wide, which ends
        // at 152.
        row("UpDown1", {152, 21, 16, 21}, "");
        row("grpbox_bg", {8, 71, 281, 58}, "Background");
        row("BitBtn1", {16, 25, 121, 21}, "Background Color..");
        row("Button1", {144, 25, 57, 21}, "reset");
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(QString, caption);
        QWidget *widget = m_settings->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), rect);
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            QCOMPARE(group->title(), caption);
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            QCOMPARE(button->text(), caption);
            // At least 4 pixels must remain beside the text, so a wider font fails here: "reset"
            // may take up to 53 of its button's 57.
            QVERIFY(button->fontMetrics().horizontalAdvance(caption) + 4 <= button->width());
        }
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            QCOMPARE(edit->text(), caption);
            QVERIFY(edit->isReadOnly());
        }
    }

    // The labels show whole and keep clear of the edit.
    void labels()
    {
        QCOMPARE(m_settings->Label4->text(), QStringLiteral("Slideshow wait  time: "));
        QCOMPARE(m_settings->Label3->text(), QStringLiteral("secs"));
        QCOMPARE(m_settings->Label4->pos(), QPoint(8, 24));
        QCOMPARE(m_settings->Label3->pos(), QPoint(174, 24));
        QVERIFY(m_settings->Label4->width() >= m_settings->Label4->sizeHint().width());
        // QRect::right() is x + width - 1. From x = 8 the label may be 109 wide, ending at 116,
        // just before the edit at 117.
        QVERIFY(m_settings->Label4->geometry().right() < m_settings->Edit2->x());
        QCOMPARE(m_settings->Label4->buddy(), m_settings->Edit2);
    }

    // The "Background" group first, then the "Slideshow " group.
    void tabOrder()
    {
        const QList<QWidget *> expected{m_settings->BitBtn1, m_settings->Button1, m_settings->Edit2,
                                        m_settings->UpDown1};
        QWidget *widget = expected.first();
        for (int i = 1; i < expected.size(); ++i) {
            // The focus chain also holds widgets that Tab skips, such as labels, so those without
            // TabFocus are passed over. Stopping at the first widget ends the search after a full
            // round, and the comparison then fails instead of looping forever.
            do
                widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus) && widget != expected.first());
            QCOMPARE(widget, expected[i]);
        }
    }

    void waitTime_data()
    {
        QTest::addColumn<int>("ups");
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<int>("interval");
        QTest::newRow("as started") << 0 << 0 << QStringLiteral("7") << 7000;
        QTest::newRow("one up") << 1 << 0 << QStringLiteral("8") << 8000;
        QTest::newRow("one up, one down") << 1 << 1 << QStringLiteral("7") << 7000;
        // Six steps down from 7 reach 1. The next row clicks three times more and must stay there.
        QTest::newRow("down to the limit") << 0 << 6 << QStringLiteral("1") << 1000;
        QTest::newRow("down past the limit") << 0 << 9 << QStringLiteral("1") << 1000;
        // 7 + 993 = 1000, the upper limit. In the next row the last 7 of 1000 clicks have no
        // effect.
        QTest::newRow("thousands") << 993 << 0 << QStringLiteral("1,000") << 1000000;
        QTest::newRow("up past the limit") << 1000 << 0 << QStringLiteral("1,000") << 1000000;
    }
    void waitTime()
    {
        QFETCH(int, ups);
        QFETCH(int, downs);
        QFETCH(QString, shows);
        QFETCH(int, interval);
        // Ups come before downs, and the timer's interval is the shown number in milliseconds: 8
        // gives 8000.
        click(+1, ups);
        click(-1, downs);
        QCOMPARE(m_settings->Edit2->text(), shows);
        QCOMPARE(m_form->PreviewTimer->interval(), interval);
    }

    // A click at a limit changes nothing.
    void limits()
    {
        QSignalSpy changes(m_settings->UpDown1, &TUpDown::Changed);
        click(-1, 6);
        // One signal per real step: 7 down to 1 makes six.
        QCOMPARE(changes.count(), 6);
        click(-1);
        QCOMPARE(changes.count(), 6);
        // Setting the position from code must not emit Changed either: the count is still 6 after
        // this call and the click at the upper limit.
        m_settings->UpDown1->SetPosition(1000);
        click(+1);
        QCOMPARE(changes.count(), 6);
        QCOMPARE(m_settings->UpDown1->Position(), 1000);
    }

    void separatorOfTheLocale()
    {
        // The locale changes after the window was built, so the text has to be formatted with the
        // default locale at the time of the step. 999 is chosen because one click then brings in
        // the separator.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        m_settings->UpDown1->SetPosition(999);
        click(+1);
        QCOMPARE(m_settings->Edit2->text(), QStringLiteral("1.000"));
    }

    // The edit takes no typing; its Up and Down keys step.
    void keys()
    {
        m_settings->Edit2->setFocus();
        QTest::keyClicks(m_settings->Edit2, QStringLiteral("42"));
        QCOMPARE(m_settings->Edit2->text(), QStringLiteral("7"));
        QTest::keyClick(m_settings->Edit2, Qt::Key_Up);
        QTest::keyClick(m_settings->Edit2, Qt::Key_Up);
        QCOMPARE(m_settings->Edit2->text(), QStringLiteral("9"));
        QTest::keyClick(m_settings->Edit2, Qt::Key_Down);
        QCOMPARE(m_settings->Edit2->text(), QStringLiteral("8"));
        QCOMPARE(m_form->PreviewTimer->interval(), 8000);
        // Page Up is no stepping key here, so the 8 stays.
        QTest::keyClick(m_settings->Edit2, Qt::Key_PageUp);
        QCOMPARE(m_settings->Edit2->text(), QStringLiteral("8"));
    }

    // A change while the slideshow runs starts a fresh countdown of the new length.
    void changeRestartsRunningSlideshow()
    {
        m_form->Button_PauseClick();
        // Lets more than 300 ms of the 7000 pass first. A countdown merely lengthened by a second
        // would then stand below 7700, so the check for more than 7900 after the click tells a
        // restart from an extension.
        QTRY_VERIFY(m_form->PreviewTimer->remainingTime() < 6700);
        click(+1);
        QVERIFY(m_form->PreviewTimer->isActive());
        QVERIFY(m_form->PreviewTimer->remainingTime() > 7900);
    }

    // The dialog keeps its position between openings within a run.
    void reopening()
    {
        click(+1, 3);
        m_settings->close();
        QString shown;
        // Queued before the modal call below, which blocks: the lambda runs in that call's event
        // loop, reads the edit, and closes the dialog so the call can return.
        QTimer::singleShot(0, m_settings, [this, &shown] {
            shown = m_settings->Edit2->text();
            m_settings->close();
        });
        m_form->Button_SettingsClick(); // modal, as the button opens it
        QCOMPARE(shown, QStringLiteral("10"));
        QCOMPARE(m_form->PreviewTimer->interval(), 10000);
    }

    // The values go into the controls and come back out as they went in.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<QStringList>("custom");
        // A list with gaps and an eight-F entry: it must come back as given, neither filled up to
        // 16 slots nor tidied.
        const QStringList someSlots = {QStringLiteral("ColorA=123456"), QStringLiteral("ColorE=FFFFFFFF")};
        // The invalid QColor stands for "no panel colour set"; the test then leaves the optional
        // PanelColor at its default.
        QTest::newRow("built in") << 7 << QColor() << TViewSettings().CustomColors;
        QTest::newRow("lowest, coloured") << 1 << QColor(10, 120, 200) << someSlots;
        QTest::newRow("highest, no custom colours") << 1000 << QColor(Qt::black) << QStringList();
    }
    void valuesRoundTrip()
    {
        QFETCH(int, seconds);
        QFETCH(QColor, panel);
        QFETCH(QStringList, custom);
        TViewSettings values;
        values.SlideshowSeconds = seconds;
        if (panel.isValid())
            values.PanelColor = panel;
        values.CustomColors = custom;
        m_settings->SetValues(values);
        // Formatted through the default locale, so the row with 1000 expects "1,000".
        QCOMPARE(m_settings->Edit2->text(), QLocale().toString(seconds));
        QCOMPARE(m_settings->CustomColors, custom);
        QVERIFY(m_settings->Values() == values);
    }

    // The window keeps what the dialog changed and passes it in at the next
    // opening, whatever the controls held meanwhile.
    void reopeningShowsTheWindowsSettings()
    {
        click(+1, 2);
        withColorDialog(
            m_settings->ColorDialog1, [this] { m_settings->BitBtn1->click(); },
            [](QColorDialog *dialog) {
                QColorDialog::setCustomColor(0, QColor(0x12, 0x34, 0x56));
                dialog->setCurrentColor(QColor(10, 120, 200));
                dialog->accept();
            });
        const TViewSettings kept = m_settings->Values();
        QCOMPARE(kept.SlideshowSeconds, 9);
        QCOMPARE(kept.PanelColor, std::optional<QColor>(QColor(10, 120, 200)));
        // Entries are written blue, green, red, and letter A is slot 0: red 12, green 34, blue 56
        // becomes 563412.
        QCOMPARE(kept.CustomColors.first(), QStringLiteral("ColorA=563412"));
        m_settings->close();

        // Puts the defaults into the controls while the dialog is closed. If the window did not
        // pass its own settings in on opening, the dialog would show 7 seconds instead of 9.
        m_settings->SetValues(TViewSettings());
        TViewSettings shown;
        QTimer::singleShot(0, m_settings, [this, &shown] {
            shown = m_settings->Values();
            m_settings->close();
        });
        m_form->Button_SettingsClick();
        QVERIFY(shown == kept);
        QCOMPARE(m_form->PreviewTimer->interval(), 9000);
        QCOMPARE(m_form->PicPanelColor(), QColor(10, 120, 200));
    }

    void customColorsGoIn()
    {
        const TColorDialogShows shows = colorDialogShows();
        // Without a panel colour of its own the dialog starts on black, although the panel shows
        // the palette's button colour.
        QCOMPARE(shows.current, QColor(Qt::black));
        // Slots E to P have no entry.
        QCOMPARE(shows.custom.mid(0, 5),
                 (QList<QColor>{QColor(238, 255, 255), QColor(214, 224, 240), QColor(255, 242, 238),
                                QColor(240, 218, 214), QColor(Qt::white)}));
        QCOMPARE(shows.custom.last(), QColor(Qt::white));
        // Cancelled: the list and the panel stay as they were.
        QCOMPARE(m_settings->CustomColors,
                 (QStringList{QStringLiteral("ColorA=FFFFEE"), QStringLiteral("ColorB=F0E0D6"),
                              QStringLiteral("ColorC=EEF2FF"), QStringLiteral("ColorD=D6DAF0")}));
        QCOMPARE(m_form->PicPanelColor(), m_form->palette().color(QPalette::Button));
    }

    // Confirmed: the panel takes the colour, and all 16 slots are written
    // back, a slot the user defined with its new colour, an empty one as
    // eight F digits.
    void confirmedColorAndWriteBack()
    {
        // Taken before any colour is set, as the painted look that "reset" has to bring back at
        // the end.
        const QColor buttonFace = panelShows();
        withColorDialog(
            m_settings->ColorDialog1, [this] { m_settings->BitBtn1->click(); },
            [](QColorDialog *dialog) {
                // Slot 1 already had an entry (ColorB) and slot 4 had none (ColorE), so both an
                // overwritten and a newly defined slot are covered.
                QColorDialog::setCustomColor(1, QColor(0x12, 0x34, 0x56));
                QColorDialog::setCustomColor(4, QColor(0x01, 0x02, 0x03));
                dialog->setCurrentColor(QColor(10, 120, 200));
                dialog->accept();
            });
        QCOMPARE(m_form->PicPanelColor(), QColor(10, 120, 200));
        QCOMPARE(panelShows(), QColor(10, 120, 200));
        QStringList expected{QStringLiteral("ColorA=FFFFEE"), QStringLiteral("ColorB=563412"),
                             QStringLiteral("ColorC=EEF2FF"), QStringLiteral("ColorD=D6DAF0"),
                             QStringLiteral("ColorE=030201")};
        // F to P are the 11 slots left undefined; with the five entries above they make 16.
        for (char slot = 'F'; slot <= 'P'; ++slot)
            expected << QStringLiteral("Color") + QLatin1Char(slot) + QStringLiteral("=FFFFFFFF");
        QCOMPARE(m_settings->CustomColors, expected);

        // The next opening starts on the colour confirmed and shows the slots
        // as written back; cancelling changes nothing.
        const TColorDialogShows shows = colorDialogShows();
        QCOMPARE(shows.current, QColor(10, 120, 200));
        QCOMPARE(shows.custom.at(1), QColor(0x12, 0x34, 0x56));
        QCOMPARE(shows.custom.at(4), QColor(0x01, 0x02, 0x03));
        // Slot 5 was written back as FFFFFFFF and must read as an empty white slot again.
        QCOMPARE(shows.custom.at(5), QColor(Qt::white));
        QCOMPARE(m_form->PicPanelColor(), QColor(10, 120, 200));
        QCOMPARE(m_settings->CustomColors, expected);

        // "reset": the button face again; the colour dialog keeps its colour.
        m_settings->Button1->click();
        QCOMPARE(m_form->PicPanelColor(), m_form->palette().color(QPalette::Button));
        // The stored colour and the painted pixel are both checked, since the reset has to repaint
        // the panel too.
        QCOMPARE(panelShows(), buttonFace);
        // The colour here is the one last confirmed, which also shows that the red picked and
        // cancelled in the opening before was not kept.
        QCOMPARE(colorDialogShows().current, QColor(10, 120, 200));
    }
};

QTEST_MAIN(tst_SettingsForm)
#include "tst_settingsform.moc"
