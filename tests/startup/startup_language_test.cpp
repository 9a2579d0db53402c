/*
 * Tests how start-up picks and loads the interface language. Pure functions are checked against
 * tables of cases: the choice between a stored setting, the system locale and English, the locale
 * names that count as no language, the order of the translation table, and the screenshot option.
 * The fixture builds a state machine and a main window over an empty catalogue, installs a
 * translator, removes the stored language and captures the log; TearDown undoes this in reverse
 * order. loadTranslations is then checked for what it stores, the title, the flag and the fonts,
 * for failures, and for the screenshot cycle that shoots every page in every language.
 */
#include "app/firmware_update_state_machine.h"
#include "startup/data_location.h"
#include "startup/language_table.h"
#include "startup/q_main.h"
#include "startup/system_ui_language.h"
#include "startup/translation_loading.h"
#include "firmware/firmware_catalog.h"
#include "support/log_capture.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <optional>

namespace fwup {
namespace {

// A nullopt stored value means no setting; a nullopt systemLocale means the locale lookup failed.
struct FirstLanguageCase
{
    const char *name;
    std::optional<QString> stored;
    std::optional<QString> systemLocale;
    QString expected;
};

TEST(FirstLanguage, StoredSettingElseSystemLocaleElseEnglish)
{
    // A stored code wins even when it is not in the table. Otherwise the locale's leading language
    // letters are matched against the table, case-sensitively: "pt-BR" gives "pt", "zh-Hans-CN"
    // gives "zh", while "nb-NO" and "PT-br" find no entry and fall back to "en".
    const FirstLanguageCase cases[] = {
        {"stored code", QStringLiteral("de"), QStringLiteral("fr-FR"), QStringLiteral("de")},
        {"stored code that is not in the table", QStringLiteral("xx"), std::nullopt, QStringLiteral("xx")},
        {"Portuguese of Brazil", std::nullopt, QStringLiteral("pt-BR"), QStringLiteral("pt")},
        {"Norwegian is not offered", std::nullopt, QStringLiteral("nb-NO"), QStringLiteral("en")},
        {"first letters compared case-sensitively", std::nullopt, QStringLiteral("PT-br"), QStringLiteral("en")},
        {"Chinese", std::nullopt, QStringLiteral("zh-Hans-CN"), QStringLiteral("zh")},
        {"lookup failed", std::nullopt, std::nullopt, QStringLiteral("en")},
    };
    for (const FirstLanguageCase &c : cases)
        EXPECT_EQ(chooseFirstLanguage(c.stored, c.systemLocale), c.expected) << c.name;
}

TEST(FirstLanguage, CAndPosixLocalesNameNoLanguage)
{
    // An empty list, an empty name, "C" or a leading "POSIX" all give no name. With "POSIX" first,
    // the "en" after it is not used.
    EXPECT_EQ(preferredUiLocaleName({}), std::nullopt);
    EXPECT_EQ(preferredUiLocaleName({QString()}), std::nullopt);
    EXPECT_EQ(preferredUiLocaleName({QStringLiteral("C")}), std::nullopt);
    EXPECT_EQ(preferredUiLocaleName({QStringLiteral("POSIX"), QStringLiteral("en")}), std::nullopt);
    // Otherwise the first name comes back unchanged.
    EXPECT_EQ(preferredUiLocaleName({QStringLiteral("pt-BR"), QStringLiteral("en")}), QStringLiteral("pt-BR"));
}

TEST(LanguageTable, ElevenCodesInMenuOrder)
{
    QStringList codes;
    for (const Translation &translation : kTranslations)
        codes << QString::fromLatin1(translation.code);
    // Table order is menu order, with English first.
    EXPECT_EQ(codes.join(QLatin1Char(' ')), QStringLiteral("en ar de es fr ja ko mn pt ru zh"));
    // Lookup is exact: case and region suffixes make a code unknown.
    EXPECT_TRUE(isTranslationCode(QStringLiteral("ko")));
    EXPECT_FALSE(isTranslationCode(QStringLiteral("KO")));
    EXPECT_FALSE(isTranslationCode(QStringLiteral("pt-BR")));
}

TEST(ScreenshotOption, OnlyTheExactOptionCounts)
{
    const QString program = QStringLiteral("/usr/bin/quenlar-update-utility");
    // The option counts at any position after the program, but only in its exact spelling, so
    // upper case and "=1" forms do not match.
    EXPECT_TRUE(hasScreenshotOption({program, QStringLiteral("--ss-for-marketing")}));
    EXPECT_TRUE(hasScreenshotOption({program, QStringLiteral("-x"), QStringLiteral("--ss-for-marketing")}));
    EXPECT_FALSE(hasScreenshotOption({program}));
    EXPECT_FALSE(hasScreenshotOption({program, QStringLiteral("--SS-FOR-MARKETING")}));
    EXPECT_FALSE(hasScreenshotOption({program, QStringLiteral("--ss-for-marketing=1")}));
}

// Holds no firmware; it exists only so the machine and window can be built.
class EmptyCatalog : public FirmwareCatalog
{
public:
    bool addOrUpdateFirmware(const IFirmwareCatalogFile &) override { return false; }
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(const ISystemIdentity &) const override
    {
        return {};
    }
};

// A window and a translator installed on the application, as start-up has them.
// The test build holds two catalogues, "de" and "zh", and the flag of "de".
class TranslationLoadingTest : public ::testing::Test
{
protected:
    EmptyCatalog catalog;
    // Declared after catalog and before window, so each member it depends on is already
    // constructed.
    FirmwareUpdateStateMachine machine{&catalog};
    MainWindow window{&machine, &catalog};
    QTranslator translator;
    // Optional, so the capture starts only after SetUp has changed the settings and ends in
    // TearDown before the translator is removed.
    std::optional<quu::test::LogCapture> log;

    void SetUp() override
    {
        // Installed so that translate calls see whatever catalogue loadTranslations puts into
        // translator.
        QCoreApplication::installTranslator(&translator);
        // Removes any language a previous test stored.
        openSettings()->remove(QStringLiteral("language"));
        log.emplace();
    }

    void TearDown() override
    {
        log.reset();
        QCoreApplication::removeTranslator(&translator);
        // loadTranslations sets the application display name globally, so it is cleared for the
        // next test.
        QGuiApplication::setApplicationDisplayName(QString());
    }

    QStringList capturedWarnings() const { return log->lines(QtWarningMsg); }
    QVariant storedLanguage() const { return openSettings()->value(QStringLiteral("language")); }
    QLabel *flagLabel() const { return window.findChild<QLabel *>(QStringLiteral("languageLabel")); }
};

TEST_F(TranslationLoadingTest, LoadedLanguageIsStoredNamedAndFlagged)
{
    loadTranslations(QStringLiteral("de"), &translator, &window);

    EXPECT_EQ(storedLanguage().toString(), QStringLiteral("de"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Quenlar Aktualisierungsprogramm"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quenlar Aktualisierungsprogramm"));
    // A red top-left pixel is how the test recognises the flag of "de".
    EXPECT_EQ(flagLabel()->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(capturedWarnings().isEmpty());
}

// Chinese texts take the Chinese face of the CJK font after PT Sans; German
// ones the window's own family again, and a language that fails to load keeps
// the faces.
TEST_F(TranslationLoadingTest, LoadedLanguageSetsTheFontsOfTheWindowsTexts)
{
    const QLabel *text = window.findChild<QLabel *>(QStringLiteral("labelConnectADetectorToCheckForUpdates"));
    ASSERT_NE(text, nullptr);
    // Polishing applies style fonts before the families are read.
    window.ensurePolished();
    const QStringList plain = text->font().families();
    const QStringList chinese{QStringLiteral("PT Sans"), QStringLiteral("Noto Sans CJK SC")};

    loadTranslations(QStringLiteral("zh"), &translator, &window);
    window.ensurePolished();
    EXPECT_EQ(text->font().families(), chinese);
    // "fr" has no catalogue, so the load fails and the Chinese families stay.
    loadTranslations(QStringLiteral("fr"), &translator, &window);
    window.ensurePolished();
    EXPECT_EQ(text->font().families(), chinese);
    loadTranslations(QStringLiteral("de"), &translator, &window);
    window.ensurePolished();
    EXPECT_EQ(text->font().families(), plain);
}

// The screenshot cycle loads every language; the user's own stays stored.
TEST_F(TranslationLoadingTest, LanguageLoadedForScreenshotsIsNotStored)
{
    // Screenshot mode leaves the stored "fr" in place, yet the title and flag still change to
    // German.
    openSettings()->setValue(QStringLiteral("language"), QStringLiteral("fr"));
    window.setScreenshotMode(true);
    loadTranslations(QStringLiteral("de"), &translator, &window);

    EXPECT_EQ(storedLanguage().toString(), QStringLiteral("fr"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quenlar Aktualisierungsprogramm"));
    EXPECT_EQ(flagLabel()->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(TranslationLoadingTest, CodeOutsideTheTableDoesNothing)
{
    openSettings()->setValue(QStringLiteral("language"), QStringLiteral("xx"));
    // Codes outside the table, including upper-case "DE", change nothing and log no warning; the
    // title stays empty because no language was ever loaded.
    loadTranslations(QStringLiteral("xx"), &translator, &window);
    loadTranslations(QStringLiteral("DE"), &translator, &window);

    EXPECT_EQ(storedLanguage().toString(), QStringLiteral("xx"));
    EXPECT_TRUE(window.windowTitle().isEmpty());
    EXPECT_TRUE(capturedWarnings().isEmpty());
}

TEST_F(TranslationLoadingTest, MissingCatalogueWarnsAndEmptiesTheTranslator)
{
    loadTranslations(QStringLiteral("de"), &translator, &window);
    // "fr" has no catalogue: one warning, the stored language and the title stay German, and the
    // translator is left empty.
    loadTranslations(QStringLiteral("fr"), &translator, &window);

    ASSERT_EQ(capturedWarnings().size(), 1);
    EXPECT_EQ(capturedWarnings().first(),
              QStringLiteral("Failed to load translations for \"fr\" - Were translations generated?"));
    EXPECT_EQ(storedLanguage().toString(), QStringLiteral("de"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quenlar Aktualisierungsprogramm"));
    // The failed load dropped the German catalogue: texts are English again.
    EXPECT_EQ(QCoreApplication::translate("Application Name", "Quenlar Update Utility"),
              QStringLiteral("Quenlar Update Utility"));
}

TEST_F(TranslationLoadingTest, ScreenshotCycleShootsEveryLanguageInTableOrderOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Screenshots are written to the current directory, so it is pointed at the temporary folder
    // and restored at the end.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    // One picture per page of the window.
    const auto *pages = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    ASSERT_NE(pages, nullptr);
    // One name per page: "quu_<code>_<page>.png", with the page as two digits, 00 for the first.
    const auto picturesOf = [pages](const char *code) {
        QStringList names;
        for (int page = 0; page < pages->count(); ++page)
            names << QStringLiteral("quu_%1_%2.png").arg(QString::fromLatin1(code)).arg(page, 2, 10, QLatin1Char('0'));
        return names;
    };

    // Delay 0: each following language is queued as a zero-delay step.
    takeMarketingScreenshots(&window, &translator, 0);
    // One language per pass of the event loop: after the first call only "en".
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), picturesOf("en"));
    // Zero-delay steps: each pass of the event loop runs the next one.
    const QString last = folder.path() + QStringLiteral("/quu_zh_00.png");
    // "zh" is last in the table, so its first picture marks the end. Twice the table size bounds
    // the passes in case the cycle never gets there.
    for (std::size_t pass = 0; pass < 2 * kTranslations.size() && !QFile::exists(last); ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(last));

    QStringList expected;
    for (const Translation &translation : kTranslations)
        expected << picturesOf(translation.code);
    // Sorted, because entryList returns the names sorted.
    expected.sort();
    QDir pictures(folder.path());
    EXPECT_EQ(pictures.entryList(QDir::Files, QDir::Name), expected);

    // The cycle has ended: no step is left to shoot anything again.
    for (const QString &name : expected)
        pictures.remove(name);
    // Five extra passes: any step still queued would write pictures again here.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(pictures.entryList(QDir::Files).isEmpty());
    QDir::setCurrent(previous);
}

} // namespace
} // namespace fwup
