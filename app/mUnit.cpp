// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/mUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QWheelEvent>

#include "app/LinkOffers.h"
#include "app/QuitSignals.h"
#include "app/SessionKeeper.h"
#include "app/Settings.h"
#include "core/RecentFolders.h"
#include "download/Dispatcher.h"
#include "download/DownloadQueue.h"
#include "preview/PictureView.h"
#include "preview/settingsUnit.h"
#include "util/Anchors.h"
#include "util/DesignedForms.h"
#include "util/DesktopOpener.h"
#include "util/Errors.h"
#include "util/PlainBox.h"
#include "util/TickCount.h"
#include "watch/ThreadListView.h"

// Assembles the main window from its subsystems, routes input to them and shuts them down. The
// constructor builds the controls first, then the objects that work on them, with FormCreate() in
// between for the shared lists, the viewer and the settings. Signals reach the handlers through
// command(), which turns an exception into an error box; keys, the wheel and the picture's mouse
// buttons come through eventFilter(). Closing runs through closeEvent() to FormClose(), whose
// m_shutDown marks the shared lists as released and makes later closes pass at once.
void ShowErrorBox(QWidget *owner, const QString &message)
{
    // The test compares character codes: letters and digits lie above '.', while '!' and ')' lie
    // below it. So "Disk full" becomes "Disk full.", "Disk full." stays as it is, and an empty
    // message is not looked into.
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    ShowPlainBox(owner, QMessageBox::Critical, QCoreApplication::translate("Quorvex", "Quorvex"), text);
}

TmainForm::TmainForm(const TRunOptions &options, QWidget *parent) : QWidget(parent), m_settings(options)
{
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(tr("Quorvex v1.3"));
    setFont(DesignFont());
    // Designed minimum outer size 233 x 291, less the usual window frame.
    setMinimumSize(233 - 16, 291 - 38);
    resize(DesignWidth, DesignHeight);
    // Centred on the desktop.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(DesignWidth / 2, DesignHeight / 2));

    // Before FormCreate makes the shared lists: no check runs without it.
    SetDownloadPort(&DispatcherPort());
    // The control pointers have no value until this has run, and the panel and the watcher below
    // take references through them.
    buildControls();
    buildMenus();
    m_downloads = std::make_unique<TDownloadPanel>(*this, *Button_stop, *Button_Cancel, *ProgressBar_Pic,
                                                   *StatusPanels[0]);
    m_watcher = std::make_unique<TThreadWatcher>(*this, *ThreadsListView, *ThreadsPopupMenu,
                                                 m_settings.Board(), m_settings.Clock());
    // The handlers look up m_viewer and m_tray when they run, not when they are connected, so they
    // may be connected before FormCreate() and the lines after it make those objects.
    connectHandlers();
    FormCreate();
    m_tray = std::make_unique<TTray>(*this, *Button_stop, m_watcher->Model(), m_settings.Clock(),
                                     m_settings.NotificationsOn());
    m_session = std::make_unique<TSessionKeeper>(*this, m_settings.SessionFile(), m_settings.Board().Client,
                                                 m_settings.Clock());
    // Comes last, when the watcher, the viewer, the tray and the loaded settings are all in place
    // for a session that is brought back.
    if (m_settings.View().KeepSession)
        m_session->Start();
}

// Runs while the members still exist; they then go in reverse order of declaration: session, tray,
// link offers, viewer, watcher, downloads, settings. The dispatcher is not owned by the window, so
// it is taken off the run's clock, which FormCreate() gave it, and put back on the system's.
TmainForm::~TmainForm()
{
    ForgetWindow(this);
    Dispatcher().SetClock(SystemTicks());
}

// Runs a command; an error it does not catch ends it with the standard error box.
template <typename Command> void runCommand(TmainForm *form, const Command &run)
{
    // Qt does not support an exception leaving a slot or an event handler, so errors stop here and
    // the event loop goes on after the box. An exception that is neither a TError nor a
    // std::exception still passes through.
    try {
        run();
    } catch (const TError &error) {
        ShowErrorBox(form, error.message());
    } catch (const std::exception &error) {
        ShowErrorBox(form, QString::fromLocal8Bit(error.what()));
    }
}

// A command handler of the window, run as runCommand runs it.
template <typename Handler, typename... Args> auto command(TmainForm *form, Handler handler, Args... args)
{
    // The outer lambda outlives this call and so copies the handler and its arguments; the inner
    // one is run on the spot and may refer to them. Taking no parameters, the result also fits
    // signals that carry some, such as clicked(bool).
    return [form, handler, args...] { runCommand(form, [&] { (form->*handler)(args...); }); };
}

void TmainForm::connectHandlers()
{
    connect(Button_Cancel, &QPushButton::clicked, this, command(this, &TmainForm::Button_CancelClick));
    connect(Button_stop, &QPushButton::clicked, this, command(this, &TmainForm::Button_stopClick));
    connect(Button_addthread, &QPushButton::clicked, this, command(this, &TmainForm::Button_addthreadClick));
    connect(Button_Settings, &QPushButton::clicked, this, command(this, &TmainForm::Button_SettingsClick));
    connect(Button_Pause, &QPushButton::clicked, this, command(this, &TmainForm::Button_PauseClick));
    connect(ButtonHide, &QPushButton::clicked, this, command(this, &TmainForm::ButtonHideClick));
    connect(Button_PrevPic, &QPushButton::clicked, this, command(this, &TmainForm::Button_PrevPicClick));
    connect(Button_NextPic, &QPushButton::clicked, this, command(this, &TmainForm::Button_NextPicClick));
    connect(TimerStatus, &QTimer::timeout, this, command(this, &TmainForm::TimerStatusTimer));
    connect(PreviewTimer, &QTimer::timeout, this, command(this, &TmainForm::PreviewTimerTimer));

    connect(Openurlonbrowser1, &QAction::triggered, this, command(this, &TmainForm::Openurlonbrowser1Click));
    connect(Opendownloadfolder1, &QAction::triggered, this,
            command(this, &TmainForm::Opendownloadfolder1Click));
    connect(Checkthread1, &QAction::triggered, this, command(this, &TmainForm::Checkthread1Click));
    connect(Changechecktime1, &QAction::triggered, this, command(this, &TmainForm::Changechecktime1Click));
    connect(delete1, &QAction::triggered, this, command(this, &TmainForm::delete1Click));
    connect(url1, &QAction::triggered, this, command(this, &TmainForm::url1Click));
    connect(downloadfolder1, &QAction::triggered, this, command(this, &TmainForm::downloadfolder1Click));
    connect(ThreadsListView, &TThreadListView::rowMenuRequested, this, [this] { m_watcher->OpenRowMenu(); });

    connect(picPopupMenu, &QMenu::aboutToShow, this, command(this, &TmainForm::picPopupMenuPopup));
    connect(ShellOpen1, &QAction::triggered, this, command(this, &TmainForm::ShellOpen1Click));
    connect(OpenFolder1, &QAction::triggered, this, command(this, &TmainForm::OpenFolder1Click));
    connect(Delete2, &QAction::triggered, this, command(this, &TmainForm::Delete2Click));
    connect(Properties1, &QAction::triggered, this, command(this, &TmainForm::Properties1Click));
    connect(showpath1, &QAction::triggered, this, command(this, &TmainForm::showpath1Click));

    // Links handed over reach the add command one hand-over at a time.
    setAcceptDrops(true);
    // Links offered after FormClose() went through are dropped, because the shared lists have been
    // released by then.
    m_linkOffers = std::make_unique<TLinkOffers>([this](const QStringList &links) {
        if (!m_shutDown)
            runCommand(this, [&] { m_watcher->AddThreads(links); });
    });

    // The window sees every key before the focused control.
    qApp->installEventFilter(this);
}

// Installed on the application, so it sees events for objects of other windows too; each branch
// therefore checks the receiver first. Wheel turns in this window are swallowed by returning true,
// while keys and mouse buttons are acted on and still go on to their control.
bool TmainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Null where the receiver is no widget, such as the native window object that gets a key
        // before the focused widget does.
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // A key the focused control ignores is offered to its parents as the
        // same event; the window acts on it once, at its first receiver.
        const bool propagated = key == m_lastKey && key->timestamp() == m_lastKeyTime && m_lastKeyReceiver &&
                                widget && widget != m_lastKeyReceiver &&
                                widget->isAncestorOf(m_lastKeyReceiver);
        // Dialogs and message boxes are windows of their own, so keys typed there do not step the
        // preview or change the layout.
        if (widget && widget->window() == this) {
            // The address is kept for comparison and not read through, as the event is gone after
            // its delivery. A later event may get the same address, hence the time and the
            // receiver beside it. The receiver moves up with the key: from the thread list to its
            // panel to the window, each is an ancestor of the one before, so FormKeyDown() runs
            // for the list alone.
            m_lastKey = key;
            m_lastKeyTime = key->timestamp();
            m_lastKeyReceiver = widget;
            if (!propagated)
                FormKeyDown(key->key(), key->modifiers());
        }
    }
    if (event->type() == QEvent::Wheel) {
        // The wheel steps the preview wherever it turns in the window and
        // scrolls nothing.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this) {
            // The vertical part is in eighths of a degree: a usual mouse notch gives 120, or -120
            // when turned towards the user.
            const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
            runCommand(this, [&] { m_viewer->WheelTurned(delta.y()); });
            return true;
        }
    }
    if (watched == MainImage && event->type() == QEvent::MouseButtonPress)
        command(this, &TmainForm::MainImageMouseDown, static_cast<QMouseEvent *>(event))();
    if (watched == MainImage && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release counts as a click where the pointer is still over the picture; dragging off it
        // first avoids the click. The position is relative to MainImage, as is its rect().
        // MainImageMouseUp() gets the release in either case, with any button.
        if (mouse->button() == Qt::LeftButton && MainImage->rect().contains(mouse->position().toPoint()))
            MainImageClick();
        command(this, &TmainForm::MainImageMouseUp, mouse)();
    }
    // Resizes can come before FormCreate() has made the viewer, which is why PicPanelResize()
    // tests for it.
    if (watched == PicPanel && event->type() == QEvent::Resize)
        PicPanelResize();
    return QWidget::eventFilter(watched, event);
}

void TmainForm::OfferLinks(const QStringList &links)
{
    m_linkOffers->Offer(links);
}

void TmainForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only where the drag was accepted on entering, so the event is handled
    // here already; the returned links are left unused until dropEvent().
    TakeDroppedLinks(*event);
}

void TmainForm::dropEvent(QDropEvent *event)
{
    OfferLinks(TakeDroppedLinks(*event));
}

void TmainForm::FormCreate()
{
    StartTick = m_settings.Clock()->Now();
    Dispatcher().SetClock(m_settings.Clock());
    CreateSharedLists(this);
    DownloadQueue.Open();
    CheckingStopped = false;

    // The controls are matched to the struct's fields by position, so their order here must follow
    // its declaration. Status panels 2 to 5 are the viewer's; panel 0 went to the download panel.
    m_viewer = std::make_unique<TViewer>(
        TViewerControls{this, PicPanel, MainImage, lbl_picfolder, StatusPanels[2], StatusPanels[3],
                        StatusPanels[4], StatusPanels[5], Button_Pause, PreviewTimer, picPopupMenu, Delete2});
    connect(m_viewer.get(), &TViewer::PictureShown, this, &TmainForm::PictureShown);
    SettingsForm = new TSettingsForm(this);
    // A change in the dialog is kept here and shown at once.
    connect(SettingsForm, &TSettingsForm::Edited, this, [this] {
        // Both switches are compared with the settings still in force, so SetViewSettings() has to
        // come after them. If only Notifications changed, only that is saved and the tray
        // switched. A failed save shows its box, yet the change holds for this run. Turning
        // KeepSession off does not stop the session here; FormClose() passes the value on to it.
        const bool keep = SettingsForm->Values().KeepSession;
        if (keep != m_settings.View().KeepSession) {
            runCommand(this, [&] { m_settings.SaveKeepSession(keep); });
            if (keep)
                m_session->Start();
        }
        const bool notify = SettingsForm->Values().Notifications;
        if (notify != m_settings.View().Notifications) {
            runCommand(this, [&] { m_settings.SaveNotifications(notify); });
            m_tray->SetNotificationsOn(notify);
        }
        SetViewSettings(SettingsForm->Values());
    });
    // Pages, folders and pictures open through xdg-open, which inherits no
    // descriptor of ours; a quit signal closes the program properly.
    new TDesktopOpener(this);
    connect(new TQuitSignals(this), &TQuitSignals::quitRequested, this, &TmainForm::CloseOnSignal);

    m_settings.Load();
    // No settings were applied before, so default values serve as the previous ones.
    m_viewer->ApplySettings(m_settings.View(), TViewSettings());
}

void TmainForm::SetViewSettings(const TViewSettings &view)
{
    // A copy, because SetView() replaces the values it is taken from and the viewer needs old and
    // new side by side.
    const TViewSettings before = m_settings.View();
    m_settings.SetView(view);
    m_viewer->ApplySettings(m_settings.View(), before);
}

bool TmainForm::FormClose()
{
    // A close that comes after the shutdown passes without a second question or a second release.
    if (m_shutDown)
        return true;
    if (!m_closeWithoutAsking) {
        QMessageBox box(QMessageBox::Information, tr("Close?"), tr("Do you really want to exit?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        m_closeBox = &box;
        // exec() runs an event loop of its own, so CloseOnSignal() can be called before it
        // returns. A plain No leaves both flags false and the window stays; a box rejected by a
        // signal also gives no Yes, but m_closeWithoutAsking is set and the shutdown goes on.
        const bool yes = box.exec() == QMessageBox::Yes;
        // A quit signal while the box was up closes it and counts as Yes.
        if (m_shutDown || (!yes && !m_closeWithoutAsking))
            return m_shutDown;
    }

    // Set before anything is released: the error box below runs an event loop, in which another
    // close or offered links must already find the flag.
    m_shutDown = true;
    CancelRequested = true;
    DownloadQueue.Release();
    ReleaseSharedLists(); // workers leave the lists alone from now on

    // The lists are gone, so whatever happens here the program ends: a
    // settings file that cannot be written is reported, then the close goes on.
    try {
        m_settings.Save();
    } catch (const TError &error) {
        ShowErrorBox(this, error.message());
    }
    RecentFolders.Set({});
    m_session->Close(m_settings.View().KeepSession);

    delete SettingsForm;
    SettingsForm = nullptr;
    // The window object lives on after its close, and running timers would go on calling their
    // handlers with the shared lists released.
    TimerStatus->stop();
    PreviewTimer->stop();
    m_viewer->Stop();
    m_tray->Hide();
    return true;
}

void TmainForm::CloseOnSignal()
{
    if (m_shutDown)
        return;
    // Set before either way on: FormClose() reads it after the box has closed, or skips the box
    // because of it.
    m_closeWithoutAsking = true;
    if (m_closeBox) {
        // A close is under way, waiting for the box: let it go on.
        m_closeBox->reject();
        // FormClose() is still waiting in exec() further up the call stack and finishes the close
        // once this returns, so close() is not called a second time.
        return;
    }
    // A hidden window's close does not end the event loop by itself.
    if (close())
        QCoreApplication::quit();
}

void TmainForm::closeEvent(QCloseEvent *event)
{
    // An ignored event makes close() return false, by which CloseOnSignal() and the tray's Quit
    // know that the program goes on.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TmainForm::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Drops modifiers such as the keypad's, so that they do not spoil the comparison for Ctrl+F10;
    // Ctrl+Shift+F10 still does not match. The other keys here act whatever modifiers are held.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key == Qt::Key_Escape)
        CancelRequested = true;
    if (key == Qt::Key_F10 && mods == Qt::ControlModifier) {
        ShowPlainBox(this, QMessageBox::Information, QStringLiteral("^_^"),
                     tr("---= QUORVEX =---\r\n"
                        "------------------------------\r\n"
                        "\r\n"
                        "version 1.0 : 2009-03-02\r\n"
                        "version 1.1 : 2009-04-19\r\n"
                        "version 1.2 : 2009-07-11\r\n"
                        "version 1.3 : 2009-11-28"));
    }
    if (key == Qt::Key_F1) {
        ShowPlainBox(this, QMessageBox::Information, tr("Info"),
                     tr("---= QUORVEX =---\r\n"
                        "------------------------------\r\n"
                        "\r\n"
                        "How it works:\r\n"
                        "Every given secs, app checks each thread in the thread list.\r\n"
                        "If new pics are found on thread then they put themselves to download queue\r\n"
                        "Whenever there is a succesful download, pic is been putted on the preview queue\r\n"
                        "\r\n"
                        " If pics of the same thread have been downloaded on the same folder, by different "
                        "instance or by any other way, the application continue to downloadfrom the last "
                        "downloaded pic.\r\n"
                        "This only works whenever the thread is added."));
    }
    if (key == Qt::Key_PageUp)
        Button_PrevPicClick();
    if (key == Qt::Key_PageDown)
        Button_NextPicClick();
    if (key == Qt::Key_F2)
        CompactLayout();
}

void TmainForm::ButtonHideClick()
{
    // The button's text names what the next click will do, so it changes together with the picture
    // and the folder label.
    if (MainImage->isVisible()) {
        MainImage->hide();
        lbl_picfolder->hide();
        ButtonHide->setText(tr("Show"));
    } else {
        MainImage->show();
        lbl_picfolder->show();
        ButtonHide->setText(tr("Hide"));
    }
}

void TmainForm::CompactLayout()
{
    // The thread panel and the splitter go from the left side to the top
    // edge; the panel's former width becomes its height. Once at the top they
    // stay there, so a second F2 changes nothing here.
    if (MainSplitter->orientation() == Qt::Horizontal) {
        // Read before the splitter turns, since the panel's width is a different one afterwards.
        // With a panel 180 wide, a splitter 400 high and a handle of 5, the sizes become 180 and
        // 400 - 180 - 5 = 215.
        const int height = ThreadsPanel->width();
        MainSplitter->setOrientation(Qt::Vertical);
        MainSplitter->setSizes({height, MainSplitter->height() - height - MainSplitter->handleWidth()});
        MainSplitter->refresh();
    }
    // Anchored to the left and top alone, the buttons keep their size and place when the panel is
    // resized later.
    ChangeAnchors(Button_addthread, akLeft | akTop);
    ChangeAnchors(Button_stop, akLeft | akTop);
    // Both buttons keep their designed width, the Stop button beside Add.
    const QRect add = Button_addthread->geometry();
    SetAnchoredGeometry(Button_addthread, {add.x(), add.y(), 121, add.height()});
    // The x position comes from the Add button's width, so that button must be placed first: 121 +
    // 12 = 133.
    SetAnchoredGeometry(Button_stop,
                        {Button_addthread->width() + 12, Button_addthread->y(), 121, Button_stop->height()});
    // The casts give the braced list one element type, which the loop needs to go through
    // different widget classes.
    for (QWidget *widget : {static_cast<QWidget *>(Button_Settings), static_cast<QWidget *>(Button_Pause),
                            static_cast<QWidget *>(ButtonHide), static_cast<QWidget *>(Button_PrevPic),
                            static_cast<QWidget *>(Button_NextPic), static_cast<QWidget *>(spacer)})
        widget->hide();
    const QRect list = ThreadsListView->geometry();
    // Runs at each F2, fitting the list to the panel's present height: a panel 200 high with a
    // button of 25 leaves 200 - 25 - 15 = 160.
    SetAnchoredGeometry(ThreadsListView, {list.x(), list.y(), list.width(),
                                          ThreadsPanel->height() - Button_addthread->height() - 15});
}

void TmainForm::MainImageClick()
{
    PicPanel->setFocus(Qt::MouseFocusReason);
}

void TmainForm::ThreadsPanelResize()
{
    const int w = ThreadsPanel->width();
    // Half the panel less a margin of 2 for each button. At a width of 180 both are 88 wide and
    // Next starts at 180 - 88 - 2 = 90, ending 2 short of the right edge. Integer division drops
    // the odd pixel: 181 gives 88 as well, with Next at 91.
    const int h = w / 2 - 2;
    const QRect prev = Button_PrevPic->geometry();
    const QRect next = Button_NextPic->geometry();
    SetAnchoredGeometry(Button_PrevPic, {prev.x(), prev.y(), h, prev.height()});
    SetAnchoredGeometry(Button_NextPic, {w - h - 2, next.y(), h, next.height()});
}

void TmainForm::Button_SettingsClick()
{
    // The dialog is one object used again at each opening, so it is filled with the run's present
    // values first. Edits arrive through its Edited signal while it is open, which is why the
    // result of exec() is not looked at.
    SettingsForm->SetValues(m_settings.View());
    SettingsForm->exec();
}
