// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The window beside a desktop's tray and notification service, for the
// user guide's pictures (tools/screenshot-desktop.sh runs it on a virtual X
// server with trayer and dunst): three threads on a local server, one whose
// page is gone, one whose checks fail, one with a picture refused. For each
// picture it prints "shoot NAME X Y WIDTH HEIGHT" (the screen's area to take)
// and waits for a line on its standard input before it goes on.
//
//     shot_desktop

#include <cstdio>
#include <iostream>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "TestServer.h"
#include "app/mUnit.h"
#include "core/SharedState.h"
#include "util/DesignedForms.h"
#include "util/TickCount.h"
#include "watch/CheckThread.h"
#include "watch/ThreadListView.h"

using namespace Qt::StringLiterals;

namespace {

TTestServer::TRoute answer(int status, const QByteArray &body, const QByteArray &type = "text/html")
{
    TTestServer::TRoute route;
    route.status = status;
    route.body = body;
    route.headers = {{"Content-Type", type}};
    return route;
}

QByteArray pngPicture(const QColor &color)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Prints where to shoot and waits until the picture is taken.
void shoot(const char *name, const QRect &area)
{
    QCoreApplication::processEvents();
    QTest::qWait(600);
    std::printf("shoot %s %d %d %d %d\n", name, area.x(), area.y(), area.width(), area.height());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

void checkAndWait(TThreadRow *row, const TBoardSettings &board)
{
    StartCheckWorker(row->Data, board, SystemTicks());
    if (!QTest::qWaitFor([&] { return row->Data->ChecksRunning.load() == 0; }, 10000))
        std::fprintf(stderr, "shot_desktop: a check did not end\n");
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Quorvex"_s);
    QApplication::setFont(DesignFont());

    TTestServer server;
    const QString base = server.url(u"/"_s);
    QByteArray page = "<html><body>";
    for (int n = 1; n <= 3; ++n)
        page += "<a href=\"" + base.toUtf8() + "src/16" + QByteArray::number(n) + ".png\">file</a>";
    server.setRoute(u"/b/res/4812"_s, answer(200, page + "</body></html>"));
    server.setRoute(u"/src/161.png"_s, answer(200, pngPicture(QColor(0x74, 0xc0, 0xfc)), "image/png"));
    server.setRoute(u"/src/162.png"_s, answer(200, pngPicture(QColor(0x37, 0xb2, 0x4d)), "image/png"));
    server.setRoute(u"/src/163.png"_s, answer(403, "forbidden"));
    server.setRoute(u"/b/res/4815"_s, answer(503, "<html>busy</html>"));
    server.setRoute(u"/b/res/4790"_s, answer(404, "<html><h2>404 - Not Found</h2></html>"));

    // A plain desktop below the tray's edge, under every other window.
    QWidget desktop(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry().adjusted(0, 24, 0, 0));
    desktop.setStyleSheet(u"background: #dde3ea"_s);
    desktop.show();

    QTemporaryDir dir;
    TmainForm form(TRunOptions(dir.filePath(u"settings.ini"_s)));
    form.move(40, 60);
    form.resize(640, 360);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    form.MainSplitter->setSizes({300, 340});

    TThreadWatcher &threads = form.Threads();
    TThreadRow *pictures = threads.AppendThread(server.url(u"/b/res/4812"_s), dir.filePath(u"4812"_s), 60);
    TThreadRow *failing = threads.AppendThread(server.url(u"/b/res/4815"_s), dir.filePath(u"4815"_s), 30);
    TThreadRow *gone = threads.AppendThread(server.url(u"/b/res/4790"_s), dir.filePath(u"4790"_s), 30);
    QDir().mkpath(dir.filePath(u"4812"_s));
    checkAndWait(pictures, form.Board());
    for (int n = 0; n < FailingAfterChecks; ++n)
        checkAndWait(failing, form.Board());
    checkAndWait(gone, form.Board());
    // The notification is due a second after the news; the tray icon's tooltip and the next tick after that.
    QTest::qWait(2500);
    form.Button_NextPicClick();
    shoot("notification", QRect());

    const QRect row = form.ThreadsListView->visualItemRect(failing);
    const QPoint at = form.ThreadsListView->viewport()->mapToGlobal(row.center());
    QToolTip::showText(at, failing->toolTip(0), form.ThreadsListView->viewport());
    QTest::qWait(300);
    shoot("failing-row", form.frameGeometry());
    QToolTip::hideText();

    QMenu &menu = form.Tray().Menu();
    const QRect icon = form.Tray().Icon().geometry();
    menu.popup(icon.bottomRight() + QPoint(1 - menu.sizeHint().width(), 4));
    QTest::qWait(300);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect tray(screen.right() - 199, 0, 200, 24); // trayer's panel

    shoot("tray-menu", tray.united(menu.geometry()).adjusted(0, 0, 0, 8));
    menu.hide();
    return 0;
}
