#include "app/mUnit.h"

#include <QEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "download/Dispatcher.h"

namespace {

// A message box placed in the middle of the screen rather than over its
// owner. It goes when its owner is closed, so that a download worker waiting
// on it at shutdown goes on (and finds the download cancelled).
class TScreenCentredBox final : public QMessageBox
{
public:
    TScreenCentredBox(const QString &caption, const QString &text, QWidget *owner)
        : QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner)
    {
        owner->installEventFilter(this);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen *where = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(where->availableGeometry().center());
            move(frame.topLeft());
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The owner is hidden by the program when it closes; one minimised by
        // the user gets no HideToParent.
        if (watched == parent() && event->type() == QEvent::HideToParent)
            done(QMessageBox::Ok);
        return QMessageBox::eventFilter(watched, event);
    }
};

} // namespace

void TmainForm::Button_stopClick()
{
    if (CheckingStopped) {
        CheckingStopped = false;
        CancelRequested = false;
        Button_stop->setText(QStringLiteral("Stop Checking!"));
        // The user asks for everything now: pictures waiting for their
        // back-off are tried at once, in queue order.
        Dispatcher().MakeWaitingDue();
        Dispatcher().StartNext();
    } else {
        // A running download is not interrupted; its closing dispatch finds
        // checking stopped and starts nothing.
        Dispatcher().StopChecking();
        Button_stop->setText(QStringLiteral("Start Checking!"));
    }
}

void TmainForm::Button_CancelClick()
{
    CancelRequested = true;
}

void TmainForm::ShowDownloadProgress(int maximum, int position)
{
    // A range of 0 to 0 shows a busy bar: that is what an unknown size gets. A
    // picture under 1 KiB has a known maximum of 0 and shows an empty bar.
    if (maximum < 0)
        ProgressBar_Pic->setRange(0, 0);
    else
        ProgressBar_Pic->setRange(0, qMax(maximum, 1));
    ProgressBar_Pic->setValue(position);
}

void TmainForm::ShowServerFileName(const QString &name)
{
    TScreenCentredBox box(QStringLiteral("Quorvex"), name, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
