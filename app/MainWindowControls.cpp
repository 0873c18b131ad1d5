// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The window's controls and menus as the form was designed: positions,
// anchors, names (tests and screen readers find them by name) and captions.
#include "app/mUnit.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include "preview/PictureView.h"
#include "util/Anchors.h"
#include "util/DesignedForms.h"
#include "watch/ThreadListView.h"

namespace {

constexpr QSize WindowDesign(TmainForm::DesignWidth, TmainForm::DesignHeight);
constexpr QSize StatusBarDesign(TmainForm::DesignWidth, 19);
constexpr QSize ThreadsPanelDesign(123, 401);
constexpr QSize PicPanelDesign(379, 401);

// Where a control lies as designed: its name, the designed size of the panel
// it lies in (the window, the thread panel or the picture's area), its
// rectangle there and the edges it keeps to as that panel resizes.
struct TControlPlace
{
    const char *name;
    QSize panel;
    QRect rect;
    int anchors;
};

const TControlPlace ControlPlaces[] = {
    {"ProgressBar_Pic", WindowDesign, {8, 14, 424, 14}, akLeft | akTop | akRight},
    {"Button_Cancel", WindowDesign, {438, 11, 75, 20}, akTop | akRight},
    {"StatusBar", WindowDesign, {0, 441, 521, 19}, akLeft | akRight | akBottom},
    {"MainPanel", WindowDesign, {8, 34, 505, 401}, akAll},
    {"Button_addthread", ThreadsPanelDesign, {0, 3, 121, 25}, akLeft | akTop | akRight},
    {"ThreadsListView", ThreadsPanelDesign, {0, 34, 121, 245}, akAll},
    {"Button_stop", ThreadsPanelDesign, {0, 285, 121, 25}, akLeft | akRight | akBottom},
    {"spacer", ThreadsPanelDesign, {0, 316, 121, 4}, akLeft | akRight | akBottom},
    {"Button_Settings", ThreadsPanelDesign, {0, 322, 121, 20}, akLeft | akRight | akBottom},
    {"Button_Pause", ThreadsPanelDesign, {0, 344, 121, 20}, akLeft | akRight | akBottom},
    {"ButtonHide", ThreadsPanelDesign, {0, 366, 121, 15}, akLeft | akRight | akBottom},
    // Back and Next were designed at top 384, one pixel lower than the panel
    // shows: their bottom edge would be cut off. One pixel higher they show whole.
    {"Button_PrevPic", ThreadsPanelDesign, {0, 383, 60, 18}, akLeft | akBottom},
    {"Button_NextPic", ThreadsPanelDesign, {59, 383, 61, 18}, akLeft | akBottom},
    {"lbl_picfolder", PicPanelDesign, {3, 351, 13, 50}, akLeft | akBottom},
    {"MainImage", PicPanelDesign, {0, 0, 379, 401}, akAll},
};

// The caption "-" gives a separator, which gets an object name too. Callers pass it untranslated,
// so no translation can turn a separator into an entry. The menu owns the action.
QAction *makeItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action;
    if (caption == QLatin1String("-"))
        action = menu->addSeparator();
    else
        action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

void TmainForm::buildControls()
{
    buildTopRow();
    buildStatusBar();
    buildPanels();
    buildThreadsPanel();
    buildPicture();
    buildTimers();
    placeControls();
}

void TmainForm::buildTopRow()
{
    ProgressBar_Pic = new QProgressBar(this);
    ProgressBar_Pic->setObjectName(QStringLiteral("ProgressBar_Pic"));
    ProgressBar_Pic->setTextVisible(false);
    ProgressBar_Pic->setRange(0, 100);
    ProgressBar_Pic->setValue(0);

    Button_Cancel = MakeButton(this, "Button_Cancel", tr("Cancel"));
}

void TmainForm::buildStatusBar()
{
    // Seven panels side by side from the left, each of its own width; the
    // last reaches to the right end of the bar. Panels beyond the bar's right
    // edge are cut off, as a status bar does. The viewer writes panels 2 to 5.
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    static const struct
    {
        int width;
        Qt::Alignment align;
        const char *text;
        const char *role;
    } panels[7] = {
        {100, Qt::AlignLeft, "", QT_TR_NOOP("Download speed")},
        {150, Qt::AlignLeft, QT_TR_NOOP("PicsToDownload:"), QT_TR_NOOP("Pictures to download")},
        {110, Qt::AlignLeft, "", QT_TR_NOOP("Position in the preview queue")},
        {80, Qt::AlignHCenter, "", QT_TR_NOOP("Picture size")},
        {100, Qt::AlignRight, "", QT_TR_NOOP("Picture folder")},
        {150, Qt::AlignLeft, "", QT_TR_NOOP("Picture file")},
        {50, Qt::AlignLeft, "", QT_TR_NOOP("Free disk space and running time")},
    };
    int left = 0;
    for (int i = 0; i < 7; ++i) {
        auto *label = new QLabel(*panels[i].text ? tr(panels[i].text) : QString(), StatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setAlignment(panels[i].align | Qt::AlignVCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        // Screen readers read a panel by what it shows: its text is its name.
        label->setAccessibleDescription(tr(panels[i].role));
        const QRect rect(left, 2, panels[i].width - 2, 17);
        StatusPanels[i] = label;
        if (i < 6) {
            SetAnchors(label, rect, StatusBarDesign, akLeft | akTop);
            left += panels[i].width;
        }
    }
    // The last panel keeps at least its own width, off the bar when the bar is narrower.
    OnAnchorsPlaced(StatusBar, [this, left] {
        StatusPanels[6]->setGeometry(left, 2, qMax(50, StatusBar->width() - left), 17);
    });
}

// The main panel holds the splitter between the thread panel and the
// scrolled picture panel.
void TmainForm::buildPanels()
{
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *mainLayout = new QHBoxLayout(MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    MainSplitter = new QSplitter(Qt::Horizontal, MainPanel);
    MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    MainSplitter->setHandleWidth(3);
    MainSplitter->setOpaqueResize(true); // the panels follow while dragging
    MainSplitter->setChildrenCollapsible(false);
    mainLayout->addWidget(MainSplitter);

    ThreadsPanel = new QWidget(MainSplitter);
    ThreadsPanel->setObjectName(QStringLiteral("ThreadsPanel"));
    ThreadsPanel->setMinimumWidth(1);
    OnAnchorsPlaced(ThreadsPanel, [this] { ThreadsPanelResize(); });

    PicPanel = new QScrollArea(MainSplitter);
    PicPanel->setObjectName(QStringLiteral("PicPanel"));
    PicPanel->setFrameShape(QFrame::NoFrame);
    PicPanel->setWidgetResizable(true);
    PicPanel->setBackgroundRole(QPalette::Button); // button-face colour
    PicPanel->setAutoFillBackground(true);
    PicPanel->viewport()->setBackgroundRole(QPalette::Button);
    auto *picArea = new QWidget;
    picArea->setObjectName(QStringLiteral("PicArea"));
    PicPanel->setWidget(picArea);
    picArea->resize(PicPanelDesign);

    MainSplitter->addWidget(ThreadsPanel);
    MainSplitter->addWidget(PicPanel);
    MainSplitter->setStretchFactor(0, 0);
    MainSplitter->setStretchFactor(1, 1);
    MainSplitter->setSizes({123, 379});
    ThreadsPanel->resize(ThreadsPanelDesign);
}

void TmainForm::buildThreadsPanel()
{
    Button_addthread = MakeButton(ThreadsPanel, "Button_addthread", tr("Add Varnel thread.."));
    ThreadsListView = new TThreadListView(ThreadsPanel);
    Button_stop = MakeButton(ThreadsPanel, "Button_stop", tr("Stop Checking!"));
    spacer = new QFrame(ThreadsPanel);
    spacer->setObjectName(QStringLiteral("spacer"));
    spacer->setFrameShape(QFrame::HLine);
    spacer->setFrameShadow(QFrame::Sunken);
    Button_Settings = MakeButton(ThreadsPanel, "Button_Settings", tr("Settings.."));
    Button_Pause = MakeButton(ThreadsPanel, "Button_Pause", tr("Start Slideshow"));
    ButtonHide = MakeButton(ThreadsPanel, "ButtonHide", tr("Hide"));
    Button_PrevPic = MakeButton(ThreadsPanel, "Button_PrevPic", tr("<< Back"));
    Button_NextPic = MakeButton(ThreadsPanel, "Button_NextPic", tr("Next >>"));
}

// The folder label lies under the picture, which is drawn over it.
void TmainForm::buildPicture()
{
    QWidget *picArea = PicPanel->widget();
    lbl_picfolder = new QLabel(picArea);
    lbl_picfolder->setObjectName(QStringLiteral("lbl_picfolder"));
    lbl_picfolder->setTextFormat(Qt::PlainText);
    QFont folderFont(QStringLiteral("Tahoma"));
    folderFont.setStyleHint(QFont::SansSerif);
    folderFont.setPixelSize(41); // a cell height of 50 pixels
    lbl_picfolder->setFont(folderFont);
    lbl_picfolder->setForegroundRole(QPalette::WindowText);
    lbl_picfolder->hide();

    MainImage = new TPictureView(picArea);
    MainImage->setObjectName(QStringLiteral("MainImage"));
    MainImage->setAccessibleDescription(tr("Picture"));
    MainImage->raise();
}

void TmainForm::buildTimers()
{
    PreviewTimer = new QTimer(this);
    PreviewTimer->setObjectName(QStringLiteral("PreviewTimer"));
    PreviewTimer->setInterval(7000);
    // The slideshow waits the seconds set, not a coarse timer's 5 % more or less.
    PreviewTimer->setTimerType(Qt::PreciseTimer);

    TimerStatus = new QTimer(this);
    TimerStatus->setObjectName(QStringLiteral("TimerStatus"));
    TimerStatus->setInterval(500);
    TimerStatus->start();
}

void TmainForm::placeControls()
{
    for (const TControlPlace &place : ControlPlaces) {
        auto *control = findChild<QWidget *>(QLatin1String(place.name));
        Q_ASSERT(control);
        SetAnchors(control, place.rect, place.panel, place.anchors);
    }
}

// Entries appear in the order of these calls. Each action is kept in a member that bears its
// object name; renaming one means renaming the string too, since controls are found by it. Both
// menus belong to the window and go with it.
void TmainForm::buildMenus()
{
    ThreadsPopupMenu = new QMenu(this);
    ThreadsPopupMenu->setObjectName(QStringLiteral("ThreadsPopupMenu"));
    Openurlonbrowser1 = makeItem(ThreadsPopupMenu, "Openurlonbrowser1", tr("Open url on browser"));
    Opendownloadfolder1 = makeItem(ThreadsPopupMenu, "Opendownloadfolder1", tr("Open download folder"));
    // Separators are kept in members like the entries, so that they can be reached by name as
    // well.
    N2 = makeItem(ThreadsPopupMenu, "N2", QStringLiteral("-"));
    Checkthread1 = makeItem(ThreadsPopupMenu, "Checkthread1", tr("Check thread"));
    Changechecktime1 = makeItem(ThreadsPopupMenu, "Changechecktime1", tr("Change check time"));
    N4 = makeItem(ThreadsPopupMenu, "N4", QStringLiteral("-"));
    delete1 = makeItem(ThreadsPopupMenu, "delete1", tr("delete"));
    N3 = makeItem(ThreadsPopupMenu, "N3", QStringLiteral("-"));
    url1 = makeItem(ThreadsPopupMenu, "url1", tr("url"));
    downloadfolder1 = makeItem(ThreadsPopupMenu, "downloadfolder1", tr("download folder"));

    // The second menu is built the same way, with its own separator before the last entry.
    picPopupMenu = new QMenu(this);
    picPopupMenu->setObjectName(QStringLiteral("picPopupMenu"));
    ShellOpen1 = makeItem(picPopupMenu, "ShellOpen1", tr("Open with default prog"));
    OpenFolder1 = makeItem(picPopupMenu, "OpenFolder1", tr("Open Folder"));
    Delete2 = makeItem(picPopupMenu, "Delete2", tr("Delete.."));
    Properties1 = makeItem(picPopupMenu, "Properties1", tr("Properties"));
    N1 = makeItem(picPopupMenu, "N1", QStringLiteral("-"));
    showpath1 = makeItem(picPopupMenu, "showpath1", tr("show path"));
}
