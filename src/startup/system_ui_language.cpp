/*
 * Reads the system's preferred UI language names and picks the first one, treating an empty, "C"
 * or "POSIX" name as no choice.
 */
#include "startup/system_ui_language.h"

#include <QLocale>

namespace fwup {

std::optional<QString> systemUiLocaleName()
{
    return preferredUiLocaleName(QLocale::system().uiLanguages());
}

std::optional<QString> preferredUiLocaleName(const QStringList &uiLanguages)
{
    if (uiLanguages.isEmpty())
        return std::nullopt;
    const QString &first = uiLanguages.first();
    // Only the first entry is checked, so {"C", "de"} gives no value rather than "de".
    if (first.isEmpty() || first == QLatin1String("C") || first == QLatin1String("POSIX"))
        return std::nullopt;
    return first;
}

} // namespace fwup
