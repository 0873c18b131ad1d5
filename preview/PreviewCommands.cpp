// Stepping through the preview queue and the slideshow. Pictures are decoded
// on worker threads (TPictureLoader): a step moves PreviewIndex at once, and
// the view, CurrentPicturePath and the status panels 2 to 5 change together
// when the step's picture has been decoded, and only for the latest step. The
// next entry is decoded ahead, so stepping onto it shows it at once.
// Everything here runs on the window's thread.

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include "app/Anchors.h"
#include "app/mUnit.h"
#include "preview/PictureView.h"
#include "preview/ViewerState.h"
#include "preview/settingsUnit.h"
#include "util/FileNames.h"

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
    // between threads under a lock of its own; read here, before any decode
    // worker starts, every thread finds it made.
    QImageReader::supportedImageFormats();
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
    v.PrepareTimer.setInterval(PrepareIntervalMs);
    connect(&v.PrepareTimer, &QTimer::timeout, this, [this] { prepareNextPicture(); });
    v.PrepareTimer.start();
}

void TmainForm::stopViewer()
{
    if (!m_viewer)
        return;
    stopMovie();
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
        if (picture.ok && !v.Movie && v.Shown.ok && picture.request.path == v.Shown.request.path &&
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
    stopMovie();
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

    if (picture.animated)
        startMovie(path);
    else
        fitImageToView();
    emit PictureShown(path);
    prepareNextPicture();
}

void TmainForm::clearPicture()
{
    TViewerState &v = *m_viewer;
    stopMovie();
    v.Shown = TDecodedPicture();
    v.Pending.reset();
    v.Prepared.reset();
    MainImage->ClearPicture();
    MainImage->setAccessibleName(QString());
}

void TmainForm::startMovie(const QString &path)
{
    // The movie reads from a file opened by its bytes (a name that is not
    // UTF-8 cannot be opened by Qt's name); the file goes with the movie. A
    // file that cannot be opened any more keeps the still picture on view.
    auto *file = new QFile(this);
    if (!OpenForReading(*file, path)) {
        delete file;
        fitImageToView();
        return;
    }
    auto *movie = new QMovie(file, QByteArray(), this);
    file->setParent(movie);
    m_viewer->Movie = movie;
    if (!ActualSizeMode())
        movie->setScaledSize(FitSize(MainImage->PictureSize(), PicPanel->size()));
    connect(movie, &QMovie::frameChanged, this, [this, movie] {
        if (m_viewer->Movie == movie)
            MainImage->SetImage(movie->currentImage());
    });
    movie->start();
}

void TmainForm::stopMovie()
{
    if (QMovie *movie = m_viewer->Movie) {
        m_viewer->Movie = nullptr;
        movie->stop();
        movie->deleteLater();
    }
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
    if (QMovie *movie = v.Movie) {
        movie->setScaledSize(wanted.fullSize() ? QSize() : wantedSize);
        return;
    }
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
