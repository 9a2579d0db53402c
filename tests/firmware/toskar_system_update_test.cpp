// System updates: what they install and how long the image files of a
// two-core update live.

#include "firmware/image_extraction_fixture.h"
#include "firmware/legacy_system_update.h"
#include "firmware/toskar_system_update.h"

#include <QFileInfo>

#include <type_traits>

namespace fwup {
namespace {

// Checked at compile time: a copy would give two owners who would each delete the same image
// files.
static_assert(!std::is_copy_constructible_v<ToskarComponentUpdate> && !std::is_copy_assignable_v<ToskarComponentUpdate>,
              "the component update owns its files alone");

using SystemUpdateTest = quu::test::ImageExtractionFixture;

TEST_F(SystemUpdateTest, AToskarUpdateInstallsItsTargetAsTheAccessoryApplication)
{
    // NONE is included to show the product type is passed through unchanged, while the component
    // versions always map the accessory application to the given version.
    for (const DetectorType type : {DetectorType::BRUND_MODEL_1, DetectorType::BRUND_MODEL_2, DetectorType::NONE}) {
        const ToskarSystemUpdate update(type, Version(3, 7, 1));
        EXPECT_EQ(update.componentVersions(),
                  (ComponentVersions{{ComponentKey::kAccessoryApplication, Version(3, 7, 1)}}));
        EXPECT_EQ(update.productType(), type);
    }
}

TEST_F(SystemUpdateTest, TheImageFilesLiveExactlyAsLongAsTheUpdate)
{
    QStringList paths;
    {
        // Constructing the update alone creates both image files, in the fixture's folder.
        const ToskarSystemUpdate update(DetectorType::BRUND_MODEL_2, Version(1, 2, 3));
        paths = {update.componentUpdate().cpuAppFile().fileName(), update.componentUpdate().cpuNetFile().fileName()};
        EXPECT_TRUE(paths[0].endsWith("cpuapp.upd")) << paths[0].toStdString();
        EXPECT_TRUE(paths[1].endsWith("cpunet.upd")) << paths[1].toStdString();
        for (const QString &path : paths)
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    // The update's destructor has run at the end of the block, so both files must be gone.
    for (const QString &path : paths)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // No other file of the update may remain in the folder either.
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(SystemUpdateTest, ALegacyUpdateGivesItsVersionsAndFile)
{
    const ComponentVersions versions{{0, Version(2, 0, 1)}, {1, Version(0, 9, 0)}};
    // The path need not exist: the update only reports the path and the versions it was given.
    const LegacySystemUpdate update(QStringLiteral("/firmware/legacy.bin"), versions);
    EXPECT_EQ(update.componentVersions(), versions);
    EXPECT_EQ(update.firmwarePath(), QStringLiteral("/firmware/legacy.bin"));
}

} // namespace
} // namespace fwup
