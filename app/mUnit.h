// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include "app/Settings.h"
#include "app/Tray.h"
#include "core/SharedState.h"
#include "download/DownloadPanel.h"
#include "preview/Viewer.h"
#include "watch/ThreadWatcher.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMessageBox;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTimer;
class QColor;
class TLinkOffers;
class TPictureView;
class TSessionKeeper;
class TSettingsForm;
class TThreadListView;

// The main window: its controls, start-up and shutdown, keys and layout, and
// the status tick (app/). The handlers of each subsystem's controls forward
// to the object that owns the subsystem: the download panel (download/), the
// thread watcher (watch/) and the viewer (preview/). Everything here runs on
// the window's thread.
class TmainForm final : public QWidget, public TWindowPort
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TmainForm)

public:
    // options: where the run's settings come from (a test gives its own).
    explicit TmainForm(const TRunOptions &options = TRunOptions(), QWidget *parent = nullptr);
    ~TmainForm() override;

    // Designed client size.
    static constexpr int DesignWidth = 521;
    static constexpr int DesignHeight = 460;

    // Controls, under their designed names.
    QProgressBar *ProgressBar_Pic;
    QPushButton *Button_Cancel;
    QStatusBar *StatusBar;
    QLabel *StatusPanels[7];
    QWidget *MainPanel;
    QSplitter *MainSplitter;
    QWidget *ThreadsPanel;
    QScrollArea *PicPanel;
    QPushButton *Button_addthread;
    TThreadListView *ThreadsListView;
    QPushButton *Button_stop;
    QFrame *spacer;
    QPushButton *Button_Settings;
    QPushButton *Button_Pause;
    QPushButton *ButtonHide;
    QPushButton *Button_PrevPic;
    QPushButton *Button_NextPic;
    QLabel *lbl_picfolder;
    TPictureView *MainImage;

    QTimer *PreviewTimer;
    QTimer *TimerStatus;

    QMenu *ThreadsPopupMenu;
    QAction *Openurlonbrowser1;
    QAction *Opendownloadfolder1;
    QAction *N2;
    QAction *Checkthread1;
    QAction *Changechecktime1;
    QAction *N4;
    QAction *delete1;
    QAction *N3;
    QAction *url1;
    QAction *downloadfolder1;

    QMenu *picPopupMenu;
    QAction *ShellOpen1;
    QAction *OpenFolder1;
    QAction *Delete2;
    QAction *Properties1;
    QAction *N1;
    QAction *showpath1;

    TSettingsForm *SettingsForm = nullptr;

    // Start-up and shutdown.
    void FormCreate();
    // Asks "Close?"; on Yes shuts the shared state down. Returns whether the
    // window may close.
    bool FormClose();
    // SIGTERM, SIGINT or SIGHUP: closes as Yes in "Close?" does, without asking.
    void CloseOnSignal();

    // Keys, Hide/Show, focusing click, Back/Next layout.
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void ButtonHideClick();
    void MainImageClick();
    void ThreadsPanelResize();
    // F2: the thread panel across the top, its buttons beside each other.
    void CompactLayout();

    // Download queue commands (download/DownloadPanel.h), each forwarded.
    void Button_stopClick() { m_downloads->ToggleChecking(); }
    void Button_CancelClick() { m_downloads->CancelDownload(); }

    // Thread list and its menu (watch/ThreadWatcher.h), each forwarded.
    void Openurlonbrowser1Click() { m_watcher->OpenPage(); }
    void Opendownloadfolder1Click() { m_watcher->OpenFolder(); }
    void delete1Click() { m_watcher->MarkSelectedForDeletion(); }
    void url1Click() { m_watcher->ShowUrl(); }
    void downloadfolder1Click() { m_watcher->ShowFolder(); }
    void Checkthread1Click() { m_watcher->CheckNow(); }
    void Changechecktime1Click() { m_watcher->EditCheckInterval(); }
    void Button_addthreadClick() { m_watcher->AddThread(); }
    // Links handed over (dropped on the window, given on the command line,
    // sent by a later start): offered to the add dialog, app/LinkOffers.h.
    void OfferLinks(const QStringList &links);

    // Status timer.
    void TimerStatusTimer();

    // The board's settings of this run (settings.ini, the command line).
    const TBoardSettings &Board() const { return m_settings.Board(); }
    // The watched threads and their commands (watch/ThreadWatcher.h).
    TThreadWatcher &Threads() const { return *m_watcher; }
    // The tray icon and the desktop's notifications (app/Tray.h).
    TTray &Tray() const { return *m_tray; }

    // Viewer (preview/Viewer.h): the window's handlers of it, each forwarded.
    TViewer &Viewer() const { return *m_viewer; }
    void ShowPicture(qint16 step) { m_viewer->Show(step); }
    void Button_NextPicClick() { m_viewer->StepByHand(+1); }
    void Button_PrevPicClick() { m_viewer->StepByHand(-1); }
    void Button_PauseClick() { m_viewer->ToggleSlideshow(); }
    void PreviewTimerTimer() { m_viewer->Show(+1); }
    void MainImageMouseUp(QMouseEvent *event) { m_viewer->SwitchMode(event); }
    void MainImageMouseDown(QMouseEvent *event) { m_viewer->OpenMenu(event); }
    void PicPanelResize()
    {
        if (m_viewer)
            m_viewer->PanelResized();
    }
    void picPopupMenuPopup() { m_viewer->MenuOpening(); }
    void ShellOpen1Click() { m_viewer->OpenPicture(); }
    void OpenFolder1Click() { m_viewer->ShowInFolder(); }
    void Delete2Click() { m_viewer->DeletePicture(); }
    void Properties1Click() { m_viewer->ShowProperties(); }
    void showpath1Click() { m_viewer->ShowPath(); }
    // Fit mode (the start) or actual-size mode.
    bool ActualSizeMode() const { return m_viewer->ActualSize(); }
    // The settings dialog, and the picture panel's colour it sets.
    void Button_SettingsClick();
    void SetPicPanelColor(const QColor &color) { m_viewer->SetPanelColor(color); }
    void ResetPicPanelColor() { m_viewer->ResetPanelColor(); }
    QColor PicPanelColor() const { return m_viewer->PanelColor(); }
    // The settings dialog's values of the run, and new ones kept and shown
    // at once (the dialog's edits, a kept session's layout).
    const TViewSettings &ViewSettings() const { return m_settings.View(); }
    void SetViewSettings(const TViewSettings &view);
    // The watched threads kept between runs (app/SessionKeeper.h).
    TSessionKeeper &Session() const { return *m_session; }

    // TWindowPort
    QObject *context() override { return this; }
    void DownloadStatusChanged() override { m_downloads->StatusChanged(); }
    void ThreadChanged(const TchanThread *record) override
    {
        m_watcher->ThreadChanged(record);
        m_tray->ThreadChanged(record);
    }
    void ShowServerFileName(const QString &name) override { m_downloads->ShowServerFileName(name); }

signals:
    // A step's picture is on view (after ShowPicture filled the panels):
    // the viewer's signal, passed on.
    void PictureShown(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Links dropped anywhere on the window (TakeDroppedLinks).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // MainWindowControls.cpp: the controls group by group, then each placed
    // as its row of the designed layout's table says.
    void buildControls();
    void buildTopRow();
    void buildStatusBar();
    void buildPanels();
    void buildThreadsPanel();
    void buildPicture();
    void buildTimers();
    void placeControls();
    void buildMenus();
    void connectHandlers();

    // settings.ini and the settings dialog's values; the watcher refers to its board.
    TSettings m_settings;
    std::unique_ptr<TDownloadPanel> m_downloads;
    std::unique_ptr<TThreadWatcher> m_watcher;
    std::unique_ptr<TViewer> m_viewer;
    std::unique_ptr<TLinkOffers> m_linkOffers;
    // Refers to the watcher's model: goes first.
    std::unique_ptr<TTray> m_tray;
    // Refers to the window's controls and subsystems: goes before them.
    std::unique_ptr<TSessionKeeper> m_session;

    bool m_shutDown = false;
    // A quit signal came: the close asks nothing (and "Close?", if up, counts as Yes).
    bool m_closeWithoutAsking = false;
    QPointer<QMessageBox> m_closeBox;
    const QEvent *m_lastKey = nullptr;
    quint64 m_lastKeyTime = 0;
    QPointer<QWidget> m_lastKeyReceiver;
};

// The standard error box for an error that ended a command: error icon, the
// message with a full stop added where it ends in a letter or digit, the
// application title as caption, one OK button.
void ShowErrorBox(QWidget *owner, const QString &message);
