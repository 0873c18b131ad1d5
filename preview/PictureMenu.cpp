// The two view modes (fit and actual size), the re-centring of the picture
// when the panel changes size, the picture menu and its commands, and the
// picture panel's colour. Everything here runs on the window's thread.

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>

#include "app/Anchors.h"
#include "app/mUnit.h"
#include "preview/PictureView.h"
#include "preview/ViewerState.h"
#include "util/FileNames.h"
#include "util/ShellHelpers.h"

namespace {

const QString PermanentDeleteCaption = QStringLiteral("Completely &Delete!");

} // namespace

bool TmainForm::ActualSizeMode() const
{
    return !MainImage->FitMode();
}

// Puts the image at rect in the scrolled area and lets the area reach to its
// right and bottom edges, so the panel scrolls over it.
void TmainForm::placeImage(const QRect &rect)
{
    SetAnchoredGeometry(MainImage, rect);
    PicPanel->widget()->setMinimumSize(rect.x() + rect.width(), rect.y() + rect.height());
    PicPanel->setWidgetResizable(true); // takes the new extent at once
}

// Actual-size mode: the image is the picture's size, scrolled to the top left
// and centred along each axis where it is smaller than the panel.
void TmainForm::layOutActualSize()
{
    const QSize picture = MainImage->PictureSize();
    PicPanel->horizontalScrollBar()->setValue(0);
    PicPanel->verticalScrollBar()->setValue(0);
    const int left = picture.width() < PicPanel->width() ? (PicPanel->width() - picture.width()) / 2 : 0;
    const int top = picture.height() < PicPanel->height() ? (PicPanel->height() - picture.height()) / 2 : 0;
    placeImage(QRect(QPoint(left, top), picture));
}

void TmainForm::MainImageMouseUp(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton)
        return;
    TViewerState &v = *m_viewer;
    // A picture decoded ahead for the other mode is of no use any more.
    v.Prepared.reset();
    v.PrepareFailed.reset();
    if (!ActualSizeMode()) {
        MainImage->SetFitMode(false);
        ChangeAnchors(MainImage, akLeft | akTop);
        layOutActualSize();
    } else {
        MainImage->SetFitMode(true);
        v.Loader->FreeSpareBuffers();
        QWidget *area = PicPanel->widget();
        area->setMinimumSize(0, 0);
        PicPanel->setWidgetResizable(true);
        SetAnchors(MainImage, QRect(QPoint(0, 0), area->size()), area->size(), akAll);
    }
    fitImageToView();
    prepareNextPicture();
}

void TmainForm::PicPanelResize()
{
    if (!m_viewer)
        return;
    if (!ActualSizeMode()) {
        m_viewer->RefitTimer.start();
        return;
    }
    // Along an axis where the picture is smaller than the panel it is centred
    // again; along the other it keeps its place.
    const QSize picture = MainImage->PictureSize();
    QRect rect = MainImage->geometry();
    if (picture.width() < PicPanel->width())
        rect.moveLeft((PicPanel->width() - rect.width()) / 2);
    if (picture.height() < PicPanel->height())
        rect.moveTop((PicPanel->height() - rect.height()) / 2);
    placeImage(rect);
}

void TmainForm::MainImageMouseDown(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton || CurrentPicturePath.isEmpty())
        return;
    MenuPicturePath = CurrentPicturePath;
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool permanent = held == Qt::ShiftModifier && event->buttons() == Qt::RightButton;
    Delete2->setText(permanent ? PermanentDeleteCaption : QStringLiteral("&Delete"));
    picPopupMenu->popup(QCursor::pos());
}

void TmainForm::picPopupMenuPopup()
{
    MenuPicturePath = CurrentPicturePath;
}

void TmainForm::ShellOpen1Click()
{
    QDesktopServices::openUrl(LocalFileUrl(MenuPicturePath));
}

void TmainForm::OpenFolder1Click()
{
    ShowInFileManager(MenuPicturePath);
}

void TmainForm::Properties1Click()
{
    ShowFileProperties(this, MenuPicturePath);
}

void TmainForm::showpath1Click()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quorvex"), MenuPicturePath, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The entry removed is the deleted file's own. It need not stand at
// PreviewIndex: a step may have moved the index on while its picture was
// still decoding or could not be shown, and the slideshow steps on while the
// confirmation is open. The index is then put just before that entry's
// place, so the picture that followed it is shown (the one before it when it
// was the last).
void TmainForm::Delete2Click()
{
    const QString path = MenuPicturePath;
    const bool deleted =
        Delete2->text() == PermanentDeleteCaption ? DeletePermanently(path) : DeleteToRecycleBin(path);
    if (!deleted)
        return;
    bool empty = false;
    bool wasLast = false;
    {
        std::lock_guard lock(StateLock);
        if (!PreviewList)
            return;
        // The same file may stand more than once: the entry nearest the index goes.
        qsizetype at = -1;
        for (qsizetype i = 0; i < PreviewList->size(); ++i)
            if (PreviewList->at(i) == path && (at < 0 || qAbs(i - PreviewIndex) < qAbs(at - PreviewIndex)))
                at = i;
        if (at < 0)
            return;
        PreviewList->removeAt(at);
        PreviewIndex = int(at) - 1;
        empty = PreviewList->isEmpty();
        wasLast = PreviewIndex == PreviewList->size() - 1;
    }
    if (m_viewer->Prepared && m_viewer->Prepared->request.path == path)
        m_viewer->Prepared.reset();
    if (empty) {
        // The panels and CurrentPicturePath keep the deleted picture's texts.
        clearPicture();
        return;
    }
    if (wasLast)
        ShowPicture(0);
    else
        Button_NextPicClick();
}

void TmainForm::SetPicPanelColor(const QColor &color)
{
    QPalette palette = PicPanel->palette();
    palette.setColor(PicPanel->backgroundRole(), color);
    PicPanel->setPalette(palette);
}

void TmainForm::ResetPicPanelColor()
{
    // The button-face colour the panel starts with.
    PicPanel->setPalette(QPalette());
}

QColor TmainForm::PicPanelColor() const
{
    return PicPanel->palette().color(PicPanel->backgroundRole());
}
