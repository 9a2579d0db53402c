/*
 * Checks that the updater status is one byte, known to Qt's meta-type system by its qualified name
 * and numbered 0 to 2. It also checks that the updater's signals deliver their arguments to a
 * QSignalSpy. The local subclass emits progress and then finished inside startUpdate itself, so
 * both spies hold one call as soon as it returns, without running an event loop.
 */
#include "update/detector_updater.h"

#include "support/app/state_machine_fakes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// An updater that accepts every job and finishes it at once.
class InstantUpdater : public fwup::DetectorUpdater
{
public:
    bool startUpdate(const fwup::ISystemIdentity &, const QString &, const fwup::ISystemUpdate &) override
    {
        emit updateProgress(false, 0);
        emit finished(fwup::UpdaterStatus::INCOMPLETE);
        return true;
    }
};

TEST(UpdaterStatusTest, IsOneByteKnownToTheMetaTypeSystemByItsName)
{
    // A static_assert, so a wider enum breaks the build rather than failing at run time.
    static_assert(sizeof(fwup::UpdaterStatus) == 1, "one byte");
    EXPECT_STREQ(QMetaType::fromType<fwup::UpdaterStatus>().name(), "fwup::UpdaterStatus");
    EXPECT_EQ(static_cast<int>(fwup::UpdaterStatus::SUCCESS), 0);
    EXPECT_EQ(static_cast<int>(fwup::UpdaterStatus::INCOMPLETE), 1);
    EXPECT_EQ(static_cast<int>(fwup::UpdaterStatus::FAILED), 2);
}

TEST(DetectorUpdaterTest, SignalsCarryProgressAndStatus)
{
    InstantUpdater updater;
    QSignalSpy progress(&updater, &fwup::DetectorUpdater::updateProgress);
    QSignalSpy finished(&updater, &fwup::DetectorUpdater::finished);
    const fwup::BrundSystemIdentity identity({1, 0, 0}, 1, QStringLiteral("SN"), fwup::BRUND_MODEL_1, true);

    ASSERT_TRUE(updater.startUpdate(identity, QStringLiteral("HID::0x2b5d::0x1032::path"), quu::test::FakeSystemUpdate()));
    ASSERT_EQ(progress.size(), 1);
    EXPECT_FALSE(progress[0][0].toBool());
    ASSERT_EQ(finished.size(), 1);
    // Reading the argument back as UpdaterStatus relies on the meta-type registration checked in
    // the first test.
    EXPECT_EQ(finished[0][0].value<fwup::UpdaterStatus>(), fwup::UpdaterStatus::INCOMPLETE);
}

} // namespace
