#pragma once

#include <memory>

class Tpictodownload;

// Fetches one picture into its folder. Download worker body.
void DownloadPicture(std::shared_ptr<Tpictodownload> item);
