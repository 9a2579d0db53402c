/*
 * Checks the about dialog through widgets found by object name or button text. It covers the
 * labels, size and title, which strings are translated, and the licence radio buttons with the
 * text they load in UTF-8 or Latin-1. It also covers the read-only licence view and the icon's
 * scaling. The fixture sets the application display name and version before each test and clears
 * them after. scaleIconToFit is tested on its own with synthetic pixmaps and device pixel ratios.
 */
#include "ui/about_dialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Reads a file or Qt resource whole and decodes it as UTF-8 or Latin-1; a file that cannot be
// opened yields an empty string.
QString resourceText(const char *path, bool utf8)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// The application's name and version as start-up sets them, for one test.
class AboutDialogTest : public ::testing::Test
{
protected:
    // The dialog's name and version labels are checked against these values, so they are set
    // before any dialog is made.
    void SetUp() override
    {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlar Update Utility"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    }
    // Cleared so later tests in the same process do not inherit them.
    void TearDown() override
    {
        QGuiApplication::setApplicationDisplayName(QString());
        QCoreApplication::setApplicationVersion(QString());
    }

    template <typename Widget>
    static Widget *child(const AboutDialog &dialog, const char *name)
    {
        return dialog.findChild<Widget *>(QLatin1String(name));
    }
    static QRadioButton *licenceButton(const AboutDialog &dialog, const QString &text)
    {
        for (QRadioButton *button : dialog.findChildren<QRadioButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
};

TEST_F(AboutDialogTest, NameVersionCreditsAndTitleBar)
{
    AboutDialog dialog;
    EXPECT_EQ(dialog.objectName(), "AboutDialog");
    EXPECT_EQ(dialog.size(), QSize(780, 481));
    EXPECT_LT(dialog.minimumWidth(), 780); // the user may resize it
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(dialog.windowTitle().isEmpty()); // the window sets "About %1"

    auto *name = child<QLabel>(dialog, "appNameLabel");
    auto *version = child<QLabel>(dialog, "appVersionLabel");
    auto *credits = child<QLabel>(dialog, "labelCredits");
    ASSERT_TRUE(name && version && credits);
    EXPECT_EQ(name->text(), "Quenlar Update Utility");
    EXPECT_EQ(version->text(), "1.4.2");
    EXPECT_EQ(name->property("qyswColour").toString(), "red");
    EXPECT_EQ(version->property("qyswColour").toString(), "red");
    EXPECT_EQ(credits->text(), "Credits");
    // The type is checked as well, so a string "false", which also converts to false, would not
    // pass.
    const QVariant minor = credits->property("qyswMinorText");
    EXPECT_EQ(minor.typeId(), QMetaType::Bool);
    EXPECT_FALSE(minor.toBool());
}

TEST_F(AboutDialogTest, OnlyCreditsIsTranslatedInItsOwnContext)
{
    // Wraps a source string in brackets only in the AboutDialog context and returns a null string
    // elsewhere, so other contexts keep their source text.
    class Marker : public QTranslator
    {
    public:
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            return qstrcmp(context, "AboutDialog") == 0 ? "[" + QString::fromUtf8(source) + "]" : QString();
        }
        // Overridden because a QTranslator with nothing loaded reports itself empty.
        bool isEmpty() const override { return false; }
    } marker;
    // Installed only while the dialog is constructed, so only strings the constructor translates
    // can pick up the brackets.
    QCoreApplication::installTranslator(&marker);
    AboutDialog dialog;
    QCoreApplication::removeTranslator(&marker);

    EXPECT_EQ(child<QLabel>(dialog, "labelCredits")->text(), "[Credits]");
    // The icon placeholder, the application name and the Qt button text must stay unbracketed
    // under the same marker.
    EXPECT_EQ(child<QLabel>(dialog, "appIconLabel")->text(), "{icon}");
    EXPECT_EQ(child<QLabel>(dialog, "appNameLabel")->text(), "Quenlar Update Utility");
    EXPECT_EQ(licenceButton(dialog, "Qt")->text(), "Qt");
}

TEST_F(AboutDialogTest, LicenceButtonsSwitchTheTextEachInItsEncoding)
{
    AboutDialog dialog;
    auto *text = child<QPlainTextEdit>(dialog, "selectedCreditsTextEdit");
    QRadioButton *qt = licenceButton(dialog, "Qt");
    QRadioButton *openSsl = licenceButton(dialog, "OpenSSL");
    ASSERT_TRUE(text && qt && openSsl);
    // Radio buttons with one parent widget are auto-exclusive, which is why clicking one below
    // unchecks the other.
    EXPECT_EQ(qt->parentWidget()->objectName(), "licenceItemsFrame");

    const QString qtLicence = resourceText(":/LICENSE-qt", false);
    const QString openSslLicence = resourceText(":/OpenSSL License.txt", true);
    ASSERT_FALSE(qtLicence.isEmpty());
    // Without this, a wrong decoding of the OpenSSL text would still compare equal below.
    ASSERT_NE(openSslLicence, resourceText(":/OpenSSL License.txt", false)); // it holds non-ASCII text

    EXPECT_TRUE(qt->isChecked());
    EXPECT_EQ(text->toPlainText(), qtLicence);

    QTest::mouseClick(openSsl, Qt::LeftButton);
    EXPECT_TRUE(openSsl->isChecked());
    EXPECT_FALSE(qt->isChecked());
    EXPECT_EQ(text->toPlainText(), openSslLicence);

    QTest::mouseClick(qt, Qt::LeftButton);
    EXPECT_TRUE(qt->isChecked());
    EXPECT_EQ(text->toPlainText(), qtLicence);
}

TEST_F(AboutDialogTest, LicenceTextDecodingAndMissingFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString latin1Path = folder.filePath("latin1");
    const QString utf8Path = folder.filePath("utf8");
    QFile latin1(latin1Path), utf8(utf8Path);
    ASSERT_TRUE(latin1.open(QIODevice::WriteOnly) && utf8.open(QIODevice::WriteOnly));
    // 0xA9 and 0xE9 are © and é in Latin-1, and the UTF-8 file encodes the same two characters as
    // C2 A9 and C3 A9, so both views must read alike.
    latin1.write("Copyright \xA9 Caf\xE9");
    utf8.write("Copyright \xC2\xA9 Caf\xC3\xA9");
    latin1.close();
    utf8.close();

    AboutDialog dialog;
    auto *text = child<QPlainTextEdit>(dialog, "selectedCreditsTextEdit");
    dialog.showLicenceText(latin1Path, QStringConverter::Latin1);
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8("Copyright \u00A9 Caf\u00E9"));
    dialog.showLicenceText(utf8Path, QStringConverter::Utf8);
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8("Copyright \u00A9 Caf\u00E9"));

    // A missing file clears the view instead of leaving the previous licence in it.
    dialog.showLicenceText(folder.filePath("missing"), QStringConverter::Utf8);
    EXPECT_TRUE(text->toPlainText().isEmpty());
}

TEST_F(AboutDialogTest, LicenceTextCanBeSelectedButNotChanged)
{
    AboutDialog dialog;
    // Shown and exposed so the edit can take focus and receive the key presses as a user's would.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *text = child<QPlainTextEdit>(dialog, "selectedCreditsTextEdit");
    EXPECT_EQ(text->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    const QString before = text->toPlainText();
    text->setFocus();
    QTest::keyClicks(text, "typed");
    QTest::keyClick(text, Qt::Key_Delete);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->toPlainText(), before);

    text->selectAll();
    // selectedText turns each line break into a single U+2029 character, so a full selection has
    // the same length as the plain text.
    EXPECT_EQ(text->textCursor().selectedText().size(), before.size());
}

TEST_F(AboutDialogTest, IconFillsItsLabelUndistortedAndFollowsResizes)
{
    AboutDialog dialog;
    auto *icon = child<QLabel>(dialog, "appIconLabel");
    const QImage full(":/QY26-update-App-Icon-No-BG.png");
    ASSERT_FALSE(full.isNull());

    const auto checkIcon = [icon, &full] {
        const QPixmap shown = icon->pixmap();
        ASSERT_FALSE(shown.isNull());
        // For example, an image twice as wide as tall in a 300x300 label is expected at 300x150
        // points, and at 600x300 pixels when the ratio is 2.
        const QSize expected = full.size().scaled(icon->size(), Qt::KeepAspectRatio);
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), expected);
        EXPECT_EQ(shown.size(), expected * icon->devicePixelRatioF());
    };
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    checkIcon();

    dialog.resize(1100, 700);
    // Lets the resize events reach the label so the dialog rescales the icon before it is checked
    // again.
    QCoreApplication::processEvents();
    checkIcon();
}

// The icon's fine lettering survives the scaling only when neighbouring
// pixels are blended: a board of one-pixel black and white squares, scaled to
// a quarter, is an even grey, where picking one pixel of four would give black
// or white.
TEST(IconScaling, BlendsNeighbouringPixels)
{
    // (x + y) % 2 alternates the colour in both directions, so every 4x4 block holds eight black
    // and eight white pixels.
    QImage board(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < board.height(); ++y) {
        for (int x = 0; x < board.width(); ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    // Going from 64 to 16 is a quarter per side: each output pixel covers a 4x4 block whose
    // average grey is 127.5, and the tolerance of 32 allows for the filter's weighting.
    const QImage scaled = scaleIconToFit(QPixmap::fromImage(board), QSize(16, 16), 1.0).toImage();
    ASSERT_EQ(scaled.size(), QSize(16, 16));
    for (int y = 0; y < scaled.height(); ++y) {
        for (int x = 0; x < scaled.width(); ++x)
            ASSERT_NEAR(qGray(scaled.pixel(x, y)), 128, 32) << x << "," << y;
    }
}

// On a screen with more pixels per point the icon gets as many more pixels,
// and still takes the label's room in points.
TEST(IconScaling, FitsTheBoxWithTheScreensPixels)
{
    struct Case
    {
        QSize box;
        qreal ratio;
        QSize pixels;
        QSize points;
    };
    const QPixmap wide(200, 100);
    // The 200x100 pixmap fits a 40x60 box at 40x20 points because the width limits it; at ratio
    // 1.5 that is 60x30 pixels.
    const Case cases[] = {
        {{50, 50}, 1.0, {50, 25}, {50, 25}},
        {{50, 50}, 2.0, {100, 50}, {50, 25}},
        {{40, 60}, 1.5, {60, 30}, {40, 20}},
        {{400, 400}, 1.0, {400, 200}, {400, 200}}, // enlarged up to the box
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPixmap scaled = scaleIconToFit(wide, c.box, c.ratio);
        EXPECT_EQ(scaled.size(), c.pixels);
        EXPECT_EQ(scaled.devicePixelRatio(), c.ratio);
        EXPECT_EQ(scaled.deviceIndependentSize().toSize(), c.points);
    }
    EXPECT_TRUE(scaleIconToFit(QPixmap(), QSize(50, 50), 2.0).isNull());
}

} // namespace
