// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <optional>

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include "preview/PictureDecoder.h"
#include "preview/ViewSettings.h"

class QAction;
class QLabel;
class QMenu;
class QMouseEvent;
class QPushButton;
class QRect;
class QScrollArea;
class QWidget;
class TPictureLoader;
class TPictureView;

// The main window's controls the viewer works with. They belong to the
// window, which builds them and outlives the viewer.
struct TViewerControls
{
    QWidget *Window;         // owns the boxes and the decode workers' loader
    QScrollArea *PicPanel;   // the scrolled panel the picture lies in
    TPictureView *MainImage; // the picture
    QLabel *FolderLabel;     // lbl_picfolder, under the picture
    QLabel *PositionPanel;   // status panels 2 to 5, which only the viewer
    QLabel *SizePanel;       // writes: "Viewing: i/n", the picture's size,
    QLabel *FolderPanel;     // its folder's name and its file name
    QLabel *FilePanel;
    QPushButton *PauseButton; // starts and pauses the slideshow
    QTimer *SlideshowTimer;   // PreviewTimer: one automatic step per timeout
    QMenu *PictureMenu;       // picPopupMenu
    QAction *DeleteAction;    // Delete2, whose caption says how it deletes
};

// The viewer: the position in the preview queue (PreviewList), the picture
// on view, the steps and the slideshow, the two view modes, the picture menu
// and the panel's colour. Pictures are decoded on worker threads
// (TPictureLoader): a step moves the index at once, and the view, the current
// path and the status panels 2 to 5 change together when the step's picture
// has been decoded, and only for the latest step. The next entry is decoded
// ahead, so stepping onto it shows it at once. A step's picture that cannot
// be shown has a placeholder in its place that says why (the file is gone,
// damaged, too large to show, ...), and the panels name its file: the
// previous picture never stays on view for another entry.
//
// Keys, while the picture panel has the focus (a click on the picture gives
// it, or Tab), and only there, so the thread list and the buttons keep
// theirs: Left and Backspace step back, Right and Space on (as PgUp and PgDn
// do anywhere in the window, which the window binds), Home and End go to
// the first and the last entry, Delete deletes the file on view as the
// picture menu's Delete does and Shift+Delete as its Completely Delete!,
// each with its confirmation. With Ctrl or Alt held they are left alone.
//
// Threading contract: made, used and destroyed on the window's thread;
// nothing here is called from another thread. The decode results come back
// on this thread too (TPictureLoader::Decoded).
//
// Files: ViewerPipeline.cpp (decode requests and results, animation frames,
// decoding ahead, the placeholder), ViewerSteps.cpp (steps, slideshow,
// wheel, keys), ViewModes.cpp
// (fit and actual size, the panel's colour, the settings dialog's values),
// PictureMenu.cpp (the menu and its commands).
class TViewer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TViewer)

public:
    explicit TViewer(const TViewerControls &controls);
    ~TViewer() override;

    // The program closes: no animation, no decoding ahead, no queued decodes.
    void Stop();

    // Where the viewer stands in the preview queue (-1: before its first entry).
    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    // The file of the picture on view, or of the placeholder standing for
    // one that cannot be shown, once a step got that far (it stays when the
    // picture is deleted).
    const QString &CurrentPath() const { return m_currentPath; }
    // Status panel 2: "Viewing: i/n", the position in the preview queue and
    // the queue's length (the status tick asks for it, as downloads lengthen
    // the queue).
    void ShowPosition();
    // The file the picture menu's commands act on.
    const QString &MenuPath() const { return m_menuPath; }
    bool SlideshowPaused() const { return m_slideshowPaused; }

    // Steps: step entries on (+1), back (-1) or none (0, the entry at the
    // index again); nothing beyond either end of the queue. No error of a
    // step reaches the user.
    void Show(qint16 step);
    // A step by Next or Back: a running slideshow's next automatic step
    // comes a full interval after it.
    void StepByHand(qint16 step);
    // A step by hand to the entry at index (Home: 0, End: the last), within
    // the queue; none when the index stands there already.
    void StepByHandTo(int index);
    // Starts or pauses the slideshow.
    void ToggleSlideshow();
    // The wheel turned by angleDelta (eighths of a degree): a step per notch.
    void WheelTurned(int angleDelta);

    // View modes: fit (the start) or actual size, switched by a middle click.
    bool ActualSize() const;
    void SwitchMode(QMouseEvent *event);
    // Actual size or fit, as a middle click switches them.
    void SetActualSize(bool actualSize);
    void PanelResized();
    void SetPanelColor(const QColor &color);
    void ResetPanelColor();
    QColor PanelColor() const;

    // The settings dialog's values, where they differ from before (what the
    // viewer showed): the slideshow's wait (a running slideshow's countdown
    // starts afresh) and the panel's colour.
    void ApplySettings(const TViewSettings &settings, const TViewSettings &before);

    // The picture menu: a right click opens it on the picture on view.
    void OpenMenu(QMouseEvent *event);
    void MenuOpening();
    void OpenPicture();
    void ShowInFolder();
    void DeletePicture();
    void ShowProperties();
    void ShowPath();

signals:
    // A step's picture is on view (the panels show it); not for a placeholder.
    void PictureShown(const QString &path);

protected:
    // The keys of the picture panel.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ViewerSteps.cpp
    void showEntryAtIndex();
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // PictureMenu.cpp
    void chooseDeletion(bool permanently);
    void deleteByKey(bool permanently);
    // ViewerPipeline.cpp
    TPictureRequest viewRequest(const QString &path) const;
    void requestPicture(const QString &path);
    void pictureDecoded(int kind, const TDecodedPicture &picture);
    void applyPicture(const TDecodedPicture &picture);
    void showNotShown(const TDecodedPicture &picture);
    void showPanels(const QString &path, const QString &sizeText);
    void clearPicture();
    void startAnimation();
    void frameDecoded(const TDecodedPicture &frame);
    void showNextFrame();
    void stopAnimation();
    void fitImageToView();
    void prepareNextPicture();
    // ViewModes.cpp
    void layOutActualSize();
    void placeImage(const QRect &rect);

    const TViewerControls m_controls;

    int m_index = -1;
    QString m_currentPath;
    QString m_menuPath;
    bool m_slideshowPaused = true;

    // A child of the window: it waits for running decodes when destroyed,
    // after the viewer has gone (its results then reach nobody).
    TPictureLoader *m_loader = nullptr;
    // The picture on view as it was decoded (its request tells for which view).
    TDecodedPicture m_shown;
    // The latest step's picture while its decode is under way.
    std::optional<TPictureRequest> m_pending;
    // The next entry of the preview queue, decoded ahead.
    std::optional<TDecodedPicture> m_prepared;
    // A next entry that failed to decode ahead; not asked again.
    std::optional<TPictureRequest> m_prepareFailed;
    // An animation on view: its next frame once decoded off this thread,
    // and the timer that shows it when the frame on view has had its time.
    std::optional<TDecodedPicture> m_nextFrame;
    QTimer m_frameTimer;
    // The frame on view had its time before the next one was decoded: that
    // one is shown as soon as it comes.
    bool m_frameDue = false;
    // Fits the picture to the panel once a resize has settled.
    QTimer m_refitTimer;
    // Looks for a next entry to prepare (downloads append to the queue).
    QTimer m_prepareTimer;
    // Wheel turn not yet a whole notch.
    int m_wheelDelta = 0;
};
