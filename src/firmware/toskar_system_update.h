#pragma once

#include "core/detector_type.h"
#include "firmware/system_update.h"

#include <QTemporaryFile>

#include <memory>

namespace fwup {

// The two image files of a two-core accessory update and the version they
// install. The files are created with the object, are private to the user
// (mode 0600) and are removed from disk when it is destroyed.
class ToskarComponentUpdate
{
public:
    // Creates the two empty temporary files "<temp>/XXXXXXcpuapp.upd" and
    // "<temp>/XXXXXXcpunet.upd". A file that could not be created has an
    // empty file name; writing into it then fails.
    explicit ToskarComponentUpdate(const Version &target);
    // Removes the net-core file, then the app-core file.
    ~ToskarComponentUpdate();
    ToskarComponentUpdate(const ToskarComponentUpdate &) = delete;
    ToskarComponentUpdate &operator=(const ToskarComponentUpdate &) = delete;

    // The app-core (CPUAPP) image and the net-core (CPUNET) image; never null.
    QTemporaryFile &cpuAppFile() const { return *cpuAppFile_; }
    QTemporaryFile &cpuNetFile() const { return *cpuNetFile_; }
    const Version &targetVersion() const { return targetVersion_; }

private:
    std::unique_ptr<QTemporaryFile> cpuAppFile_;
    std::unique_ptr<QTemporaryFile> cpuNetFile_;
    Version targetVersion_;
};

// The update of a two-core accessory: the system type it is for and its
// component update.
class ToskarSystemUpdate : public ISystemUpdate
{
public:
    // Creates the component update and with it both temporary image files.
    ToskarSystemUpdate(DetectorType productType, const Version &target);

    // {10: the target version}, whatever the product type.
    ComponentVersions componentVersions() const override;

    DetectorType productType() const { return productType_; }
    const ToskarComponentUpdate &componentUpdate() const { return componentUpdate_; }

private:
    DetectorType productType_;
    ToskarComponentUpdate componentUpdate_;
};

} // namespace fwup
