/*
 * Loads a language's catalogue into the application's translator and applies it to the window: the
 * stored setting, the translated application name, the flag and the text fonts. The screenshot
 * cycle calls itself through the event loop, one language per step. Each step photographs the
 * language that the previous step loaded, so the caller must load the first row's language before
 * step zero.
 */
#include "startup/translation_loading.h"

#include "startup/data_location.h"
#include "startup/language_table.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDebug>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <QTranslator>

namespace fwup {
QPixmap languageFlag(const QString &code)
{
    return QPixmap(QStringLiteral(":/lang_flags/%1.png").arg(code));
}

void loadTranslations(const QString &code, QTranslator *translator, MainWindow *window)
{
    if (!isTranslationCode(code))
        return;
    // Looks for the catalogue named "quenlar-update-utility_" plus code in ":/translations"; for
    // "ja", QTranslator tries that name with its ".qm" suffix.
    if (!translator->load(QStringLiteral("quenlar-update-utility_") + code, QStringLiteral(":/translations"))) {
        qWarning() << "Failed to load translations for" << code << "- Were translations generated?";
        return;
    }
    // The screenshot cycle loads every language in turn; none of them is the
    // user's choice.
    if (!window->screenshotMode())
        openSettings()->setValue(QStringLiteral("language"), code);
    // Translated only after the load, so the title comes out in the new language.
    const QString name = QCoreApplication::translate("Application Name", "Quenlar Update Utility");
    QGuiApplication::setApplicationDisplayName(name);
    window->setWindowTitle(name);
    window->setLanguageFlag(languageFlag(code));
    window->setTextLanguage(code);
}

void takeMarketingScreenshots(MainWindow *window, QTranslator *translator, std::size_t row)
{
    if (row >= kTranslations.size())
        return;
    saveScreenshots(kTranslations[row].code, window);
    const std::size_t next = row + 1;
    // The last row loads no further language, so the cycle stops with that language still in
    // place.
    if (next == kTranslations.size())
        return;
    loadTranslations(QString::fromLatin1(kTranslations[next].code), translator, window);
    // The step is bound to window: if the window is destroyed first, the step never runs.
    QTimer::singleShot(0, window, [window, translator, next] { takeMarketingScreenshots(window, translator, next); });
}

} // namespace fwup
