#include "app/mUnit.h"

void TmainForm::Button_addthreadClick() {}
void TmainForm::Changechecktime1Click() {}
