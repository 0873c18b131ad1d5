// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Shows the main window on an X server as a user would see it and saves a
// picture of the whole screen with ImageMagick's `import`, for looking at the
// viewer (tools/shot-viewer.sh):
//
//     shot_viewer fit OUT.png PICTURE...      the first picture, fitted
//     shot_viewer actual OUT.png PICTURE...   the same in actual size, scrolled
//     shot_viewer gif OUT.png                 an animated GIF, two moments
//     shot_viewer compact OUT.png PICTURE...  the layout after F2
//     shot_viewer notshown OUT.png PICTURE    a damaged file after PICTURE:
//                                             its placeholder (the window only)
//     shot_viewer settings OUT.png            the settings dialog
//     shot_viewer captions OUT.png            each window's caption as the X
//                                             server has it (printed), and the
//                                             "Close?" box

#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include "PictureFiles.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "preview/PictureView.h"
#include "preview/settingsUnit.h"
#include "util/DesignedForms.h"
#include "util/UpDown.h"

namespace {

void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    for (int waited = 0; waited < ms && !done(); waited += 20)
        runLoop(20);
    return done();
}

// The whole screen, or one window.
bool screenshot(const QString &out, QWidget *window = nullptr)
{
    runLoop(400); // let the X server show the last paint
    const QString shown = window ? QString::number(window->winId()) : QStringLiteral("root");
    return QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), shown, out}) == 0;
}

// The window's name as the X server has it.
QString xName(QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_NAME")});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
}

// A ball bouncing across an evening sky, in 12 frames.
QString writeBallGif(const QString &path)
{
    const QSize size(320, 200);
    QList<QImage> frames;
    for (int i = 0; i < 12; ++i) {
        QImage frame(size, QImage::Format_RGB32);
        QPainter painter(&frame);
        QLinearGradient sky(0, 0, 0, size.height());
        sky.setColorAt(0, QColor(40, 60, 150));
        sky.setColorAt(1, QColor(250, 150, 80));
        painter.fillRect(frame.rect(), sky);
        painter.fillRect(0, 170, size.width(), 30, QColor(40, 110, 50));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(250, 230, 60));
        painter.setPen(Qt::NoPen);
        const double t = i / 12.0;
        const int x = int(20 + t * 260), y = int(150 - 120 * std::abs(std::sin(t * 2 * M_PI)));
        painter.drawEllipse(QPoint(x, y), 18, 18);
        painter.end();
        frames << frame;
    }
    return WriteAnimatedGif(path, frames, 12);
}

void middleClick(TmainForm *form)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    form->MainImageMouseUp(&release);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setFont(DesignFont());
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1), out = args.at(2);
    QStringList pictures = args.mid(3);

    QTemporaryDir settings;
    const TRunOptions run{settings.filePath(QStringLiteral("settings.ini"))};
    if (mode == QLatin1String("gif"))
        pictures = {writeBallGif(settings.filePath(QStringLiteral("sunset.gif")))};

    TmainForm form(run);
    form.move(20, 20);
    if (mode == QLatin1String("fit") || mode == QLatin1String("actual") || mode == QLatin1String("notshown"))
        form.resize(900, 640);
    form.show();
    runLoop(300);

    if (mode == QLatin1String("settings")) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        form.SettingsForm->UpDown1->SetPosition(1000);
        form.SettingsForm->show();
        form.SettingsForm->move(form.geometry().center() - form.SettingsForm->rect().center());
        return screenshot(out) ? 0 : 1;
    }
    if (mode == QLatin1String("captions")) {
        std::printf("main: %s\n", qPrintable(xName(&form)));
        QTimer poll;
        int status = 0;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(widget);
                if (!dialog || !dialog->isVisible() || dialog->property("seen").toBool())
                    continue;
                dialog->setProperty("seen", true);
                runLoop(300);
                std::printf("%s: %s\n", dialog->metaObject()->className(), qPrintable(xName(dialog)));
                if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
                    status = screenshot(out) ? 0 : 1;
                    box->button(QMessageBox::No)->click();
                } else {
                    dialog->reject();
                }
            }
        });
        poll.start();
        form.Button_addthread->click();
        form.Button_Settings->click();
        form.close();
        return status;
    }

    if (mode == QLatin1String("notshown")) {
        // As a board's picture cut short would lie in a thread's folder.
        QDir().mkpath(settings.filePath(QStringLiteral("100100")));
        pictures.append(WriteDamagedJpeg(settings.filePath(QStringLiteral("100100/1257064883117.jpg"))));
    }
    for (const QString &picture : pictures)
        PreviewList.Append(picture);
    form.Button_NextPicClick();
    if (!waitFor([&] { return !form.Viewer().CurrentPath().isEmpty(); }))
        return 1;
    if (mode == QLatin1String("notshown")) {
        form.Button_NextPicClick();
        if (!waitFor([&] { return !form.MainImage->Placeholder().isEmpty(); }))
            return 1;
        return screenshot(out, &form) ? 0 : 1;
    }
    if (mode == QLatin1String("actual")) {
        middleClick(&form);
        if (!waitFor([&] { return form.MainImage->Image().size() == form.MainImage->PictureSize(); }))
            return 1;
        QScrollBar *h = form.PicPanel->horizontalScrollBar(), *v = form.PicPanel->verticalScrollBar();
        h->setValue(h->maximum() * 2 / 3);
        v->setValue(v->maximum() / 2);
    }
    if (mode == QLatin1String("compact"))
        form.FormKeyDown(Qt::Key_F2, Qt::NoModifier);
    if (!screenshot(out))
        return 1;
    if (mode == QLatin1String("gif")) {
        runLoop(600);
        QString second = out;
        second.replace(QLatin1String(".png"), QLatin1String("-later.png"));
        if (!screenshot(second))
            return 1;
    }
    return 0;
}
