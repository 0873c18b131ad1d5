#include "app/mUnit.h"
#include "preview/settingsUnit.h"

// Viewer commands. Stepping through the preview queue and the slideshow come
// with the viewer; until then these commands leave everything as it is.

void TmainForm::Button_NextPicClick() {}

void TmainForm::Button_PrevPicClick() {}

void TmainForm::Button_PauseClick() {}

void TmainForm::PreviewTimerTimer() {}

void TmainForm::Button_SettingsClick()
{
    SettingsForm->exec();
}
