// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The program itself, app/main.cpp with its main renamed, driven from inside to
// a busy moment and closed there with Yes: a page check held in its body, a
// picture download held in its body or the server's file name box up, the
// settings dialog open, a picture being decoded. tst_shutdown starts it as a
// child process, serves it the pages and pictures, and watches it end.
//
// Set by the parent in the environment:
//   QUORVEX_SHUTDOWN_SETTINGS  the settings.ini to use
//   QUORVEX_SHUTDOWN_FOLDER    the download folder typed into the add dialog
//   QUORVEX_SHUTDOWN_THREADS   thread page URLs, separated by blanks, added in order
//   QUORVEX_SHUTDOWN_WANT      what must be under way at the close, separated by
//                              commas: check, download, box, decode, settings,
//                              stuck (the decode waits in a read of its file
//                              that never ends, as on a disk that stopped
//                              answering)
//   QUORVEX_SHUTDOWN_CLOSE     how the close is asked for: "button" (the window
//                              system's close request, as the title bar's close
//                              button sends it), "direct" (QWidget::close), or a
//                              signal the process sends itself: "SIGTERM",
//                              "SIGINT" or "SIGHUP" (no box may come up then)
//
// What it reports on standard output, one line each, times in nanoseconds of
// the monotonic clock:
//   setup-done                the threads are added (and the settings dialog is
//                             open when wanted): the parent may let the pictures come
//   confirmed <t> check=<0|1> download=<0|1> box=<0|1> decode=<0|1> settings=<0|1> stuck=<0|1>
//                             Yes is pressed (or the signal sent) now; what was
//                             under way at that moment
//   loop-ended <t>            the event loop is ending (aboutToQuit)
//   window-destroyed <t>      the main window's destruction begins (before its
//                             children, the picture loader among them, go)
//   loader-destroyed <t>      the picture loader has gone, after its wait for
//                             the decodes still running
//   box <text>                another message box came up after the confirmation
//   timeout <what>            what never came about; the program ends with code 3

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>

#include "app/Settings.h"
#include "app/mUnit.h"
#include "core/PreviewList.h"
#include "core/SharedState.h"
#include "download/Dispatcher.h"

#define main QuorvexMain
#include "app/main.cpp"
#undef main

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include "watch/TchanThread.h"
#include "download/PartFile.h"
#include "preview/PictureLoader.h"
#include "preview/settingsUnit.h"
#include "watch/ThreadListView.h"
#include "watch/addUnit.h"

#include "HeldReads.h"

namespace {

qint64 MonotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void Report(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The program's window, or null before it is made and once its destruction
// has begun.
TmainForm *theWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TmainForm *>(widget))
            return form;
    return nullptr;
}

// How long the driver waits for the situation it is told to set up.
constexpr int SetupTimeoutMs = 60000;

class TShutdownDriver final : public QObject
{
public:
    TShutdownDriver()
    {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        m_folder = env.value(QStringLiteral("QUORVEX_SHUTDOWN_FOLDER"));
        m_threads = env.value(QStringLiteral("QUORVEX_SHUTDOWN_THREADS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        m_want = env.value(QStringLiteral("QUORVEX_SHUTDOWN_WANT")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QString close = env.value(QStringLiteral("QUORVEX_SHUTDOWN_CLOSE"));
        m_directClose = close == QLatin1String("direct");
        m_signal = close == QLatin1String("SIGTERM")  ? SIGTERM
                   : close == QLatin1String("SIGINT") ? SIGINT
                   : close == QLatin1String("SIGHUP") ? SIGHUP
                                                      : 0;
        // The picture the user steps to, before it comes; never released.
        if (wants("stuck"))
            m_stuck = std::make_unique<THeldReads>(m_folder + QStringLiteral("/big.png"));

        qApp->installEventFilter(this);
        connect(qApp, &QCoreApplication::aboutToQuit, this,
                [] { Report(QStringLiteral("loop-ended %1").arg(MonotonicNs())); });
        m_clock.start();
        m_poll.setInterval(10);
        connect(&m_poll, &QTimer::timeout, this, &TShutdownDriver::step);
        // The first step comes once the event loop runs, the window shown.
        m_poll.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *box = qobject_cast<QMessageBox *>(watched);
            if (box && box->windowTitle() == QLatin1String("Close?") && !m_signal)
                QTimer::singleShot(0, box, [this, box] { confirm(box); });
            else if (box && m_confirmed)
                QTimer::singleShot(0, box, [box] {
                    Report(QStringLiteral("box ") + box->text());
                    box->reject();
                });
        }
        return false;
    }

private:
    enum class TStage { AddThreads, OpenSettings, WaitForWork, Closing };

    bool wants(const char *what) const { return m_want.contains(QLatin1String(what)); }

    void step()
    {
        TmainForm *form = theWindow();
        if (!form || m_busy)
            return;
        if (m_clock.elapsed() > SetupTimeoutMs && m_stage != TStage::Closing) {
            Report(QStringLiteral("timeout ") + missing().join(QLatin1Char(',')));
            std::_Exit(3);
        }
        switch (m_stage) {
        case TStage::AddThreads:
            if (m_added < m_threads.size()) {
                addThread(form, m_threads.at(m_added));
                return;
            }
            m_stage = TStage::OpenSettings;
            return;
        case TStage::OpenSettings:
            m_stage = TStage::WaitForWork;
            if (wants("settings")) {
                // The dialog's own event loop runs from here on; this timer
                // goes on firing inside it.
                QTimer::singleShot(0, form, [this, form] {
                    Report(QStringLiteral("setup-done"));
                    m_busy = false;
                    form->Button_Settings->click();
                });
                m_busy = true;
                return;
            }
            Report(QStringLiteral("setup-done"));
            return;
        case TStage::WaitForWork:
            if (wants("decode") && !wants("settings") && !m_stepped && !firstPicture().isEmpty()) {
                // The user steps to the downloaded picture.
                m_stepped = true;
                form->Button_NextPic->click();
            }
            if (!missing().isEmpty())
                return;
            m_stage = TStage::Closing;
            if (m_signal) {
                reportConfirmed();
                ::kill(getpid(), m_signal);
            } else if (m_directClose)
                form->close();
            else
                form->windowHandle()->close();
            return;
        case TStage::Closing:
            return;
        }
    }

    // Adds a thread through the add dialog, as the user does: the URL comes
    // from the clipboard, the folder is typed, "Add" is pressed.
    void addThread(TmainForm *form, const QString &url)
    {
        QGuiApplication::clipboard()->setText(url);
        m_busy = true;
        QTimer::singleShot(0, form, [form] { form->Button_addthread->click(); });
        auto *filler = new QTimer(this);
        filler->setInterval(10);
        connect(filler, &QTimer::timeout, this, [this, form, filler] {
            TAddForm *dialog = form->findChild<TAddForm *>();
            if (!dialog || !dialog->isVisible())
                return;
            filler->deleteLater();
            dialog->cb_dir->setEditText(m_folder);
            dialog->Button_add->click();
            ++m_added;
            m_busy = false;
        });
        filler->start();
    }

    QString firstPicture() const
    {
        return PreviewList.At(0);
    }

    bool checkReading() const
    {
        TThreadListView *list = theWindow()->ThreadsListView;
        for (int i = 0; i < list->RowCount(); ++i) {
            if (list->Row(i)->Data->Status() == StatusChecking)
                return true;
        }
        return false;
    }

    // A temporary file of a download, with some of the body in it.
    bool downloadInBody() const
    {
        const QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &file : files)
            if (IsTemporaryFileName(file.fileName()) && file.size() > 0)
                return Dispatcher().IsWorking();
        return false;
    }

    // The box with the file name a server gave.
    bool serverNameBoxUp() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget);
                box && box->isVisible() && box->windowTitle() == QLatin1String("Quorvex"))
                return true;
        return false;
    }

    bool decoding() const
    {
        const QString path = firstPicture();
        const auto *loader = theWindow()->findChild<TPictureLoader *>(QStringLiteral("PictureLoader"));
        // Fit mode: the picture is decoded for the panel's size.
        return !path.isEmpty() && loader && loader->Busy({path, theWindow()->PicPanel->size()});
    }

    bool settingsOpen() const { return theWindow()->SettingsForm && theWindow()->SettingsForm->isVisible(); }

    bool stuckInRead() const { return m_stuck && m_stuck->WaitForReader(0); }

    QStringList missing() const
    {
        QStringList missing;
        if (wants("check") && !checkReading())
            missing << QStringLiteral("check");
        if (wants("download") && !downloadInBody())
            missing << QStringLiteral("download");
        if (wants("box") && !serverNameBoxUp())
            missing << QStringLiteral("box");
        if (wants("decode") && !decoding())
            missing << QStringLiteral("decode");
        if (wants("settings") && !settingsOpen())
            missing << QStringLiteral("settings");
        if (wants("stuck") && !stuckInRead())
            missing << QStringLiteral("stuck");
        return missing;
    }

    // Presses Yes in "Close?", noting what was under way at that moment.
    void confirm(QMessageBox *box)
    {
        if (!box->isVisible())
            return;
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        if (!yes) {
            Report(QStringLiteral("timeout a Yes button in Close?"));
            std::_Exit(3);
        }
        reportConfirmed();
        yes->click();
    }

    // Notes the moment of the confirmation and what was under way then.
    void reportConfirmed()
    {
        const QString state = QStringLiteral("check=%1 download=%2 box=%3 decode=%4 settings=%5 stuck=%6")
                                  .arg(int(checkReading()))
                                  .arg(int(downloadInBody()))
                                  .arg(int(serverNameBoxUp()))
                                  .arg(int(decoding()))
                                  .arg(int(settingsOpen()))
                                  .arg(int(stuckInRead()));
        m_confirmed = true;
        m_poll.stop();
        // The window goes once main has waited for the download workers; the
        // picture loader, one of its children, waits for the decodes.
        connect(theWindow(), &QObject::destroyed,
                [] { Report(QStringLiteral("window-destroyed %1").arg(MonotonicNs())); });
        if (auto *loader = theWindow()->findChild<TPictureLoader *>(QStringLiteral("PictureLoader")))
            connect(loader, &QObject::destroyed,
                    [] { Report(QStringLiteral("loader-destroyed %1").arg(MonotonicNs())); });
        Report(QStringLiteral("confirmed %1 ").arg(MonotonicNs()) + state);
    }

    QString m_folder;
    QStringList m_threads;
    QStringList m_want;
    bool m_directClose = false;
    int m_signal = 0;
    TStage m_stage = TStage::AddThreads;
    qsizetype m_added = 0;
    bool m_busy = false;
    bool m_stepped = false;
    bool m_confirmed = false;
    QTimer m_poll;
    QElapsedTimer m_clock;
    std::unique_ptr<THeldReads> m_stuck;
};

// Made as the application object is, before the program creates its window
// (and reads settings.ini); it goes with the application object.
void InstallDriver()
{
    (new TShutdownDriver)->setParent(qApp);
}
Q_COREAPP_STARTUP_FUNCTION(InstallDriver)

} // namespace

int main(int argc, char *argv[])
{
    return QuorvexMain(argc, argv);
}
