#pragma once

#include <QPointer>
#include <QWidget>

#include "app/Settings.h"
#include "app/SharedState.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMouseEvent;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QStyleOptionViewItem;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TSettingsForm;
class TThreadListView;

// The main window. Its handlers are defined beside their subsystems:
// app/ (start-up, shutdown, keys, layout), download/ (Stop/Cancel, progress),
// watch/ (thread list, status timer, add/edit dialog), preview/ (viewer).
// Everything here runs on the window's thread.
class TmainForm final : public QWidget, public TWindowPort
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TmainForm)

public:
    explicit TmainForm(QWidget *parent = nullptr);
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
    QLabel *MainImage;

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

    // Keys, Hide/Show, focusing click, Back/Next layout.
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void ButtonHideClick();
    void MainImageClick();
    void ThreadsPanelResize();
    // F2: the thread panel across the top, its buttons beside each other.
    void CompactLayout();

    // Download queue commands.
    void Button_stopClick();
    void Button_CancelClick();

    // Thread list and its menu.
    void ThreadsListViewCustomDrawItem(QTreeWidgetItem *item, QStyleOptionViewItem &option);
    void ThreadsListViewMouseDown(QMouseEvent *event);
    void Openurlonbrowser1Click();
    void Opendownloadfolder1Click();
    void delete1Click();
    void url1Click();
    void downloadfolder1Click();
    void Checkthread1Click();
    void Changechecktime1Click();
    void Button_addthreadClick();

    // Status timer.
    void TimerStatusTimer();

    // Viewer.
    void Button_NextPicClick();
    void Button_PrevPicClick();
    void Button_PauseClick();
    void PreviewTimerTimer();
    void Button_SettingsClick();

    // TWindowPort
    QObject *context() override { return this; }
    void ShowDownloadProgress(int maximum, int position) override;
    void SetThreadRowText(const TchanThread *record, int subItem, const QString &text) override;
    void ShowServerFileName(const QString &name) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void connectHandlers();

    bool m_shutDown = false;
    const QEvent *m_lastKey = nullptr;
    quint64 m_lastKeyTime = 0;
    QPointer<QWidget> m_lastKeyReceiver;
};

extern TmainForm *mainForm;

// The standard error box for an error that ended a command: error icon, the
// message with a full stop added where it ends in a letter or digit, the
// application title as caption, one OK button.
void ShowErrorBox(QWidget *owner, const QString &message);

// Font of the designed forms: Tahoma at 8 points, or the closest sans-serif.
QFont DesignFont();
