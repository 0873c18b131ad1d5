#include "app/mUnit.h"

void TmainForm::TimerStatusTimer() {}
void TmainForm::Checkthread1Click() {}
