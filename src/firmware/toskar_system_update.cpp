#include "firmware/toskar_system_update.h"

#include <QDir>

namespace fwup {

namespace {

std::unique_ptr<QTemporaryFile> makeImageFile(const char *imageName)
{
    return std::make_unique<QTemporaryFile>(
        QStringLiteral("%1%2%3").arg(QDir::tempPath(), QStringLiteral("/XXXXXX"), QLatin1String(imageName)));
}

// Opening creates the file (readable and writable by its owner only) and
// fixes its unique name; closing leaves it on disk until the object goes.
void createOnDisk(QTemporaryFile &file)
{
    if (file.open())
        file.close();
}

} // namespace

ToskarComponentUpdate::ToskarComponentUpdate(const Version &target)
    : cpuAppFile_(makeImageFile("cpuapp.upd")), cpuNetFile_(makeImageFile("cpunet.upd")), targetVersion_(target)
{
    createOnDisk(*cpuAppFile_);
    createOnDisk(*cpuNetFile_);
}

ToskarComponentUpdate::~ToskarComponentUpdate()
{
    cpuNetFile_.reset();
    cpuAppFile_.reset();
}

ToskarSystemUpdate::ToskarSystemUpdate(DetectorType productType, const Version &target)
    : productType_(productType), componentUpdate_(target)
{
}

ComponentVersions ToskarSystemUpdate::componentVersions() const
{
    ComponentVersions versions;
    versions.insert(ComponentKey::kAccessoryApplication, componentUpdate_.targetVersion());
    return versions;
}

} // namespace fwup
