// The main window's form: its widget tree, the settings the style sheet and the
// window rely on, and which texts a language change replaces.

#include "main_window_fixture.h"
#include "ui/activity_indicator.h"
#include "ui/application_style.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTranslator>

#include <gtest/gtest.h>

#include <set>

namespace fwup {
namespace {

using test::MainWindowTest;

// The pages of the stacked widget, in the order of their indexes.
const char *const kPages[] = {
    "pagePleaseConnect",       "pageMultiDetected",       "pageIdentified",
    "pageDetectorUpToDate",    "pageUpdatesAvailable",    "pageDownloadUpdateAvailable",
    "pageRestoreAPreviousVersion", "pageDownloading",     "pageExtracting",
    "pageInstalling",          "pageInstallationComplete", "pageInstallationFailed",
};

// A page value of -1 marks a widget that must lie outside every page of the stacked widget. It
// must stay outside 0..11, the range of real page indexes, or the check in the widget test would
// test it against a page.
constexpr int kChrome = -1; // outside the stacked widget
// The empty flag set. A row with it skips the label alignment check, which is how non-labels and
// labels whose alignment is left open pass that step.
constexpr Qt::Alignment kAny = {};
constexpr Qt::Alignment kTopCentre = Qt::AlignTop | Qt::AlignHCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
constexpr Qt::Alignment kBottomCentre = Qt::AlignBottom | Qt::AlignHCenter;
constexpr Qt::Alignment kBottomLeft = Qt::AlignBottom | Qt::AlignLeft;
constexpr Qt::Alignment kBottomRight = Qt::AlignBottom | Qt::AlignRight;

// These are bit values combined with |, so kButtonSized | kHand is 6. Each test reads a bit with
// bool(row.flags & bit), so a row without a bit expects that property off, not unchecked.
enum Flags : unsigned {
    kNone = 0,
    kWrap = 1,        // word wrap on (labels)
    kButtonSized = 2, // MinimumExpanding x Fixed
    kHand = 4,        // pointing-hand cursor
};

// One expected widget: its object name, the exact class name its meta-object reports (with the
// namespace for custom classes), its page index or kChrome, the alignment a label must have, and
// the flag bits.
struct WidgetRow
{
    const char *name;
    const char *className;
    // An index into the stacked widget, in the order of kPages.
    int page;
    Qt::Alignment alignment; // labels only; kAny leaves it unchecked
    unsigned flags;
};

// Every named widget of the window outside the stacked widget's pages themselves.
const WidgetRow kWidgets[] = {
    {"root", "QFrame", kChrome, kAny, kNone},
    {"mainLogoLabel", "QLabel", kChrome, kBottomCentre, kNone},
    {"stackedWidget", "QStackedWidget", kChrome, kAny, kNone},
    {"quenlarLogoLabel", "QLabel", kChrome, kCentre, kNone},
    {"aboutButtonLabel", "QLabel", kChrome, kCentre, kHand},
    {"languageLabel", "QLabel", kChrome, kAny, kNone},
    {"moreOptionsButtonLabel", "QLabel", kChrome, kBottomRight, kHand},
    {"labelConnectADetectorToCheckForUpdates", "QLabel", 0, kTopCentre, kWrap},
    {"labelMultipleDetectorsConnected", "QLabel", 1, kTopCentre, kWrap},
    {"labelDetectorIdentifiedCheckingForUpdates", "QLabel", 2, kTopCentre, kWrap},
    {"actIndCheckingForUpdates", "fwup::ActivityIndicator", 2, kAny, kNone},
    {"labelDetectorIsUpToDate", "QLabel", 3, kTopCentre, kWrap},
    {"upToDatePageCurrentVersionLabel", "QLabel", 3, kTopCentre, kWrap},
    {"upToDatePageQuitButton", "QPushButton", 3, kAny, kButtonSized | kHand},
    {"labelUpdatesAvailableForDetector", "QLabel", 4, kTopCentre, kWrap},
    {"updatesAvailPageNewVersionLabel", "QLabel", 4, kTopCentre, kWrap},
    {"updatesAvailPageCurrentVersionLabel", "QLabel", 4, kTopCentre, kWrap},
    {"updatesAvailPageInvalidVersionWarningLabel", "QLabel", 4, kTopCentre, kWrap},
    {"upgradeAvailablePageReadinessStatusLabel", "QLabel", 4, kCentre, kNone},
    {"updatesAvailPageInstallButton", "QPushButton", 4, kAny, kHand},
    {"updatesAvailPageQuitButton", "QPushButton", 4, kAny, kHand},
    {"updatesAvailPageVersionWarningLabel", "QLabel", 4, kTopCentre, kWrap},
    {"labelUpdatesAvailableForDetector_2", "QLabel", 5, kTopCentre, kWrap},
    {"dlAvailPageNewVersionLabel", "QLabel", 5, kTopCentre, kWrap},
    {"dlAvailPageCurrentVersionLabel", "QLabel", 5, kTopCentre, kWrap},
    {"dlAvailPageDlAndInstallButtonLabel", "QLabel", 5, kCentre, kButtonSized | kHand},
    {"dlAvailPageQuitButton", "QPushButton", 5, kAny, kButtonSized | kHand},
    {"labelNoPreviousUpdateVersionsAvailable", "QLabel", 6, kTopCentre, kNone},
    {"labelRestoreAPreviousUpdateVersion", "QLabel", 6, kTopCentre, kNone},
    {"restorePageCurrentVersionLabel", "QLabel", 6, kTopCentre, kWrap},
    {"restorePageComboBox", "QComboBox", 6, kAny, kNone},
    {"restorePageReadinessStatusLabel", "QLabel", 6, kCentre, kNone},
    {"restorePageCancelGoldButton", "QPushButton", 6, kAny, kButtonSized | kHand},
    {"restorePageGoButtonLabel", "QLabel", 6, kCentre, kButtonSized | kHand},
    {"restorePageCancelButton", "QPushButton", 6, kAny, kButtonSized | kHand},
    {"restorePageVersionWarningLabel", "QLabel", 6, kTopCentre, kWrap},
    {"labelDownloading", "QLabel", 7, kTopCentre, kWrap},
    {"downloadPageProgressLabel", "QLabel", 7, kBottomLeft, kNone},
    {"downloadPageProgressBar", "QProgressBar", 7, kAny, kButtonSized},
    {"labelPreparingToUpdate", "QLabel", 8, kTopCentre, kWrap},
    {"actIndExtracting", "fwup::ActivityIndicator", 8, kAny, kNone},
    {"labelInstallingDoNotDisconnect", "QLabel", 9, kTopCentre, kNone},
    {"installPageProgressContainer", "QWidget", 9, kAny, kNone},
    {"installPageProgressLabel", "QLabel", 9, kBottomLeft, kNone},
    {"installPageProgressBar", "QProgressBar", 9, kAny, kButtonSized},
    {"installPageActInd", "fwup::ActivityIndicator", 9, kAny, kNone},
    {"labelInstallationComplete", "QLabel", 10, kTopCentre, kWrap},
    {"installCompletePageQuitButton", "QPushButton", 10, kAny, kButtonSized | kHand},
    {"labelInstallationFailed", "QLabel", 11, kTopCentre, kWrap},
    {"labelnstallFailedContactServiceCentre", "QLabel", 11, kTopCentre, kWrap},
    {"installFailedTryAgainButton", "QPushButton", 11, kAny, kButtonSized | kHand},
    {"installFailedQuitButton", "QPushButton", 11, kAny, kButtonSized | kHand},
};

// The four properties the style sheet selects on, as the form sets them.
struct StyleRow
{
    const char *name;
    // A null pointer means the dynamic property must be absent altogether (an invalid QVariant),
    // not merely set to an empty string.
    const char *bgColour; // nullptr: not set
    const char *colour;
    // False means the property must not exist at all; true means it must exist as a bool property
    // holding true.
    bool minorText;
    bool fakeButton;
};

// Any widget not named here must carry none of the four properties, because the style test gives
// unlisted widgets an all-null row.
const StyleRow kStyled[] = {
    {"upToDatePageQuitButton", "bileGold", nullptr, false, false},
    {"updatesAvailPageInstallButton", "bileGold", nullptr, false, false},
    {"dlAvailPageDlAndInstallButtonLabel", "bileGold", nullptr, false, true},
    {"restorePageCancelGoldButton", "bileGold", nullptr, false, false},
    {"restorePageGoButtonLabel", "bileGold", nullptr, false, true},
    {"installCompletePageQuitButton", "bileGold", nullptr, false, false},
    {"installFailedTryAgainButton", "bileGold", nullptr, false, false},
    {"updatesAvailPageQuitButton", "midGrey", nullptr, false, false},
    {"dlAvailPageQuitButton", "midGrey", nullptr, false, false},
    {"restorePageCancelButton", "midGrey", nullptr, false, false},
    {"installFailedQuitButton", "midGrey", nullptr, false, false},
    {"upToDatePageCurrentVersionLabel", nullptr, "red", true, false},
    {"updatesAvailPageCurrentVersionLabel", nullptr, "red", true, false},
    {"updatesAvailPageInvalidVersionWarningLabel", nullptr, "red", true, false},
    {"updatesAvailPageVersionWarningLabel", nullptr, "red", true, false},
    {"dlAvailPageCurrentVersionLabel", nullptr, "red", true, false},
    {"restorePageCurrentVersionLabel", nullptr, "red", true, false},
    {"restorePageVersionWarningLabel", nullptr, "red", true, false},
    {"updatesAvailPageNewVersionLabel", nullptr, nullptr, true, false},
    {"dlAvailPageNewVersionLabel", nullptr, nullptr, true, false},
    {"downloadPageProgressLabel", nullptr, nullptr, true, false},
    {"installPageProgressLabel", nullptr, nullptr, true, false},
    {"labelnstallFailedContactServiceCentre", nullptr, nullptr, true, false},
};

// Both version warning labels in kTranslatable expect this one source text, so the HTML and the
// sentence must match for both.
const QString kVersionWarning = QStringLiteral(
    "<html><img src=':/Warning-19.png'></html> Please use the latest Quenlar Update Utility to ensure "
    "successful installation");

// What a language change sets, by widget; an empty text is set without lookup.
const QMap<QString, QString> kTranslatable = {
    {"mainLogoLabel", ""},
    {"labelConnectADetectorToCheckForUpdates", "Connect a device to check for updates"},
    {"labelMultipleDetectorsConnected", "Multiple devices connected.\n\nConnect one device only to check for updates."},
    {"upToDatePageQuitButton", "QUIT"},
    {"labelDetectorIsUpToDate", "Your device is up to date.\n"},
    {"upToDatePageCurrentVersionLabel", "Current software version: %1"},
    {"labelUpdatesAvailableForDetector", "Updates are available for your device."},
    {"updatesAvailPageInstallButton", "INSTALL"},
    {"updatesAvailPageQuitButton", "QUIT"},
    {"upgradeAvailablePageReadinessStatusLabel", ""},
    {"updatesAvailPageNewVersionLabel", "New software version: %1"},
    {"updatesAvailPageCurrentVersionLabel", "Current software version: %1"},
    {"updatesAvailPageInvalidVersionWarningLabel", "Ensure coil is connected and batteries are charged"},
    {"updatesAvailPageVersionWarningLabel", kVersionWarning},
    {"labelUpdatesAvailableForDetector_2", "Updates are available for your device."},
    {"dlAvailPageNewVersionLabel", "New software version: %1"},
    {"dlAvailPageCurrentVersionLabel", "Current software version: %1"},
    {"dlAvailPageQuitButton", "QUIT"},
    {"restorePageCurrentVersionLabel", "Current software version: %1"},
    {"labelNoPreviousUpdateVersionsAvailable", "No previous update versions available."},
    {"labelRestoreAPreviousUpdateVersion", "Restore a previous update version."},
    {"restorePageCancelGoldButton", "CANCEL"},
    {"restorePageGoButtonLabel", "<b>DOWNLOAD AND INSTALL</b>"},
    {"restorePageCancelButton", "CANCEL"},
    {"restorePageReadinessStatusLabel", ""},
    {"restorePageVersionWarningLabel", kVersionWarning},
    {"labelDownloading", "Downloading..."},
    {"labelPreparingToUpdate", "Preparing to install..."},
    {"labelInstallingDoNotDisconnect", "Installing...\n\nDo not disconnect or turn off your device."},
    {"installCompletePageQuitButton", "QUIT"},
    {"labelInstallationComplete", "Installation complete.\n\nYour device can now be disconnected."},
    {"labelInstallationFailed", "Installation failed."},
    {"labelnstallFailedContactServiceCentre",
     "The update has not been installed.<br/>\nTry again, or contact a <a style=\"color:#E1251B;\" "
     "href=\"https://www.quenlar.example/customer-care/service-support\">Quenlar service centre</a> for "
     "assistance."},
    {"installFailedQuitButton", "QUIT"},
    {"installFailedTryAgainButton", "TRY AGAIN"},
    {"quenlarLogoLabel", ""},
    {"moreOptionsButtonLabel", ""},
};

// Texts the form sets once, which a language change must leave alone.
const QMap<QString, QString> kSetOnce = {
    {"aboutButtonLabel", ""},
    {"languageLabel", "asd "},
    {"labelDetectorIdentifiedCheckingForUpdates", "%1 identified.\n\nChecking for updates..."},
    {"dlAvailPageDlAndInstallButtonLabel", "<b>DOWNLOAD AND INSTALL</b> (50MB)"},
    {"downloadPageProgressLabel", "Download progress (10%)"},
    {"installPageProgressLabel", "Installation progress (10%)"},
};

// The combo box's rows as the form fills them, compared in order with the combo's items.
const QStringList kSampleRestoreItems = {
    "123 453-7-8-8 | July 2018",
    "123.456.7.66 | Jan 2018 (34 MB)",
    "123.456.789 | Dec 2017 (31MB)",
    "123.4555.14 | July 2018 (40 MB)",
};

// Answers only one context, with the source text in brackets.
class MarkerTranslator : public QTranslator
{
public:
    // The context is held as a QByteArray so the comparison in translate() compares contents with
    // the incoming const char*, not pointer addresses.
    explicit MarkerTranslator(const char *context) : context_(context) {}

    // For the matching context the source text comes back in brackets, so "QUIT" becomes "[QUIT]".
    // For any other context a null QString is returned, which lets the lookup yield the source
    // text unchanged.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (context_ != context)
            return {};
        return QLatin1Char('[') + QString::fromUtf8(sourceText) + QLatin1Char(']');
    }
    // No catalogue is ever loaded into this translator, so it reports itself non-empty to be
    // treated as one that holds translations.
    bool isEmpty() const override { return false; }

private:
    // The one context this translator answers.
    QByteArray context_;
};

// Tells whether a widget belongs to the internals of an ActivityIndicator or a QComboBox, whose
// named children the table does not list. The walk starts at the parent, so the indicator or combo
// itself still counts as one of the form's widgets.
bool insideFormOfItsOwn(const QWidget *widget, const QWidget *top)
{
    // The walk ends at top or at a widget with no parent, so ancestors above the window are never
    // looked at.
    for (const QWidget *parent = widget->parentWidget(); parent && parent != top; parent = parent->parentWidget()) {
        // This is the same test for both classes: being any ancestor below top is enough.
        if (qobject_cast<const ActivityIndicator *>(parent) || qobject_cast<const QComboBox *>(parent))
            return true;
    }
    return false;
}

// Every text a user can see that the form sets, by widget (and "windowTitle",
// "restorePageComboBox/<row>", "<progress bar>/format").
QMap<QString, QString> visibleTexts(const QWidget *window)
{
    // The title is taken first so that a language change that rewrites it would show as a
    // difference.
    QMap<QString, QString> texts{{"windowTitle", window->windowTitle()}};
    // Labels and buttons share one key space by object name; a button with a label's name would
    // overwrite the label's entry.
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts[label->objectName()] = label->text();
    for (const QPushButton *button : window->findChildren<QPushButton *>())
        texts[button->objectName()] = button->text();
    // The "/format" suffix keeps a progress bar's key apart from any label or button with the same
    // name.
    for (const QProgressBar *bar : window->findChildren<QProgressBar *>())
        texts[bar->objectName() + "/format"] = bar->format();
    // The combo is looked up without a check, so a form without it would crash here. Its rows are
    // keyed by index, for example "restorePageComboBox/0".
    const auto *combo = window->findChild<QComboBox *>("restorePageComboBox");
    for (int row = 0; row < combo->count(); ++row)
        texts[QStringLiteral("restorePageComboBox/%1").arg(row)] = combo->itemText(row);
    // Every unnamed label lands under the empty key. Removing that key keeps their texts out of
    // the comparisons.
    texts.remove(QString()); // the busy indicators' own picture labels
    return texts;
}

// Compares pixels after converting both images to ARGB32, so a different stored format does not
// matter.
bool showsPicture(const QLabel *label, const char *path)
{
    const QImage expected(QString::fromLatin1(path));
    // A resource that fails to load gives false, so a missing file cannot match an empty pixmap.
    return !expected.isNull() &&
           label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
               expected.convertToFormat(QImage::Format_ARGB32);
}

TEST_F(MainWindowTest, TopLevelIsFixedUntitledAndBritishEnglish)
{
    EXPECT_EQ(window->objectName(), "MainWindow");
    // Size, minimum and maximum are all equal, which together with the fixed policy keeps the
    // window at 960x600.
    EXPECT_EQ(window->size(), QSize(960, 600));
    EXPECT_EQ(window->minimumSize(), QSize(960, 600));
    EXPECT_EQ(window->maximumSize(), QSize(960, 600));
    EXPECT_EQ(window->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(window->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // The form's locale is English as used in the United Kingdom.
    EXPECT_EQ(window->locale(), QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_TRUE(window->windowTitle().isEmpty());

    auto *root = child<QFrame>("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(root->frameShadow(), QFrame::Raised);
    // The style sheet sits on the root frame, and the next line confirms the window itself has
    // none. The rules therefore reach widgets only through root.
    EXPECT_EQ(root->styleSheet(), mainStyleSheet());
    EXPECT_TRUE(window->styleSheet().isEmpty());
}

TEST_F(MainWindowTest, FormHoldsEveryWidgetByNameClassPageAndSettings)
{
    auto *pages = child<QStackedWidget>("stackedWidget");
    ASSERT_NE(pages, nullptr);
    // An assertion rather than an expectation, so the loop below never indexes kPages or the pages
    // past their ends.
    ASSERT_EQ(pages->count(), int(std::size(kPages)));
    for (int index = 0; index < pages->count(); ++index)
        EXPECT_EQ(pages->widget(index)->objectName(), kPages[index]) << "page " << index;

    // Holds every known name, first the pages and then each table row. The final loop looks names
    // up here.
    std::set<QString> expected(std::begin(kPages), std::end(kPages));
    for (const WidgetRow &row : kWidgets) {
        SCOPED_TRACE(row.name);
        expected.insert(row.name);
        QWidget *widget = child(row.name);
        ASSERT_NE(widget, nullptr);
        // The exact class is required, so a subclass or a plain QWidget in place of
        // ActivityIndicator fails.
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        if (row.page != kChrome) {
            // A page's widget must lie anywhere below that page, not only as its direct child.
            EXPECT_TRUE(pages->widget(row.page)->isAncestorOf(widget));
        } else {
            // A chrome row passes if it is the stacked widget itself or lies outside it.
            EXPECT_TRUE(widget == pages || !pages->isAncestorOf(widget));
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (row.alignment != kAny) {
                EXPECT_EQ(label->alignment(), row.alignment);
            }
            // Word wrap is checked for every label, so a label row without kWrap expects wrap off.
            EXPECT_EQ(label->wordWrap(), bool(row.flags & kWrap));
        }
        // Worked out for every widget, so any widget whose row lacks kButtonSized must not have
        // exactly MinimumExpanding by Fixed.
        const bool buttonSized = widget->sizePolicy().horizontalPolicy() == QSizePolicy::MinimumExpanding &&
                                 widget->sizePolicy().verticalPolicy() == QSizePolicy::Fixed;
        EXPECT_EQ(buttonSized, bool(row.flags & kButtonSized));
        EXPECT_EQ(widget->cursor().shape() == Qt::PointingHandCursor, bool(row.flags & kHand));
    }

    // Nothing named that the table does not know (a misspelt name shows here).
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        // Unnamed widgets, Qt's own "qt_" children and the internals of indicators and combo boxes
        // are skipped. Any other name must appear in a table.
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_") &&
            !insideFormOfItsOwn(widget, window.get())) {
            // count() on a std::set is 0 or 1, which serves as the truth value here.
            EXPECT_TRUE(expected.count(widget->objectName())) << widget->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, LayoutsSpacingAndStretch)
{
    struct LayoutRow
    {
        const char *name;
        const char *className;
        // -2 marks an unchecked spacing, because spacing() can itself report -1.
        int spacing; // -2: not checked
    };
    const LayoutRow layouts[] = {
        {"verticalLayout", "QVBoxLayout", 0},    {"verticalLayout_2", "QVBoxLayout", -2},
        {"horizontalLayout", "QHBoxLayout", -2}, {"gridLayout", "QGridLayout", 0},
        {"gridLayout_2", "QGridLayout", -2},     {"verticalLayout_3", "QVBoxLayout", -2},
        {"gridLayout_3", "QGridLayout", -2},     {"gridLayout_5", "QGridLayout", -2},
        {"gridLayout_4", "QGridLayout", -2},     {"verticalLayout_4", "QVBoxLayout", -2},
        {"gridLayout_6", "QGridLayout", 12},     {"gridLayout_8", "QGridLayout", -2},
        {"horizontalLayout_2", "QHBoxLayout", -2}, {"gridLayout_7", "QGridLayout", 12},
        {"gridLayout_12", "QGridLayout", -2},    {"verticalLayout_7", "QVBoxLayout", -2},
        {"verticalLayout_8", "QVBoxLayout", -2}, {"gridLayout_9", "QGridLayout", -2},
        {"verticalLayout_5", "QVBoxLayout", 12}, {"gridLayout_10", "QGridLayout", -2},
        {"verticalLayout_6", "QVBoxLayout", -2}, {"gridLayout_11", "QGridLayout", -2},
    };
    for (const LayoutRow &row : layouts) {
        SCOPED_TRACE(row.name);
        // findChild searches recursively, so nested layouts are found by name anywhere under the
        // window.
        auto *layout = window->findChild<QLayout *>(row.name);
        ASSERT_NE(layout, nullptr);
        EXPECT_STREQ(layout->metaObject()->className(), row.className);
        if (row.spacing != -2) {
            EXPECT_EQ(layout->spacing(), row.spacing);
        }
    }
    // These layouts must have no margins at all.
    EXPECT_EQ(window->findChild<QLayout *>("verticalLayout")->contentsMargins(), QMargins());
    EXPECT_EQ(window->findChild<QLayout *>("gridLayout")->contentsMargins(), QMargins());
    EXPECT_EQ(window->findChild<QLayout *>("verticalLayout_5")->contentsMargins(), QMargins());
    // For these grids the horizontal spacing is checked, not spacing(), which a grid reports only
    // when both directions agree.
    EXPECT_EQ(window->findChild<QGridLayout *>("gridLayout_4")->horizontalSpacing(), 12);
    EXPECT_EQ(window->findChild<QGridLayout *>("gridLayout_11")->horizontalSpacing(), 12);

    // Progress columns take 90 per cent; the two-button rows share the width evenly.
    for (const char *name : {"gridLayout_12", "gridLayout_9"}) {
        auto *grid = window->findChild<QGridLayout *>(name);
        // The three stretches are compared as one list, so a failure prints all of them together.
        EXPECT_EQ(QList<int>({grid->columnStretch(0), grid->columnStretch(1), grid->columnStretch(2)}),
                  QList<int>({5, 90, 5}))
            << name;
    }
    for (const char *name : {"gridLayout_4", "gridLayout_11"}) {
        auto *grid = window->findChild<QGridLayout *>(name);
        // All four columns have stretch 1, so the two buttons, whatever columns they sit in, get
        // equal widths.
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(grid->columnStretch(column), 1) << name << " column " << column;
    }

    // Cells two widgets share: shown one at a time by the window.
    auto *restore = window->findChild<QGridLayout *>("gridLayout_8");
    // Confirms the label is in this grid before positions are read from its index.
    EXPECT_EQ(restore->indexOf(label("labelNoPreviousUpdateVersionsAvailable")) >= 0, true);
    // These are output variables for getItemPosition, reused across both loops.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    for (const char *name : {"labelNoPreviousUpdateVersionsAvailable", "labelRestoreAPreviousUpdateVersion"}) {
        restore->getItemPosition(restore->indexOf(child(name)), &row, &column, &rowSpan, &columnSpan);
        // Both widgets sit at column 0, row 0 of the same grid.
        EXPECT_EQ(QPoint(column, row), QPoint(0, 0)) << name;
    }
    auto *goRow = window->findChild<QGridLayout *>("gridLayout_7");
    for (const char *name : {"restorePageCancelGoldButton", "restorePageGoButtonLabel"}) {
        goRow->getItemPosition(goRow->indexOf(child(name)), &row, &column, &rowSpan, &columnSpan);
        // The gold cancel button and the go label share column 1 of row 0.
        EXPECT_EQ(QPoint(column, row), QPoint(1, 0)) << name;
    }
}

TEST_F(MainWindowTest, StylePropertiesAreExactlyTheFormsWithTheirTypes)
{
    // Rows keyed by name, so each widget finds its expectations with a single lookup.
    QMap<QString, StyleRow> styled;
    for (const StyleRow &row : kStyled)
        styled.insert(row.name, row);

    // Every widget of the window is checked, not only those in kStyled, so a stray property on any
    // widget fails.
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        SCOPED_TRACE(name.toStdString());
        // The fallback for an unlisted widget is a row with every property absent.
        const StyleRow row = styled.value(name, StyleRow{nullptr, nullptr, nullptr, false, false});
        // Checks one string property: it must be absent when no value is expected, and otherwise a
        // QString with exactly that text.
        const auto checkString = [widget](const char *property, const char *value) {
            const QVariant set = widget->property(property);
            if (!value) {
                EXPECT_FALSE(set.isValid()) << property;
                return;
            }
            // The property must be stored as a QString; one of another type fails here even if its
            // text matches.
            EXPECT_EQ(set.typeId(), QMetaType::QString) << property;
            EXPECT_EQ(set.toString(), value) << property;
        };
        // Checks one flag property: it must be absent when off, and a bool holding true when on.
        const auto checkFlag = [widget](const char *property, bool on) {
            const QVariant set = widget->property(property);
            if (!on) {
                EXPECT_FALSE(set.isValid()) << property;
                return;
            }
            // A string such as "true" would fail here, because only the bool type is accepted.
            EXPECT_EQ(set.typeId(), QMetaType::Bool) << property;
            EXPECT_TRUE(set.toBool()) << property;
        };
        checkString("qyswBgColour", row.bgColour);
        checkString("qyswColour", row.colour);
        checkFlag("qyswMinorText", row.minorText);
        checkFlag("qyswFakeButton", row.fakeButton);
    }
}

TEST_F(MainWindowTest, PicturesSamplesAndProgressBars)
{
    EXPECT_TRUE(showsPicture(label("mainLogoLabel"), ":/QY-26-logo.png"));
    // The main logo label has a minimum height of 132 and a margin of 25.
    EXPECT_EQ(label("mainLogoLabel")->minimumHeight(), 132);
    EXPECT_EQ(label("mainLogoLabel")->margin(), 25);
    EXPECT_TRUE(showsPicture(label("quenlarLogoLabel"), ":/QYE-logo-small.png"));
    EXPECT_TRUE(showsPicture(label("aboutButtonLabel"), ":/about.png"));
    EXPECT_TRUE(showsPicture(label("moreOptionsButtonLabel"), ":/more-options.png"));
    // The flag label's size is fixed at 36x24.
    EXPECT_EQ(label("languageLabel")->size(), QSize(36, 24));
    EXPECT_TRUE(label("labelnstallFailedContactServiceCentre")->openExternalLinks());

    // A label that stands in for a button has its own font: PT Sans, 20 points, normal weight.
    const QFont buttonFont = label("dlAvailPageDlAndInstallButtonLabel")->font();
    EXPECT_EQ(buttonFont.family(), "PT Sans");
    EXPECT_EQ(buttonFont.pointSize(), 20);
    EXPECT_EQ(buttonFont.weight(), QFont::Normal);

    auto *combo = child<QComboBox>("restorePageComboBox");
    QStringList items;
    for (int row = 0; row < combo->count(); ++row)
        items << combo->itemText(row);
    EXPECT_EQ(items, kSampleRestoreItems);
    // The check goes to the combo's popup view, where the alternating row colours are drawn.
    EXPECT_TRUE(combo->view()->alternatingRowColors());

    for (const char *name : {"downloadPageProgressBar", "installPageProgressBar"}) {
        SCOPED_TRACE(name);
        auto *bar = child<QProgressBar>(name);
        ASSERT_NE(bar, nullptr);
        // Both bars start at 24 with no text shown and an empty format, so only the labels beside
        // them carry the percentage.
        EXPECT_EQ(bar->value(), 24);
        EXPECT_FALSE(bar->isTextVisible());
        EXPECT_TRUE(bar->format().isEmpty());
    }
}

TEST_F(MainWindowTest, LanguageChangeReplacesExactlyTheTranslatableTexts)
{
    // The title is set before the snapshot so the test can confirm that a language change leaves
    // it alone.
    window->setWindowTitle("Quenlar Update Utility");
    const QMap<QString, QString> built = visibleTexts(window.get());
    // Every translatable text must read exactly as its table says before any language change.
    for (auto text = kTranslatable.begin(); text != kTranslatable.end(); ++text)
        EXPECT_EQ(built.value(text.key()), text.value()) << text.key().toStdString();
    for (auto text = kSetOnce.begin(); text != kSetOnce.end(); ++text)
        EXPECT_EQ(built.value(text.key()), text.value()) << text.key().toStdString();

    // After a language change the window writes the identified text itself
    // (for no system identified yet, an empty name); the form leaves it alone.
    QMap<QString, QString> before = built;
    // After any language change the window rebuilds this text with an empty name, which leaves the
    // leading space. That rebuilt text becomes the baseline.
    before["labelDetectorIdentifiedCheckingForUpdates"] = " identified.\n\nChecking for updates...";

    // A catalogue of another context changes nothing else.
    MarkerTranslator otherContext("fwup::MainWindow");
    // Installing a translator posts a LanguageChange event, and the next line delivers it to every
    // receiver.
    QCoreApplication::installTranslator(&otherContext);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // Under a translator for another context, only the rebuilt identified text differs from the
    // built form.
    EXPECT_EQ(visibleTexts(window.get()), before);
    QCoreApplication::removeTranslator(&otherContext);

    MarkerTranslator formContext("MainWindow");
    // "MainWindow" is the context the form's texts are looked up in, so this translator brackets
    // each of them.
    QCoreApplication::installTranslator(&formContext);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QMap<QString, QString> after = visibleTexts(window.get());
    // The translator is removed and the change is delivered again, which returns every text to the
    // source language for the check that follows.
    QCoreApplication::removeTranslator(&formContext);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);

    QMap<QString, QString> expected = before;
    for (auto text = kTranslatable.begin(); text != kTranslatable.end(); ++text)
        expected[text.key()] = text.value().isEmpty() ? QString() : "[" + text.value() + "]";
    // The identified text also goes through the marker, spaces and line breaks included.
    expected["labelDetectorIdentifiedCheckingForUpdates"] = "[ identified.\n\nChecking for updates...]";
    EXPECT_EQ(after, expected);
    // The title set by hand survives, since the form does not translate it.
    EXPECT_EQ(after.value("windowTitle"), "Quenlar Update Utility");

    // Back in the source language, every text reads as the form set it, and the
    // empty texts left the pictures of the logo labels in place.
    EXPECT_EQ(visibleTexts(window.get()), before);
    // Empty texts put back during retranslation must not have cleared the logo labels' pictures.
    EXPECT_TRUE(showsPicture(label("mainLogoLabel"), ":/QY-26-logo.png"));
    EXPECT_FALSE(label("moreOptionsButtonLabel")->pixmap().isNull());
}

} // namespace
} // namespace fwup
