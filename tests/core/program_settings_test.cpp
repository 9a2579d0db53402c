/*
 * Checks openProgramSettings. Until setProgramSettingsKeys names an organisation and an
 * application, it opens the same file as a default QSettings. Once they are named, it opens the
 * user-scope INI file for those names. TearDown passes empty names to go back to the default.
 */
#include "core/program_settings.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Puts the opener back to the application object's own file after each test.
class ProgramSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override { fwup::setProgramSettingsKeys({}, {}); }
};

TEST_F(ProgramSettingsTest, BeforeStartUpNamesItItIsTheApplicationsOwnFile)
{
    EXPECT_EQ(fwup::openProgramSettings()->fileName(), QSettings().fileName());
}

TEST_F(ProgramSettingsTest, OnceNamedEveryOpenerReadsWhatStartUpWrote)
{
    const QString organisation = QStringLiteral("Quenlar");
    const QString application = QStringLiteral("program-settings-test");
    fwup::setProgramSettingsKeys(organisation, application);

    // This opens the same format, scope and names the opener is expected to use.
    QSettings written(QSettings::IniFormat, QSettings::UserScope, organisation, application);
    written.setValue(QStringLiteral("section/key"), QStringLiteral("value"));
    // sync writes the value out, so the separately opened settings object can read it.
    written.sync();

    const auto settings = fwup::openProgramSettings();
    EXPECT_EQ(settings->fileName(), written.fileName());
    EXPECT_NE(settings->fileName(), QSettings().fileName());
    EXPECT_EQ(settings->value(QStringLiteral("section/key")).toString(), QStringLiteral("value"));
    // Clearing removes the test key, so later runs do not find it.
    written.clear();
}

} // namespace
