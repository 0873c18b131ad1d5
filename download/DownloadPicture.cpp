#include "download/DownloadPicture.h"

#include "app/SharedState.h"

void DownloadPicture(std::shared_ptr<Tpictodownload>)
{
    DownloadBusy = false;
}
