#pragma once

#include <QStringList>

namespace fwup {

// Source of the location strings of the devices one kind of link can reach.
class DetectorLocator
{
public:
    virtual ~DetectorLocator();

    // The devices reachable at the moment of the call, one location string each,
    // in the locator's own order; empty when there are none.
    virtual QStringList locate() = 0;
};

} // namespace fwup
