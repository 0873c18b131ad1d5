// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The viewer's decoding: a step's request to the workers, their results back
// on the window's thread (only the latest step's picture is shown), the
// animation's frames decoded one ahead, the picture refitted to the view and
// the next entry decoded ahead; the placeholder of a picture that cannot be
// shown. Everything here runs on the window's thread.

#include <QLabel>
#include <QScrollArea>

#include "core/PreviewList.h"
#include "preview/Log.h"
#include "preview/PictureLoader.h"
#include "preview/PictureView.h"
#include "preview/Viewer.h"
#include "util/Anchors.h"

namespace {

// How often the viewer looks for a new next entry to decode ahead.
constexpr int PrepareIntervalMs = 500;
// How long a resize of the panel must rest before the picture is fitted anew.
constexpr int RefitDelayMs = 120;

// The last name of the folder that holds path; empty for the root.
QString folderName(const QString &path)
{
    const QString folder = path.left(qMax(0, path.lastIndexOf(QLatin1Char('/'))));
    return folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The placeholder's words for why a picture is not shown.
QString notShownText(TNotShown why)
{
    switch (why) {
    case TNotShown::Gone:
        return TViewer::tr("The file is gone.");
    case TNotShown::Unreadable:
        return TViewer::tr("The file cannot be read.");
    case TNotShown::NotPicture:
        return TViewer::tr("The file holds no picture that can be shown.");
    case TNotShown::Damaged:
        return TViewer::tr("The picture is damaged.");
    case TNotShown::TooLarge:
        return TViewer::tr("The picture is too large to show.");
    case TNotShown::NoMemory:
        return TViewer::tr("There is not enough memory to show the picture.");
    case TNotShown::None:
        break;
    }
    return TViewer::tr("The picture cannot be shown.");
}

} // namespace

TViewer::TViewer(const TViewerControls &controls) : m_controls(controls)
{
    // Qt reads its list of image plugins once, on first use, and shares it
    // between threads under a lock of its own, as it does its readers'
    // allocation limit; set here, before any decode worker starts, every
    // thread finds them made.
    PrepareDecoding();
    m_loader = new TPictureLoader(m_controls.Window);
    m_loader->setObjectName(QStringLiteral("PictureLoader"));
    // Showing a decoded picture finishes a step: like the step, it never
    // lets an error reach the user.
    connect(m_loader, &TPictureLoader::Decoded, this, [this](int kind, const TDecodedPicture &picture) {
        try {
            pictureDecoded(kind, picture);
        } catch (...) {
            TraceCaught(lcPreview(), "decoded picture not shown:", picture.request.path);
        }
    });
    m_refitTimer.setSingleShot(true);
    m_refitTimer.setInterval(RefitDelayMs);
    connect(&m_refitTimer, &QTimer::timeout, this, [this] { fitImageToView(); });
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { showNextFrame(); });
    m_prepareTimer.setInterval(PrepareIntervalMs);
    connect(&m_prepareTimer, &QTimer::timeout, this, [this] { prepareNextPicture(); });
    m_prepareTimer.start();
    m_controls.PicPanel->installEventFilter(this);
    // Until the first status tick.
    m_controls.PositionPanel->setText(tr("Viewing:"));
}

TViewer::~TViewer() = default;

void TViewer::Stop()
{
    stopAnimation();
    m_prepareTimer.stop();
    m_refitTimer.stop();
    m_loader->DropQueued();
}

TPictureRequest TViewer::viewRequest(const QString &path) const
{
    return {path, ActualSize() ? QSize() : m_controls.PicPanel->size()};
}

void TViewer::requestPicture(const QString &path)
{
    const TPictureRequest request = viewRequest(path);
    m_pending = request;
    if (m_prepared && m_prepared->request == request) {
        // Decoded ahead; shown at once unless the file went or changed since.
        const TFileStamp stamp = ReadFileStamp(path);
        if (stamp.exists() && stamp == m_prepared->stamp) {
            const TDecodedPicture picture = std::move(*m_prepared);
            m_prepared.reset();
            m_pending.reset();
            applyPicture(picture);
            return;
        }
    }
    // A picture decoded ahead for another step is no use now; its memory
    // serves the decode of this one.
    m_prepared.reset();
    // A decode of this picture already under way (decoding ahead) serves.
    if (!m_loader->Busy(request))
        m_loader->Submit(TPictureLoader::ShowJob, request);
}

void TViewer::pictureDecoded(int kind, const TDecodedPicture &picture)
{
    if (kind == TPictureLoader::FrameJob) {
        frameDecoded(picture);
        return;
    }
    if (m_pending && picture.request == *m_pending) {
        m_pending.reset();
        if (picture.ok) {
            applyPicture(picture);
        } else {
            showNotShown(picture);
            prepareNextPicture();
        }
        return;
    }
    if (kind == TPictureLoader::RefitJob) {
        // The picture on view at the view's present size.
        if (picture.ok && !m_shown.animated() && m_shown.ok && picture.request.path == m_shown.request.path &&
            picture.request == viewRequest(m_currentPath)) {
            m_shown = picture;
            m_controls.MainImage->SetImage(picture.image);
        }
        return;
    }
    if (kind == TPictureLoader::PrepareJob) {
        if (!picture.ok)
            m_prepareFailed = picture.request;
        else if (picture.request == viewRequest(picture.request.path))
            m_prepared = picture;
    }
    // Anything else is an older step's picture: dropped.
}

void TViewer::applyPicture(const TDecodedPicture &picture)
{
    const QString &path = picture.request.path;
    stopAnimation();
    m_shown = picture;
    m_currentPath = path;
    m_controls.MainImage->SetPicture(picture.image, picture.pictureSize);
    m_controls.MainImage->setAccessibleName(fileName(path));
    if (ActualSize())
        layOutActualSize();
    showPanels(path, QString::number(picture.pictureSize.width()) + QLatin1Char('x') +
                         QString::number(picture.pictureSize.height()));
    if (picture.animated())
        startAnimation();
    else
        fitImageToView();
    emit PictureShown(path);
    prepareNextPicture();
}

// A step's picture that cannot be shown: the placeholder says why and the
// panels name its file; nothing of the picture before stays on view.
void TViewer::showNotShown(const TDecodedPicture &picture)
{
    const QString &path = picture.request.path;
    const QString why = notShownText(picture.NotShown);
    stopAnimation();
    m_shown = TDecodedPicture();
    m_currentPath = path;
    m_controls.MainImage->SetPlaceholder(why);
    m_controls.MainImage->setAccessibleName(fileName(path) + QStringLiteral(": ") + why);
    if (ActualSize())
        layOutActualSize();
    showPanels(path, QString());
}

// Status panels 2 to 5 and the folder label for the file at path, on view
// or standing for a picture not shown (no size then).
void TViewer::showPanels(const QString &path, const QString &sizeText)
{
    ShowPosition();
    m_controls.SizePanel->setText(sizeText);
    const QString folder = folderName(path);
    m_controls.FolderPanel->setText(folder);
    m_controls.FilePanel->setText(fileName(path));
    m_controls.FolderLabel->setText(folder);
    // The label sizes itself to its text, keeping its place.
    QRect label = m_controls.FolderLabel->geometry();
    label.setWidth(m_controls.FolderLabel->sizeHint().width());
    SetAnchoredGeometry(m_controls.FolderLabel, label);
}

void TViewer::ShowPosition()
{
    m_controls.PositionPanel->setText(tr("Viewing: %1/%2").arg(m_index + 1).arg(PreviewList.Count()));
}

void TViewer::clearPicture()
{
    stopAnimation();
    m_shown = TDecodedPicture();
    m_pending.reset();
    m_prepared.reset();
    m_controls.MainImage->ClearPicture();
    m_controls.MainImage->setAccessibleName(QString());
}

// An animation plays with its frames decoded on the workers, one ahead: the
// window's thread only swaps in a frame that is ready when the one on view
// has had its time. A frame that comes late is shown when it comes; the
// animation then runs slower, the window never waits for it.
void TViewer::startAnimation()
{
    m_frameTimer.start(m_shown.delayMs);
    m_loader->SubmitFrame(m_shown, viewRequest(m_shown.request.path).box);
}

void TViewer::frameDecoded(const TDecodedPicture &frame)
{
    // Another animation's frame, or the end of this one: the frame on view stays.
    if (!frame.ok || !m_shown.animated() || frame.frames != m_shown.frames)
        return;
    m_nextFrame = frame;
    if (m_frameDue)
        showNextFrame();
}

void TViewer::showNextFrame()
{
    m_frameDue = !m_nextFrame;
    if (m_frameDue)
        return;
    const TDecodedPicture frame = std::move(*m_nextFrame);
    m_nextFrame.reset();
    m_shown.image = frame.image;
    m_controls.MainImage->SetImage(frame.image);
    m_frameTimer.start(frame.delayMs);
    // Fitted into the view as it is now: frames follow a resize or a switch
    // of the view mode.
    m_loader->SubmitFrame(frame, viewRequest(frame.request.path).box);
}

void TViewer::stopAnimation()
{
    m_frameTimer.stop();
    m_nextFrame.reset();
    m_frameDue = false;
}

// Makes the image on view match the view: another size after a resize in fit
// mode, the full size in actual-size mode. Shrinking is done from the image
// in memory; more detail needs the file decoded again.
void TViewer::fitImageToView()
{
    if (!m_shown.ok || m_currentPath.isEmpty())
        return;
    const QSize picture = m_shown.pictureSize;
    const TPictureRequest wanted = viewRequest(m_shown.request.path);
    const QSize wantedSize = wanted.fullSize() ? picture : FitSize(picture, wanted.box);
    if (m_shown.animated())
        return; // its next frames come fitted to the view

    if (m_shown.request == wanted || m_loader->Busy(wanted))
        return;
    const QSize have = m_shown.image.size();
    if (have == wantedSize) {
        m_shown.request = wanted;
        return;
    }
    if (wantedSize.width() <= have.width() && wantedSize.height() <= have.height() && !wanted.fullSize())
        m_loader->SubmitRescale(TPictureLoader::RefitJob, m_shown, wanted.box);
    else
        m_loader->Submit(TPictureLoader::RefitJob, wanted);
}

void TViewer::prepareNextPicture()
{
    if (m_pending)
        return; // the step's own picture first
    const QString next = PreviewList.At(m_index + 1);
    if (next.isEmpty())
        return;
    const TPictureRequest request = viewRequest(next);
    if ((m_prepared && m_prepared->request == request) || (m_prepareFailed && *m_prepareFailed == request) ||
        !IsRegisteredPictureFile(next) || m_loader->Busy(request))
        return;
    m_prepareFailed.reset();
    m_loader->Submit(TPictureLoader::PrepareJob, request);
}
