// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// What the picture panel shows on screen: the fitted picture centred on the
// panel's colour, the actual size pixel for pixel, transparent parts showing
// the panel, the background colour from the settings dialog, and the
// placeholder of a picture that cannot be shown. Not in the
// ThreadSanitizer set: painting runs on Qt's own threads, whose locks the
// sanitizer cannot see (tst_viewer covers the decoding workers there).

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "PictureFiles.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "preview/PictureView.h"

namespace {

const QColor Red(220, 40, 40);
const QColor Panel(10, 120, 200);

} // namespace

class tst_ViewerPaint : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TmainForm> m_form;

    QImage panel() const { return m_form->PicPanel->grab().toImage(); }
    bool show(const QString &path)
    {
        PreviewList.Append(path);
        m_form->Button_NextPicClick();
        return QTest::qWaitFor([&] { return m_form->Viewer().CurrentPath() == path; }, 5000);
    }

private slots:
    void init()
    {
        const TRunOptions run{m_dir.filePath(QStringLiteral("settings.ini"))};
        m_form = std::make_unique<TmainForm>(run);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_form->SetPicPanelColor(Panel);
    }
    void cleanup() { m_form.reset(); }

    // Fitted and centred; the panel's colour around it.
    void fitted()
    {
        QVERIFY(show(WritePicture(m_dir.filePath(QStringLiteral("wide.png")), QSize(758, 200), Red)));
        const QImage shown = panel(); // 379 x 401: the picture at 379 x 100, rows 150 to 249
        QCOMPARE(shown.pixelColor(189, 200), Red);
        QCOMPARE(shown.pixelColor(189, 145), Panel);
        QCOMPARE(shown.pixelColor(189, 255), Panel);
        QCOMPARE(shown.pixelColor(10, 10), Panel);
    }

    // Actual size: one picture pixel to one screen pixel, from the top left.
    void actualSize()
    {
        QImage image(600, 500, QImage::Format_RGB32);
        image.fill(Red);
        image.setPixelColor(300, 250, Qt::white);
        const QString path = m_dir.filePath(QStringLiteral("dot.png"));
        QVERIFY(image.save(path));
        QVERIFY(show(path));
        QTest::mouseClick(m_form->MainImage, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_COMPARE(m_form->MainImage->Image().size(), QSize(600, 500));
        m_form->PicPanel->horizontalScrollBar()->setValue(200);
        m_form->PicPanel->verticalScrollBar()->setValue(100);
        const QImage shown = panel();
        QCOMPARE(shown.pixelColor(100, 150), QColor(Qt::white));
        QCOMPARE(shown.pixelColor(101, 150), Red);
        QCOMPARE(shown.pixelColor(100, 151), Red);
    }

    // Where the picture is transparent, the panel shows through.
    void transparency()
    {
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                image.setPixelColor(x, y, Red);
        const QString path = m_dir.filePath(QStringLiteral("half.png"));
        QVERIFY(image.save(path));
        QVERIFY(show(path));
        const QImage shown = panel(); // the picture at (139, 150)
        QCOMPARE(shown.pixelColor(189, 170), Red);
        QCOMPARE(shown.pixelColor(189, 230), Panel);
    }

    // A picture that cannot be shown: its placeholder's words, in white on
    // the dark panel, and nothing of the picture before it, in either mode.
    void placeholder_data()
    {
        QTest::addColumn<bool>("actualSize");
        QTest::newRow("fit") << false;
        QTest::newRow("actual size") << true;
    }
    void placeholder()
    {
        QFETCH(bool, actualSize);
        QVERIFY(show(WritePicture(m_dir.filePath(QStringLiteral("before.png")), QSize(300, 300), Red)));
        if (actualSize)
            QTest::mouseClick(m_form->MainImage, Qt::MiddleButton, Qt::NoModifier, QPoint(150, 150));
        QVERIFY(show(m_dir.filePath(QStringLiteral("gone.png"))));
        QCOMPARE(m_form->MainImage->Placeholder(), QStringLiteral("The file is gone."));
        QCOMPARE(m_form->StatusPanels[5]->text(), QStringLiteral("gone.png"));
        const QImage shown = panel();
        int red = 0, light = 0; // the words' pixels, white where not smoothed
        QRect words;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor colour = shown.pixelColor(x, y);
                red += colour == Red;
                if (colour.lightness() > 200) {
                    ++light;
                    words |= QRect(x, y, 1, 1);
                }
            }
        QCOMPARE(red, 0);
        QVERIFY(light > 20);
        // Centred in the panel.
        QVERIFY2((words.center() - shown.rect().center()).manhattanLength() < 12,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(words.x())
                                .arg(words.y())
                                .arg(words.width())
                                .arg(words.height())));
        QCOMPARE(shown.pixelColor(10, 10), Panel);
    }

    // "reset" returns the panel to the button face.
    void resetColour()
    {
        const QColor buttonFace = m_form->palette().color(QPalette::Button);
        QCOMPARE(panel().pixelColor(5, 5), Panel);
        m_form->ResetPicPanelColor();
        QCOMPARE(panel().pixelColor(5, 5), buttonFace);
    }
};

QTEST_MAIN(tst_ViewerPaint)
#include "tst_viewerpaint.moc"
