/*
 * Gives the abstract firmware downloader its constructor and default destructor.
 */
#include "firmware/firmware_downloader.h"

namespace fwup {

FirmwareDownloader::FirmwareDownloader(QObject *parent) : QObject(parent) {}

FirmwareDownloader::~FirmwareDownloader() = default;

} // namespace fwup
