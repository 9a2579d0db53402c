#pragma once

#include "core/system_identity.h"
#include "firmware/system_update.h"
#include "update/updater_status.h"

#include <QObject>
#include <QString>

namespace fwup {

// Installs updates on the systems of one kind, one job at a time, reporting
// progress and the final status through signals.
class DetectorUpdater : public QObject
{
    Q_OBJECT

public:
    explicit DetectorUpdater(QObject *parent = nullptr);
    ~DetectorUpdater() override;

    // Offers a job. False when this updater cannot handle the identity or the
    // update, or refuses to start: nothing has started then. True when the job
    // has started; exactly one finished follows later. The caller keeps identity
    // and update alive until finished; location is where the system was found.
    virtual bool startUpdate(const ISystemIdentity &identity, const QString &location,
                             const ISystemUpdate &update) = 0;

signals:
    // determinate false: the amount done is unknown; true: percent (0 to 100) is done.
    void updateProgress(bool determinate, int percent);
    void finished(fwup::UpdaterStatus status);
};

} // namespace fwup
