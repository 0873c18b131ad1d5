#include "app/mUnit.h"

#include <QProgressBar>

void TmainForm::Button_stopClick() {}

void TmainForm::Button_CancelClick()
{
    CancelRequested = true;
}

void TmainForm::ShowDownloadProgress(int maximum, int position)
{
    ProgressBar_Pic->setRange(0, maximum < 0 ? 0 : maximum);
    ProgressBar_Pic->setValue(position);
}

void TmainForm::ShowServerFileName(const QString &) {}
