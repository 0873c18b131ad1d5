#include "download/Dispatcher.h"

void StartNextDownload() {}
