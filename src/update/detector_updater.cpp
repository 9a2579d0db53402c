/*
 * Registers UpdaterStatus with Qt's meta-type system so finished can cross queued connections.
 */
#include "update/detector_updater.h"

namespace fwup {

DetectorUpdater::DetectorUpdater(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<UpdaterStatus>();
}

DetectorUpdater::~DetectorUpdater() = default;

} // namespace fwup
