/*
 * Checks that each resource the program names is present, stored uncompressed, and loads as its
 * recorded kind: a PNG of a given size, a font of a given family, Latin-1 text without control
 * bytes, or UTF-8 text that decodes without error, each text holding a marker. inventory builds
 * the table through small constructors, and checkLoads picks the check for each row by its kind.
 * Further tests cover the busy frames, the platform configuration, the branding table, how the
 * style sheet's placeholder is expanded, the order of its rules, the colours and sizes it gives by
 * dynamic property, and the loading of the application fonts.
 */
#include "ui/branding.h"
#include "ui/application_style.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QSettings>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fwup {
namespace {

// What one resource must load as.
struct Expected
{
    // The kind decides which one of the fields below checkLoads reads; the others stay
    // default-built.
    enum Kind { PICTURE, FONT, LATIN1_TEXT, UTF8_TEXT } kind;
    QSize size;     // PICTURE
    QString family; // FONT
    QString marker; // texts: a line the text must hold
};

struct InventoryRow
{
    QString path;
    Expected expected;
};

Expected picture(int width, int height)
{
    // Braces fill the fields in declaration order (kind, size, family, marker), so each helper
    // sets its kind and only its own field.
    return {Expected::PICTURE, QSize(width, height), {}, {}};
}

Expected font(const char *family)
{
    return {Expected::FONT, {}, QString::fromLatin1(family), {}};
}

Expected latin1Text(const char *marker)
{
    return {Expected::LATIN1_TEXT, {}, {}, QString::fromLatin1(marker)};
}

// Eleven codes, each adding a 48 by 32 flag row to the inventory.
const char *const kLanguageCodes[] = {"en", "ar", "de", "es", "fr", "ja", "ko", "mn", "pt", "ru", "zh"};

// Every resource the window, the dialogs, the busy indicator and start-up name.
std::vector<InventoryRow> inventory()
{
    // The style sheet's marker is the placeholder itself, so the resource must hold the sheet
    // before expansion.
    std::vector<InventoryRow> rows = {
        {":/style_sheet.qss", latin1Text("${background-image}")},
        {":/PT_Sans-Web-Regular.ttf", font("PT Sans")},
        {":/PT_Sans-Web-Italic.ttf", font("PT Sans")},
        {":/PT_Sans-Web-Bold.ttf", font("PT Sans")},
        {":/PT_Sans-Web-BoldItalic.ttf", font("PT Sans")},
        {":/PTM55FT.ttf", font("PT Mono")},
        {":/QYE-Updater-BG-50pct.png", picture(1200, 800)},
        {":/QYE-logo.png", picture(134, 67)},
        {":/QYE-logo-small.png", picture(95, 48)},
        {":/VTQ-logo.png", picture(482, 66)},
        {":/KWL-logo.png", picture(482, 66)},
        {":/TF9-logo.png", picture(173, 66)},
        {":/Spindrale-logo.png", picture(290, 66)},
        {":/duskmere_saver_logo_white.png", picture(308, 46)},
        {":/K-BOLDA-PRO-logo.png", picture(290, 66)},
        {":/QY-26-logo.png", picture(290, 66)},
        {":/brimmet-logo.png", picture(400, 66)},
        {":/Quenlar-update-App-Icon-No-BG.png", picture(256, 256)},
        {":/Kelvarin-update-App-Icon-No-BG.png", picture(256, 256)},
        {":/Spindrale-update-App-Icon-No-BG.png", picture(1024, 1024)},
        {":/QY26-update-App-Icon-No-BG.png", picture(1024, 1024)},
        {":/about.png", picture(15, 15)},
        {":/more-options.png", picture(20, 4)},
        {":/expand-list-arrow.png", picture(14, 9)},
        {":/collapse-list-arrow.png", picture(14, 9)},
        {":/busy-1.png", picture(74, 9)},
        {":/busy-2.png", picture(74, 9)},
        {":/busy-3.png", picture(74, 9)},
        {":/Warning-19.png", picture(19, 19)},
        {":/LICENSE-qt", latin1Text("GNU LESSER GENERAL PUBLIC LICENSE")},
        // Holds non-ASCII names, which must come out of UTF-8 intact.
        {":/OpenSSL License.txt", {Expected::UTF8_TEXT, {}, {}, QStringLiteral("Kungliga Tekniska Högskolan")}},
        {":/qt/etc/qt.conf", latin1Text("[Platforms]")},
    };
    // Gives paths such as ":/lang_flags/de.png".
    for (const char *code : kLanguageCodes)
        rows.push_back({QStringLiteral(":/lang_flags/%1.png").arg(QLatin1String(code)), picture(48, 32)});
    return rows;
}

QByteArray readResource(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty bytes; that passes the control-byte check, but the marker
    // check then fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Latin-1 text as an editor writes it: printable characters, tabs and line
// breaks only (no C0/C1 control codes, which a wrong encoding leaves behind).
std::string latin1Fault(const QByteArray &bytes)
{
    // Returns the first bad byte as a message and an empty string when there is none, so a failure
    // shows its offset.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Tab, line feed and carriage return pass; 0x1B fails as C0, 0x7F through 0x9F fail, and
        // 0xE9 passes as a Latin-1 letter.
        const bool control = (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || (byte >= 0x7F && byte < 0xA0);
        if (control)
            return "control byte " + std::to_string(byte) + " at offset " + std::to_string(i);
    }
    return {};
}

void checkLoads(const InventoryRow &row)
{
    const Expected &expected = row.expected;
    switch (expected.kind) {
    case Expected::PICTURE: {
        QImageReader reader(row.path);
        // The format comes from the file's content, so a picture stored under a .png name in
        // another format fails here.
        EXPECT_EQ(reader.format(), "png");
        const QImage image = reader.read();
        // A fatal assertion here only leaves checkLoads, so the test goes on to the next row.
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), expected.size);
        break;
    }
    case Expected::FONT: {
        // A negative id means the font did not load; the font is removed again afterwards so this
        // check does not keep it registered.
        const int id = QFontDatabase::addApplicationFont(row.path);
        ASSERT_GE(id, 0);
        // The font must add exactly one family, the expected one.
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{expected.family});
        QFontDatabase::removeApplicationFont(id);
        break;
    }
    case Expected::LATIN1_TEXT: {
        const QByteArray bytes = readResource(row.path);
        EXPECT_EQ(latin1Fault(bytes), "");
        // fromLatin1 maps every byte to a character, so this decoding never fails; the byte check
        // above is what catches wrong encodings.
        EXPECT_TRUE(QString::fromLatin1(bytes).contains(expected.marker));
        break;
    }
    case Expected::UTF8_TEXT: {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(readResource(row.path));
        // The decoder records invalid UTF-8 while decoding, so its error state is read after the
        // call.
        EXPECT_FALSE(decoder.hasError());
        EXPECT_TRUE(text.contains(expected.marker));
        break;
    }
    }
}

TEST(ResourceInventory, EveryResourceExistsUncompressedAndLoadsAsWhatItIs)
{
    for (const InventoryRow &row : inventory()) {
        SCOPED_TRACE(row.path.toStdString());
        const QResource resource(row.path);
        // A missing resource ends the whole test at that row, since this assertion is in the test
        // body.
        ASSERT_TRUE(resource.isValid());
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
        checkLoads(row);
    }
}

TEST(ResourceInventory, BusyFramesDifferFromEachOther)
{
    // Comparing QImage objects compares their pixels, so identical frames would fail the test.
    const QImage frames[] = {QImage(":/busy-1.png"), QImage(":/busy-2.png"), QImage(":/busy-3.png")};
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_NE(frames[1], frames[2]);
    EXPECT_NE(frames[0], frames[2]);
}

TEST(ResourceInventory, NoShippedFirmwareFolder)
{
    EXPECT_FALSE(QDir(":/firmware").exists());
}

TEST(PlatformConfiguration, RunsWindowsDpiUnawareAndSetsNoPaths)
{
    QSettings conf(":/qt/etc/qt.conf", QSettings::IniFormat);
    EXPECT_EQ(conf.status(), QSettings::NoError);
    // A [Paths] group would move Qt's plugin and library folders.
    EXPECT_EQ(conf.childGroups(), QStringList{"Platforms"});
    EXPECT_EQ(conf.value("Platforms/WindowsArguments").toString(), "dpiawareness=0");
}

TEST(Branding, ThisBuildIsTheQy26BrandAndEveryBrandsPicturesExist)
{
    EXPECT_STREQ(currentBranding.key, "qy26");
    EXPECT_STREQ(currentBranding.logo, ":/QY-26-logo.png");
    EXPECT_STREQ(currentBranding.appIcon, ":/QY26-update-App-Icon-No-BG.png");

    // All thirteen brands' pictures must be present, not only the current brand's.
    EXPECT_EQ(std::size(kBrandings), 13u);
    for (const Branding &brand : kBrandings) {
        SCOPED_TRACE(brand.key);
        EXPECT_FALSE(QImage(QString::fromLatin1(brand.logo)).isNull());
        EXPECT_FALSE(QImage(QString::fromLatin1(brand.appIcon)).isNull());
    }
}

TEST(StyleSheet, OnlyTheExactPlaceholderIsReplacedEverywhere)
{
    struct Case
    {
        QString sheet;
        QString expected;
    };
    // Every occurrence is replaced, including back-to-back ones; forms that differ in case, lack
    // "$" or a brace, or are unterminated stay as they are; an empty sheet stays empty.
    const Case cases[] = {
        {"a { x: url(${background-image}); } b { y: url(${background-image}); }",
         "a { x: url(:/bg.png); } b { y: url(:/bg.png); }"},
        {"${background-image}${background-image}", ":/bg.png:/bg.png"},
        {"${Background-Image} $background-image {background-image} ${background-image ",
         "${Background-Image} $background-image {background-image} ${background-image "},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet.toStdString());
        EXPECT_EQ(expandStyleSheet(c.sheet, ":/bg.png"), c.expected);
    }
}

TEST(StyleSheet, MainSheetNamesTheBackgroundAndKeepsItsRulesInOrder)
{
    const QString sheet = mainStyleSheet();
    EXPECT_FALSE(sheet.contains("${"));
    EXPECT_TRUE(sheet.contains("border-image: url(:/QYE-Updater-BG-50pct.png) 0 0 0 0 stretch stretch;"));

    // Later rules win over earlier ones of equal weight, so the order matters.
    QString rules = sheet;
    // Non-greedy and across lines, so comments are removed one at a time and braces inside
    // comments yield no selectors.
    rules.remove(QRegularExpression(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption));
    QStringList selectors;
    // Takes the text before each "{" that holds no brace, which is the selector of that rule.
    const QRegularExpression selector(R"(([^{}]+)\{)");
    for (auto it = selector.globalMatch(rules); it.hasNext();)
        selectors << it.next().captured(1).trimmed();
    const QStringList expected = {
        "#root",
        "*",
        "QMenu",
        R"(*[qyswBgColour="red"])",
        R"(*[qyswBgColour="midGrey"])",
        R"(*[qyswColour="red"])",
        R"(*[qyswBgColour="bileGold"])",
        "QLabel",
        R"(QLabel[qyswMinorText="true"])",
        "QPushButton",
        R"(QLabel[qyswFakeButton="true"])",
        "QComboBox",
        "QComboBox QAbstractItemView",
        "QComboBox::drop-down",
        "QComboBox::down-arrow",
        "QComboBox::down-arrow:on",
        "QProgressBar",
        "QProgressBar::chunk",
    };
    EXPECT_EQ(selectors, expected);
}

// The sheet set on a frame named root, as the window sets it, styles the
// widgets below by their dynamic properties.
TEST(StyleSheet, PropertiesSelectColoursAndSizes)
{
    QFrame root;
    // The name matches the sheet's "#root" rule.
    root.setObjectName("root");
    auto *layout = new QVBoxLayout(&root);
    auto *plain = new QLabel("plain");
    auto *warning = new QLabel("warning");
    warning->setProperty("qyswColour", "red");
    warning->setProperty("qyswMinorText", true);
    auto *button = new QPushButton("INSTALL");
    button->setProperty("qyswBgColour", "bileGold");
    for (QWidget *widget : {static_cast<QWidget *>(plain), static_cast<QWidget *>(warning), static_cast<QWidget *>(button)})
        layout->addWidget(widget);
    root.setStyleSheet(mainStyleSheet());
    // Polishing applies the sheet now, without showing the widgets, so palettes and fonts can be
    // read.
    for (QWidget *widget : root.findChildren<QWidget *>())
        widget->ensurePolished();

    EXPECT_EQ(plain->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(plain->font().pointSize(), 25);
    EXPECT_EQ(plain->font().family(), "PT Sans");
    // Red text and the minor-text size both apply to one label: its two properties select separate
    // rules.
    EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(225, 37, 27));
    EXPECT_EQ(warning->font().pointSize(), 16);
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(255, 255, 255));
    EXPECT_EQ(button->font().pointSize(), 20);
    EXPECT_TRUE(button->font().bold());
    // The button's gold background comes from its qyswBgColour property.
    EXPECT_EQ(button->palette().color(QPalette::Button), QColor(162, 134, 41));
}

TEST(ApplicationFonts, AllFiveLoad)
{
    // Five, one for each font file in the inventory.
    EXPECT_EQ(loadApplicationFonts(), 5);
    EXPECT_TRUE(QFontDatabase::families().contains("PT Sans"));
    EXPECT_TRUE(QFontDatabase::families().contains("PT Mono"));
}

} // namespace
} // namespace fwup
