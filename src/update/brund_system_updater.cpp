/*
 * Adapts the generic system updater to one detector type. startUpdate accepts only a Brund
 * identity of that type and a Toskar update. It then hands their component parts to the owned
 * component updater. That updater's progress and completion callbacks come back out as the
 * updateProgress and finished signals.
 */
#include "update/brund_system_updater.h"

#include "firmware/toskar_system_update.h"
#include "update/component_relocator.h"

#include <QDebug>

#include <memory>

namespace fwup {

BrundSystemUpdater::BrundSystemUpdater(DetectorType detectorType, qysw::corble::ProductTypeId productType,
                                       std::uint8_t productModel, const ToskarComponentUpdaterTimings &timings)
    : componentUpdater_(productType, productModel,
                        std::make_shared<DirectConnectionComponentRelocator>(timings.update),
                        timings)
    , detectorType_(detectorType)
{
}

BrundSystemUpdater::~BrundSystemUpdater() = default;

bool BrundSystemUpdater::startUpdate(const ISystemIdentity &identity, const QString &location,
                                     const ISystemUpdate &update)
{
    if (identity.detectorType() != detectorType_) {
        qDebug() << "This updater is not suitable for this identity";
        return false;
    }
    const auto *brundIdentity = dynamic_cast<const BrundSystemIdentity *>(&identity);
    if (!brundIdentity) {
        qCritical() << "This identity is not the expected type!";
        return false;
    }
    // Progress is set to indeterminate at 0 as soon as the identity is accepted. A false return
    // after this point emits no finished signal.
    emit updateProgress(false, 0);
    const auto *toskarUpdate = dynamic_cast<const ToskarSystemUpdate *>(&update);
    if (!toskarUpdate) {
        qCritical() << "System update not expected type!";
        return false;
    }
    return componentUpdater_.startUpdate(
        brundIdentity->componentIdentity(), location, toskarUpdate->componentUpdate(),
        [this](ProgressPercent percent) { emit updateProgress(true, percent.value()); },
        [this](bool ok) {
            // Completion resets progress to indeterminate at 100 before finished reports SUCCESS
            // or FAILED.
            emit updateProgress(false, 100);
            emit finished(ok ? UpdaterStatus::SUCCESS : UpdaterStatus::FAILED);
        },
        QString());
}

} // namespace fwup
