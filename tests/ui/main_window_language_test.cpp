// The main window's languages: the language menu, the re-translation of every
// page with the program's own catalogues, the faces Chinese, Japanese and
// Korean are drawn with, the screenshot mode, and whether every text fits its
// widget in every language.

#include "ui/main_window.h"

#include "startup/language_table.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QTextDocumentFragment>
#include <QDir>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRawFont>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fwup {
namespace {

using quu::test::appVersions;
using test::MainWindowFlowTest;
using test::MainWindowTest;

QPixmap flagOf(const char *code)
{
    return QPixmap(QStringLiteral(":/lang_flags/%1.png").arg(QLatin1String(code)));
}

// The faces of the system's CJK font (fonts-noto-cjk) for Chinese, Japanese
// and Korean.
const QString kChineseFace = QStringLiteral("Noto Sans CJK SC");
const QString kJapaneseFace = QStringLiteral("Noto Sans CJK JP");
const QString kKoreanFace = QStringLiteral("Noto Sans CJK KR");

// Why the faces cannot be told apart on this machine; empty when they can.
std::string missingCjkFaces()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &face : {kChineseFace, kJapaneseFace, kKoreanFace}) {
        if (!installed.contains(face))
            return "fonts-noto-cjk is not installed (scripts/install-deps.sh installs it): no font \"" +
                   face.toStdString() + "\"";
    }
    return {};
}

// The families that the glyphs of text come from when it is set in font, one
// per run of glyphs.
QStringList drawnFamilies(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns())
        families << run.rawFont().familyName();
    return families;
}

// A language change as start-up makes one: the catalogue is loaded into a
// translator installed on the application, and the change reaches the windows
// as posted events (through the application).
class Catalogue
{
public:
    Catalogue() { QCoreApplication::installTranslator(&translator_); }
    ~Catalogue()
    {
        QCoreApplication::removeTranslator(&translator_);
        deliver();
    }
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    // Loads the program's catalogue of code; the change is posted, not delivered.
    void load(const char *code)
    {
        ASSERT_TRUE(translator_.load(QStringLiteral("quenlar-update-utility_") + QLatin1String(code),
                                     QStringLiteral(":/translations")));
    }
    void switchTo(const char *code)
    {
        load(code);
        deliver();
    }
    static void deliver()
    {
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::LanguageChange);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

private:
    QTranslator translator_;
};

// Runs pick on the language menu once it is up (it runs modally), after a
// press on the flag label; returns the texts of its rows.
QStringList pressFlagAndThen(QLabel *flag, const std::function<void(QMenu *)> &pick)
{
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction *action : menu->actions())
            shown << action->text();
        pick(menu);
    });
    QTest::mouseClick(flag, Qt::LeftButton);
    return shown;
}

class LanguageMenuTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        for (const Translation &language : kTranslations)
            window->addLanguage(QLatin1String(language.code), QString::fromUtf8(language.nativeName),
                                flagOf(language.code));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

TEST_F(LanguageMenuTest, ListsTheElevenLanguagesInOrderBesideTheFlag)
{
    QStringList expected;
    for (const Translation &language : kTranslations)
        expected << QString::fromUtf8(language.nativeName);
    QLabel *flag = label("languageLabel");
    QPoint menuCorner;
    QWidget *menuParent = nullptr;
    bool everyRowHasItsFlagAndCode = true;
    const QStringList shown = pressFlagAndThen(
        flag,
        [&](QMenu *open) {
            menuCorner = open->pos();
            menuParent = open->parentWidget();
            const QList<QAction *> actions = open->actions();
            for (qsizetype row = 0; row < actions.size(); ++row) {
                everyRowHasItsFlagAndCode &= !actions[row]->icon().isNull() &&
                                             actions[row]->data().toString() ==
                                                 QLatin1String(kTranslations[static_cast<std::size_t>(row)].code);
            }
            open->close();
        });

    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(everyRowHasItsFlagAndCode);
    // The menu opens at the flag's right edge (moved up as far as the screen
    // needs), inside the styled frame.
    EXPECT_EQ(menuCorner.x(), flag->mapToGlobal(QPoint(flag->width(), 0)).x());
    EXPECT_LE(menuCorner.y(), flag->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(menuParent, child("root"));
    // The menu lived on the stack of the press.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(LanguageMenuTest, ChoosingAsksForTheLanguageAndEscapeForNothing)
{
    QSignalSpy requests(window.get(), &MainWindow::languageChangeRequested);
    pressFlagAndThen(label("languageLabel"), [](QMenu *menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    EXPECT_EQ(requests.size(), 0);

    // The last row, chosen with the mouse.
    pressFlagAndThen(label("languageLabel"), [](QMenu *menu) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().last()).center());
    });
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), QStringLiteral("zh"));

    // The language in use is asked for again all the same; the window loads nothing itself.
    pressFlagAndThen(label("languageLabel"), [](QMenu *menu) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().first()).center());
    });
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).at(0).toString(), QStringLiteral("en"));
    EXPECT_EQ(label("labelConnectADetectorToCheckForUpdates")->text(),
              QStringLiteral("Connect a device to check for updates"));
}

// Whatever the window's language, each language's name in the menu is drawn
// with its own language's face.
TEST_F(LanguageMenuTest, EachCjkNameIsDrawnWithItsOwnFace)
{
    if (const std::string missing = missingCjkFaces(); !missing.empty())
        GTEST_SKIP() << missing;
    window->setTextLanguage(QStringLiteral("ko"));
    std::map<QString, QStringList> drawn;
    pressFlagAndThen(label("languageLabel"), [&drawn](QMenu *open) {
        // What the menu draws a row with: the row's font over the menu's.
        for (const QAction *action : open->actions())
            drawn[action->data().toString()] = drawnFamilies(action->font().resolve(open->font()), action->text());
        open->close();
    });
    EXPECT_EQ(drawn[QStringLiteral("zh")], QStringList{kChineseFace});
    EXPECT_EQ(drawn[QStringLiteral("ja")], QStringList{kJapaneseFace});
    EXPECT_EQ(drawn[QStringLiteral("ko")], QStringList{kKoreanFace});
    EXPECT_EQ(drawn[QStringLiteral("de")], QStringList{QStringLiteral("PT Sans")});
}

// Chinese, Japanese and Korean share characters such as U+76F4 and U+9AA8 but
// draw them in shapes of their own; the system's fallback font, asked without
// a language, would draw all three in the Japanese ones.
TEST_F(MainWindowTest, HanCharactersTakeTheFaceOfTheWindowsLanguage)
{
    if (const std::string missing = missingCjkFaces(); !missing.empty())
        GTEST_SKIP() << missing;
    const QString han = QStringLiteral("\u76F4\u9AA8");
    struct Step
    {
        const char *code;
        QString face; // empty: the style sheet's family alone
    };
    // A plain, a minor and a bold text, which keep their sizes and weights.
    const char *const names[] = {"labelConnectADetectorToCheckForUpdates", "downloadPageProgressLabel",
                                 "installFailedTryAgainButton"};
    window->ensurePolished();
    std::map<std::string, std::pair<int, int>> sizeAndWeight;
    for (const char *name : names)
        sizeAndWeight[name] = {child(name)->font().pointSize(), child(name)->font().weight()};
    // Every change replaces the face of the one before, also between the three.
    const Step steps[] = {{"zh", kChineseFace}, {"ja", kJapaneseFace}, {"ko", kKoreanFace}, {"zh", kChineseFace},
                          {"de", QString()},    {"ja", kJapaneseFace}, {"en", QString()}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.code);
        window->setTextLanguage(QLatin1String(step.code));
        window->ensurePolished();
        for (const char *name : names) {
            const QFont font = child(name)->font();
            EXPECT_EQ(std::make_pair(font.pointSize(), int(font.weight())), sizeAndWeight[name]) << name;
            if (step.face.isEmpty())
                EXPECT_EQ(font.families(), QStringList{QStringLiteral("PT Sans")}) << name;
            else
                EXPECT_EQ(drawnFamilies(font, han), QStringList{step.face}) << name;
        }
    }
}

// The about dialog, opened from a window in Chinese, draws its texts with the
// Chinese face too; its licence text stays in PT Mono.
TEST_F(MainWindowTest, AboutDialogTakesTheFaceOfTheWindowsLanguage)
{
    if (const std::string missing = missingCjkFaces(); !missing.empty())
        GTEST_SKIP() << missing;
    window->setTextLanguage(QStringLiteral("zh"));
    QStringList credits;
    QStringList licence;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        dialog->ensurePolished();
        credits = drawnFamilies(dialog->findChild<QLabel *>(QStringLiteral("labelCredits"))->font(),
                                QStringLiteral("\u81F4\u8C22"));
        licence = dialog->findChild<QWidget *>(QStringLiteral("selectedCreditsTextEdit"))->font().families();
        dialog->close();
    });
    QTest::mouseClick(label("aboutButtonLabel"), Qt::LeftButton);
    EXPECT_EQ(credits, QStringList{kChineseFace});
    EXPECT_EQ(licence, QStringList{QStringLiteral("PT Mono")});
}

// Without a language that loaded there is no flag to show; the form's
// placeholder text never shows in its place, not even after a language change.
TEST_F(MainWindowTest, FlagLabelShowsNoPlaceholderText)
{
    window->addLanguage(QStringLiteral("en"), QStringLiteral("English"), flagOf("en"));
    EXPECT_TRUE(label("languageLabel")->text().isEmpty());
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    EXPECT_TRUE(label("languageLabel")->text().isEmpty());
}

class RetranslationTest : public MainWindowFlowTest
{
protected:
    Catalogue catalogue;
};

TEST_F(RetranslationTest, RestoreListAndItsSelectionSurviveAndTheGoTextIsTranslated)
{
    offer(appVersions(2, 0, 0));
    offer(appVersions(1, 5, 0));
    offer(appVersions(0, 9, 0));
    open();
    plug(appVersions(1, 0, 0));
    press("moreOptionsButtonLabel");
    ASSERT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    auto *list = child<QComboBox>("restorePageComboBox");
    list->setCurrentIndex(0);

    catalogue.switchTo("de");
    EXPECT_EQ(page(), QStringLiteral("pageRestoreAPreviousVersion"));
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("0.9.0"), QStringLiteral("1.5.0"), QStringLiteral("2.0.0")}));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(text("labelRestoreAPreviousUpdateVersion"), QStringLiteral("Eine frühere Version wiederherstellen."));
    EXPECT_EQ(text("restorePageCurrentVersionLabel"), QStringLiteral("Aktuelle Softwareversion: 1.0.0"));
    EXPECT_EQ(text("restorePageGoButtonLabel"), QStringLiteral("<b>INSTALLIEREN</b>"));
    EXPECT_TRUE(shown("restorePageGoButtonLabel"));
    EXPECT_FALSE(shown("restorePageCancelGoldButton"));
    EXPECT_FALSE(shown("labelNoPreviousUpdateVersionsAvailable"));

    // The kept selection is still the one a press on go installs.
    press("restorePageGoButtonLabel");
    ASSERT_EQ(machine.state(), Machine::EXTRACTING_FIRMWARE);
    machine.tick();
    ASSERT_EQ(extractor->seen.size(), 1u);
    EXPECT_EQ(extractor->seen[0].path, QStringLiteral("/catalog/2"));
}

TEST_F(RetranslationTest, ProgressShowsTheMachinesLastValuesInTheNewLanguage)
{
    offer(appVersions(2, 0, 0));
    open();
    plug(appVersions(1, 0, 0));
    press("updatesAvailPageInstallButton");
    machine.tick();
    ASSERT_EQ(page(), QStringLiteral("pageInstalling"));
    emit updater->updateProgress(true, 37);

    catalogue.switchTo("fr");
    EXPECT_EQ(text("labelInstallingDoNotDisconnect"),
              QStringLiteral("Installation en cours...\n\nNe pas débrancher ni éteindre l'appareil."));
    EXPECT_EQ(text("installPageProgressLabel"), QStringLiteral("Progression de l'installation (37\u00a0%)"));
    EXPECT_EQ(child<QProgressBar>("installPageProgressBar")->value(), 37);
    EXPECT_TRUE(shown("installPageProgressContainer"));
    EXPECT_FALSE(shown("installPageActInd"));

    // Progress without a percentage stays so across a change.
    emit updater->updateProgress(false, 50);
    catalogue.switchTo("ru");
    EXPECT_FALSE(shown("installPageProgressContainer"));
    EXPECT_TRUE(shown("installPageActInd"));
}

TEST_F(RetranslationTest, IdentifiedTextIsRebuiltWithTheLastNameShown)
{
    open();
    catalogue.switchTo("de");
    // Nothing identified yet: the name is empty.
    EXPECT_EQ(text("labelDetectorIdentifiedCheckingForUpdates"), QStringLiteral(" erkannt.\n\nSuche nach Updates..."));

    // A system identified while the update server is asked.
    auto server = addToGlobalRegistry<RemoteFirmwareLocator, quu::test::FakeRemoteLocator>(true);
    plug(appVersions(1, 0, 0));
    ASSERT_EQ(page(), QStringLiteral("pageIdentified"));
    EXPECT_EQ(text("labelDetectorIdentifiedCheckingForUpdates"),
              QStringLiteral("BRUND MODEL 2 erkannt.\n\nSuche nach Updates..."));

    // The server found nothing: another page, and the name last shown in the
    // next language.
    emit server->searchFinished();
    ASSERT_EQ(page(), QStringLiteral("pageDetectorUpToDate"));
    catalogue.switchTo("es");
    EXPECT_EQ(text("labelDetectorIsUpToDate"), QStringLiteral("Su dispositivo está actualizado.\n"));
    EXPECT_EQ(text("labelDetectorIdentifiedCheckingForUpdates"),
              QStringLiteral("BRUND MODEL 2 identificado.\n\nBuscando actualizaciones..."));
}

// The pictures for marketing: every page filled with demonstration values.
class ScreenshotModeTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        window->setScreenshotMode(true);
    }
    void changeLanguage()
    {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window.get(), &change);
    }
    bool shown(const char *name) const { return !child(name)->isHidden(); }
};

TEST_F(ScreenshotModeTest, EveryPageShowsDemonstrationValuesAfterALanguageChange)
{
    changeLanguage();
    // The values given for the pictures: 3.5 megabytes, 20 per cent.
    const QString download = downloadButtonText(3500000);
    EXPECT_TRUE(download.endsWith(QStringLiteral("3.50MB)"))) << download.toStdString();
    EXPECT_EQ(label("dlAvailPageDlAndInstallButtonLabel")->text(), download);
    EXPECT_EQ(label("restorePageGoButtonLabel")->text(), download);
    EXPECT_EQ(label("downloadPageProgressLabel")->text(), QStringLiteral("Download progress (20%)"));
    EXPECT_EQ(child<QProgressBar>("downloadPageProgressBar")->value(), 20);
    EXPECT_EQ(label("installPageProgressLabel")->text(), QStringLiteral("Installation progress (20%)"));
    EXPECT_EQ(child<QProgressBar>("installPageProgressBar")->value(), 20);
    EXPECT_TRUE(shown("installPageProgressContainer"));
    EXPECT_FALSE(shown("installPageActInd"));

    // No text shows a placeholder or an empty name.
    for (const QLabel *text : window->findChildren<QLabel *>())
        EXPECT_FALSE(text->text().contains(QStringLiteral("%1"))) << text->objectName().toStdString();
    EXPECT_EQ(label("labelDetectorIdentifiedCheckingForUpdates")->text(),
              QStringLiteral("BRUND MODEL 2 identified.\n\nChecking for updates..."));
    EXPECT_EQ(label("updatesAvailPageNewVersionLabel")->text(), QStringLiteral("New software version: 3.7.1"));
    EXPECT_EQ(label("updatesAvailPageCurrentVersionLabel")->text(),
              QStringLiteral("Current software version: 3.6.2"));

    // The restore page as a list of earlier versions shows it: one heading, one
    // list of real versions with the highest chosen, go and cancel.
    EXPECT_TRUE(shown("labelRestoreAPreviousUpdateVersion"));
    EXPECT_FALSE(shown("labelNoPreviousUpdateVersionsAvailable"));
    EXPECT_TRUE(shown("restorePageGoButtonLabel"));
    EXPECT_FALSE(shown("restorePageCancelGoldButton"));
    EXPECT_TRUE(shown("restorePageCancelButton"));
    EXPECT_FALSE(shown("restorePageVersionWarningLabel"));
    auto *list = child<QComboBox>("restorePageComboBox");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("3.5.4"));
    EXPECT_EQ(list->currentIndex(), 1);

    // The updates page as a ready system shows it.
    EXPECT_TRUE(shown("updatesAvailPageInstallButton"));
    EXPECT_FALSE(shown("updatesAvailPageInvalidVersionWarningLabel"));
    EXPECT_FALSE(shown("updatesAvailPageVersionWarningLabel"));
    EXPECT_FALSE(shown("upgradeAvailablePageReadinessStatusLabel"));
}

TEST_F(ScreenshotModeTest, PicturesShowTheLanguageLoadedJustBeforeAndEveryPageDiffers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    Catalogue catalogue;
    catalogue.load("de"); // posted, as start-up leaves it before the first picture
    saveScreenshots("de", window.get());
    QDir::setCurrent(previous);

    EXPECT_EQ(label("labelConnectADetectorToCheckForUpdates")->text(),
              QStringLiteral("Schließen Sie ein Gerät an, um nach Updates zu suchen"));
    EXPECT_EQ(label("downloadPageProgressLabel")->text(), QStringLiteral("Download-Fortschritt (20\u00a0%)"));
    std::vector<QImage> pictures;
    for (int page = 0; page < 12; ++page) {
        pictures.emplace_back(folder.path() + QStringLiteral("/quu_de_%1.png").arg(page, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(pictures.back().size(), QSize(960, 600)) << page;
        for (int earlier = 0; earlier < page; ++earlier)
            EXPECT_NE(pictures[static_cast<std::size_t>(earlier)], pictures.back()) << earlier << " and " << page;
    }
    // The last page stays shown.
    EXPECT_EQ(child<QStackedWidget>("stackedWidget")->currentIndex(), 11);
}

// How many pixels of a text's glyphs, drawn into box as a widget draws its
// text, fall outside box (the widget would cut them off); only those above or
// below it when sideways is false. Glyphs from a fallback font (the Arabic
// ones) can reach beyond the primary font's lines, by which Qt sizes widgets.
int inkOutside(const QFont &font, const QString &text, const QRect &box, int flags, bool sideways)
{
    const int pad = box.height();
    QImage canvas(box.width() + 2 * pad, box.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRect inside(pad, pad, box.width(), box.height());
    painter.drawText(inside, flags | Qt::TextDontClip, text);
    painter.end();
    int outside = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const bool out = sideways ? !inside.contains(x, y) : (y < inside.top() || y > inside.bottom());
            if (out && qAlpha(canvas.pixel(x, y)) > 64)
                ++outside;
        }
    }
    return outside;
}

// What a text widget shows, as plain lines in one font (bold parts counted bold).
QString plainText(const QString &text)
{
    return text.contains(QLatin1Char('<')) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Every text shown fits its widget: a wrapped label is tall enough for its text
// at its width, any other label and every button is wide and tall enough (with
// room for glyphs that reach beyond the font's lines), and nothing sticks out
// of the fixed-size window.
std::vector<std::string> misfits(QWidget *window)
{
    std::vector<std::string> found;
    const auto report = [&found](const QWidget *widget, const QString &text, const QSize &needed) {
        found.push_back(widget->objectName().toStdString() + " (" + text.toStdString() + "): needs " +
                        std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + ", has " +
                        std::to_string(widget->width()) + "x" + std::to_string(widget->height()));
    };
    const QRect inside = window->rect();
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        QString text;
        QSize needed;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
            if (text.isEmpty())
                continue;
            needed = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                                       : label->sizeHint();
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            text = button->text();
            needed = button->sizeHint();
        } else {
            continue;
        }
        QFont font = widget->font();
        font.setBold(font.bold() || text.contains(QStringLiteral("<b>")));
        int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        QRect box = widget->rect();
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            box = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(),
                                                                label->margin()));
        }
        // Rich text is drawn here in one font, so only its height is compared.
        const bool rich = Qt::mightBeRichText(text);
        if (const int cut = inkOutside(font, plainText(text), box, flags, !rich); cut > 0)
            report(widget, text + " cut off by " + QString::number(cut) + " pixels", needed);
        if (needed.width() > widget->width() || needed.height() > widget->height())
            report(widget, text, needed);
        else if (!inside.contains(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())))
            report(widget, text + " outside the window", needed);
    }
    return found;
}

class TextFitTest : public ScreenshotModeTest
{
protected:
    void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    void expectFits(const std::string &where)
    {
        settle();
        EXPECT_EQ(misfits(window.get()), std::vector<std::string>{}) << where;
    }
    void show(const char *name, bool on = true) { child(name)->setVisible(on); }
};

// A change of faces restyles the texts alone: the restore list keeps the width
// it took when it was first shown, whatever versions it lists by then.
TEST_F(TextFitTest, RestoreListKeepsItsWidthThroughChangesOfFaces)
{
    auto *pages = child<QStackedWidget>("stackedWidget");
    pages->setCurrentWidget(child("pageRestoreAPreviousVersion"));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    // Versions listed after the first showing.
    changeLanguage();
    pages->setCurrentWidget(child("pageRestoreAPreviousVersion"));
    settle();
    const auto *list = child<QComboBox>("restorePageComboBox");
    ASSERT_EQ(list->count(), 2);
    const int width = list->width();
    for (const char *code : {"zh", "en", "ko"}) {
        window->setTextLanguage(QLatin1String(code));
        pages->setCurrentWidget(child("pageRestoreAPreviousVersion"));
        settle();
        EXPECT_EQ(list->width(), width) << code;
    }
}

TEST_F(TextFitTest, EveryTextFitsOnEveryPageInEveryLanguage)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto *pages = child<QStackedWidget>("stackedWidget");
    Catalogue catalogue;
    for (const Translation &language : kTranslations) {
        catalogue.switchTo(language.code);
        window->setTextLanguage(QLatin1String(language.code));
        ASSERT_EQ(label("labelInstallationFailed")->text().isEmpty(), false);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            expectFits(std::string(language.code) + " page " + std::to_string(page));
        }

        // The fullest updates page: no version known, the coil and version
        // warnings and a readiness note, no install control.
        pages->setCurrentWidget(child("pageUpdatesAvailable"));
        show("updatesAvailPageCurrentVersionLabel", false);
        show("updatesAvailPageInvalidVersionWarningLabel");
        show("updatesAvailPageVersionWarningLabel");
        label("upgradeAvailablePageReadinessStatusLabel")
            ->setText(QStringLiteral("Battery Status Check Failed. Restart the detector then retry."));
        show("upgradeAvailablePageReadinessStatusLabel");
        show("updatesAvailPageInstallButton", false);
        expectFits(std::string(language.code) + " updates page with every warning");

        // The restore page with its version warning, then with nothing to restore.
        pages->setCurrentWidget(child("pageRestoreAPreviousVersion"));
        show("restorePageVersionWarningLabel");
        expectFits(std::string(language.code) + " restore page with its warning");
        show("labelRestoreAPreviousUpdateVersion", false);
        show("labelNoPreviousUpdateVersionsAvailable");
        show("restorePageComboBox", false);
        show("restorePageGoButtonLabel", false);
        show("restorePageCancelButton", false);
        show("restorePageVersionWarningLabel", false);
        show("restorePageCancelGoldButton");
        expectFits(std::string(language.code) + " restore page without versions");
    }
}

} // namespace
} // namespace fwup
