#pragma once

#include <QPixmap>
#include <QString>

#include <cstddef>

class QTranslator;

namespace fwup {

class MainWindow;

// The flag picture of a language, ":/lang_flags/<code>.png"; empty when missing.
QPixmap languageFlag(const QString &code);

// Loads the user-interface language code into translator (installed on the
// application) from ":/translations". On success stores code in the setting
// "language" (not while window takes its screenshots), names the application
// and window in that language, shows its flag on window and draws window's
// texts with the language's fonts. A code outside the language table does
// nothing; a catalogue that cannot be loaded is logged as a warning and changes
// nothing else, except that translator is left empty (texts then show in
// English).
void loadTranslations(const QString &code, QTranslator *translator, MainWindow *window);

// One step of the marketing screenshot cycle: saves the pictures of every page
// in the language of row (already loaded), then loads the next row's language
// and schedules the next step from the event loop. The cycle ends after the
// table's last row; the program keeps running.
void takeMarketingScreenshots(MainWindow *window, QTranslator *translator, std::size_t row);

} // namespace fwup
