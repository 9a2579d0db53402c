#pragma once

#include "core/system_identity.h"
#include "firmware/version_check_result.h"

#include <QObject>

namespace fwup {

// Says whether a connected system's own software is within what this build supports.
class DetectorVersionChecker : public QObject
{
    Q_OBJECT

public:
    explicit DetectorVersionChecker(QObject *parent = nullptr);
    ~DetectorVersionChecker() override;

    virtual VersionCheckResult check(const ISystemIdentity &identity) const = 0;
};

} // namespace fwup
