#pragma once

#include "core/detector_type.h"
#include "core/product_type.h"
#include "update/detector_updater.h"
#include "update/toskar_component_updater.h"

#include <cstdint>

namespace fwup {

// The updater of one Brund accessory model: accepts jobs for its own system
// type only and has its component updater put the two images, restart the
// accessory, find it again and check it; passes the percentage on as
// determinate progress and ends every accepted job with one finished, SUCCESS
// or FAILED (never INCOMPLETE).
class BrundSystemUpdater : public DetectorUpdater
{
public:
    // The family registers (8, 162, 1) and (9, 162, 2). Creates the relocator
    // that finds the accessory after its restart (by default 30
    // failed passes, 2000 ms apart) and shares it with the component updater.
    BrundSystemUpdater(DetectorType detectorType, qysw::corble::ProductTypeId productType, std::uint8_t productModel,
                       const ToskarComponentUpdaterTimings &timings = {});
    ~BrundSystemUpdater() override;

    // False, with nothing emitted, for an identity of another system type or
    // one that is no BrundSystemIdentity; false after updateProgress(false, 0)
    // for an update that is no ToskarSystemUpdate, and also after
    // updateProgress(false, 100) and finished(FAILED) when an image is empty.
    // True when the component updater has started; one finished follows.
    bool startUpdate(const ISystemIdentity &identity, const QString &location, const ISystemUpdate &update) override;

private:
    ToskarComponentUpdater componentUpdater_;
    DetectorType detectorType_;
};

} // namespace fwup
