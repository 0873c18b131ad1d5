#include "app/mUnit.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "download/Dispatcher.h"

namespace {

// A message box placed in the middle of the screen rather than over its owner.
class TScreenCentredBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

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
};

} // namespace

void TmainForm::Button_stopClick()
{
    if (CheckingStopped) {
        CheckingStopped = false;
        CancelRequested = false;
        Button_stop->setText(QStringLiteral("Stop Checking!"));
        StartNextDownload();
    } else {
        // A running download is not interrupted; its closing dispatch finds
        // checking stopped and starts nothing.
        CheckingStopped = true;
        DownloadBusy = false;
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
    TScreenCentredBox box(QMessageBox::NoIcon, QStringLiteral("Quorvex"), name, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
