// Stepping through the preview queue and the slideshow. Pictures are decoded
// on worker threads (TPictureLoader): a step moves PreviewIndex at once, and
// the view, CurrentPicturePath and the status panels 2 to 5 change together
// when the step's picture has been decoded, and only for the latest step. The
// next entry is decoded ahead, so stepping onto it shows it at once.
// Everything here runs on the window's thread.

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include "app/Anchors.h"
#include "app/mUnit.h"
#include "preview/PictureView.h"
#include "preview/ViewerState.h"
#include "preview/settingsUnit.h"

namespace {

// How often the viewer looks for a new next entry to decode ahead.
constexpr int PrepareIntervalMs = 500;
// How long a resize of the panel must rest before the picture is fitted anew.
constexpr int RefitDelayMs = 120;
// One notch of a mouse wheel.
constexpr int WheelNotch = 120;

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

// A manual step: a running slideshow's next automatic step comes a full
// interval after it.
void stepByHand(TmainForm &form, qint16 step)
{
    const bool running = !SlideshowPaused;
    if (running)
        form.PreviewTimer->stop();
    form.ShowPicture(step);
    if (running)
        form.PreviewTimer->start();
}

} // namespace

void TmainForm::createViewer()
{
    m_viewer = std::make_unique<TViewerState>();
    TViewerState &v = *m_viewer;
    // Qt reads its list of image plugins once, on first use, and shares it
    // between threads under a lock of its own, as it does its readers'
    // allocation limit; set here, before any decode worker starts, every
    // thread finds them made.
    PrepareDecoding();
    v.Loader = new TPictureLoader(this);
    v.Loader->setObjectName(QStringLiteral("PictureLoader"));
    // Showing a decoded picture finishes a step: like the step, it never
    // lets an error reach the user.
    connect(v.Loader, &TPictureLoader::Decoded, this, [this](int kind, const TDecodedPicture &picture) {
        try {
            pictureDecoded(kind, picture);
        } catch (...) {
        }
    });
    v.RefitTimer.setSingleShot(true);
    v.RefitTimer.setInterval(RefitDelayMs);
    connect(&v.RefitTimer, &QTimer::timeout, this, [this] { fitImageToView(); });
    v.FrameTimer.setSingleShot(true);
    v.FrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&v.FrameTimer, &QTimer::timeout, this, [this] { showNextFrame(); });
    v.PrepareTimer.setInterval(PrepareIntervalMs);
    connect(&v.PrepareTimer, &QTimer::timeout, this, [this] { prepareNextPicture(); });
    v.PrepareTimer.start();
}

void TmainForm::stopViewer()
{
    if (!m_viewer)
        return;
    stopAnimation();
    m_viewer->PrepareTimer.stop();
    m_viewer->RefitTimer.stop();
    m_viewer->Loader->DropQueued();
}

TPictureRequest TmainForm::viewRequest(const QString &path) const
{
    return {path, ActualSizeMode() ? QSize() : PicPanel->size()};
}

void TmainForm::ShowPicture(qint16 step)
{
    QString path;
    {
        std::lock_guard lock(StateLock);
        if (!PreviewList)
            return;
        const int count = int(PreviewList->size());
        if (PreviewIndex >= count)
            PreviewIndex = count - 1;
        if (step > 0 && PreviewIndex == count - 1)
            return;
        if (step < 0 && PreviewIndex <= 0)
            return;
        if (count == 0)
            return;
        PreviewIndex += step;
        // The index stays moved whatever follows; an index that names no
        // entry ends the step like any other error.
        if (PreviewIndex < 0 || PreviewIndex >= count)
            return;
        path = PreviewList->at(PreviewIndex);
    }
    // A picture that cannot be shown leaves everything as it was; nothing
    // of this reaches the user.
    try {
        requestPicture(path);
    } catch (...) {
    }
}

void TmainForm::requestPicture(const QString &path)
{
    TViewerState &v = *m_viewer;
    const TPictureRequest request = viewRequest(path);
    v.Pending = request;
    if (v.Prepared && v.Prepared->request == request) {
        // Decoded ahead; shown at once unless the file went or changed since.
        const TFileStamp stamp = ReadFileStamp(path);
        if (stamp.exists() && stamp == v.Prepared->stamp) {
            const TDecodedPicture picture = std::move(*v.Prepared);
            v.Prepared.reset();
            v.Pending.reset();
            applyPicture(picture);
            return;
        }
    }
    // A picture decoded ahead for another step is no use now; its memory
    // serves the decode of this one.
    v.Prepared.reset();
    // A decode of this picture already under way (decoding ahead) serves.
    if (!v.Loader->Busy(request))
        v.Loader->Submit(TPictureLoader::ShowJob, request);
}

void TmainForm::pictureDecoded(int kind, const TDecodedPicture &picture)
{
    TViewerState &v = *m_viewer;
    if (kind == TPictureLoader::FrameJob) {
        frameDecoded(picture);
        return;
    }
    if (v.Pending && picture.request == *v.Pending) {
        v.Pending.reset();
        if (picture.ok)
            applyPicture(picture);
        else
            prepareNextPicture();
        return;
    }
    if (kind == TPictureLoader::RefitJob) {
        // The picture on view at the view's present size.
        if (picture.ok && !v.Shown.animated() && v.Shown.ok && picture.request.path == v.Shown.request.path &&
            picture.request == viewRequest(CurrentPicturePath)) {
            v.Shown = picture;
            MainImage->SetImage(picture.image);
        }
        return;
    }
    if (kind == TPictureLoader::PrepareJob) {
        if (!picture.ok)
            v.PrepareFailed = picture.request;
        else if (picture.request == viewRequest(picture.request.path))
            v.Prepared = picture;
    }
    // Anything else is an older step's picture: dropped.
}

void TmainForm::applyPicture(const TDecodedPicture &picture)
{
    TViewerState &v = *m_viewer;
    const QString &path = picture.request.path;
    stopAnimation();
    v.Shown = picture;
    CurrentPicturePath = path;
    MainImage->SetPicture(picture.image, picture.pictureSize);
    MainImage->setAccessibleName(fileName(path));
    if (ActualSizeMode())
        layOutActualSize();

    qsizetype count = 0;
    {
        std::lock_guard lock(StateLock);
        count = PreviewList ? PreviewList->size() : 0;
    }
    StatusPanels[2]->setText(QStringLiteral("Viewing: ") + QString::number(PreviewIndex + 1) + QLatin1Char('/') +
                             QString::number(count));
    StatusPanels[3]->setText(QString::number(picture.pictureSize.width()) + QLatin1Char('x') +
                             QString::number(picture.pictureSize.height()));
    const QString folder = folderName(path);
    StatusPanels[4]->setText(folder);
    StatusPanels[5]->setText(fileName(path));
    lbl_picfolder->setText(folder);
    // The label sizes itself to its text, keeping its place.
    QRect label = lbl_picfolder->geometry();
    label.setWidth(lbl_picfolder->sizeHint().width());
    SetAnchoredGeometry(lbl_picfolder, label);

    if (picture.animated())
        startAnimation();
    else
        fitImageToView();
    emit PictureShown(path);
    prepareNextPicture();
}

void TmainForm::clearPicture()
{
    TViewerState &v = *m_viewer;
    stopAnimation();
    v.Shown = TDecodedPicture();
    v.Pending.reset();
    v.Prepared.reset();
    MainImage->ClearPicture();
    MainImage->setAccessibleName(QString());
}

// An animation plays with its frames decoded on the workers, one ahead: the
// window's thread only swaps in a frame that is ready when the one on view
// has had its time. A frame that comes late is shown when it comes; the
// animation then runs slower, the window never waits for it.
void TmainForm::startAnimation()
{
    TViewerState &v = *m_viewer;
    v.FrameTimer.start(v.Shown.delayMs);
    v.Loader->SubmitFrame(v.Shown, viewRequest(v.Shown.request.path).box);
}

void TmainForm::frameDecoded(const TDecodedPicture &frame)
{
    TViewerState &v = *m_viewer;
    // Another animation's frame, or the end of this one: the frame on view stays.
    if (!frame.ok || !v.Shown.animated() || frame.frames != v.Shown.frames)
        return;
    v.NextFrame = frame;
    if (v.FrameDue)
        showNextFrame();
}

void TmainForm::showNextFrame()
{
    TViewerState &v = *m_viewer;
    v.FrameDue = !v.NextFrame;
    if (v.FrameDue)
        return;
    const TDecodedPicture frame = std::move(*v.NextFrame);
    v.NextFrame.reset();
    v.Shown.image = frame.image;
    MainImage->SetImage(frame.image);
    v.FrameTimer.start(frame.delayMs);
    // Fitted into the view as it is now: frames follow a resize or a switch
    // of the view mode.
    v.Loader->SubmitFrame(frame, viewRequest(frame.request.path).box);
}

void TmainForm::stopAnimation()
{
    TViewerState &v = *m_viewer;
    v.FrameTimer.stop();
    v.NextFrame.reset();
    v.FrameDue = false;
}

// Makes the image on view match the view: another size after a resize in fit
// mode, the full size in actual-size mode. Shrinking is done from the image
// in memory; more detail needs the file decoded again.
void TmainForm::fitImageToView()
{
    TViewerState &v = *m_viewer;
    if (!v.Shown.ok || CurrentPicturePath.isEmpty())
        return;
    const QSize picture = v.Shown.pictureSize;
    const TPictureRequest wanted = viewRequest(v.Shown.request.path);
    const QSize wantedSize = wanted.fullSize() ? picture : FitSize(picture, wanted.box);
    if (v.Shown.animated())
        return; // its next frames come fitted to the view

    if (v.Shown.request == wanted || v.Loader->Busy(wanted))
        return;
    const QSize have = v.Shown.image.size();
    if (have == wantedSize) {
        v.Shown.request = wanted;
        return;
    }
    if (wantedSize.width() <= have.width() && wantedSize.height() <= have.height() && !wanted.fullSize())
        v.Loader->SubmitRescale(TPictureLoader::RefitJob, v.Shown, wanted.box);
    else
        v.Loader->Submit(TPictureLoader::RefitJob, wanted);
}

void TmainForm::prepareNextPicture()
{
    TViewerState &v = *m_viewer;
    if (v.Pending)
        return; // the step's own picture first
    QString next;
    {
        std::lock_guard lock(StateLock);
        if (!PreviewList || PreviewIndex + 1 < 0 || PreviewIndex + 1 >= PreviewList->size())
            return;
        next = PreviewList->at(PreviewIndex + 1);
    }
    const TPictureRequest request = viewRequest(next);
    if ((v.Prepared && v.Prepared->request == request) || (v.PrepareFailed && *v.PrepareFailed == request) ||
        !IsRegisteredPictureFile(next) || v.Loader->Busy(request))
        return;
    v.PrepareFailed.reset();
    v.Loader->Submit(TPictureLoader::PrepareJob, request);
}

void TmainForm::Button_NextPicClick()
{
    stepByHand(*this, +1);
}

void TmainForm::Button_PrevPicClick()
{
    stepByHand(*this, -1);
}

void TmainForm::Button_PauseClick()
{
    if (PreviewTimer->isActive()) {
        SlideshowPaused = true;
        PreviewTimer->stop();
        Button_Pause->setText(QStringLiteral("Start Slideshow"));
    } else {
        SlideshowPaused = false;
        PreviewTimer->start();
        Button_Pause->setText(QStringLiteral("Pause Preview"));
    }
}

void TmainForm::PreviewTimerTimer()
{
    ShowPicture(+1);
}

void TmainForm::FormMouseWheelDown()
{
    Button_NextPicClick();
}

void TmainForm::FormMouseWheelUp()
{
    Button_PrevPicClick();
}

// One step per notch; finer wheels add up to a notch first.
void TmainForm::wheelTurned(int angleDelta)
{
    int &delta = m_viewer->WheelDelta;
    if ((delta < 0 && angleDelta > 0) || (delta > 0 && angleDelta < 0))
        delta = 0;
    delta += angleDelta;
    while (delta <= -WheelNotch) {
        delta += WheelNotch;
        FormMouseWheelDown();
    }
    while (delta >= WheelNotch) {
        delta -= WheelNotch;
        FormMouseWheelUp();
    }
}

void TmainForm::Button_SettingsClick()
{
    SettingsForm->exec();
}
