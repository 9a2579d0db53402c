/*
 * Matches codes against kTranslations and picks the language to load first, from a stored setting
 * or else from the system locale.
 */
#include "startup/language_table.h"

namespace fwup {

bool isTranslationCode(const QString &code)
{
    for (const Translation &translation : kTranslations) {
        if (code == QLatin1String(translation.code))
            return true;
    }
    return false;
}

QString chooseFirstLanguage(const std::optional<QString> &storedLanguage,
                            const std::optional<QString> &systemLocaleName)
{
    if (storedLanguage)
        return *storedLanguage;
    const QString fallback = QString::fromLatin1(kTranslations.front().code);
    if (!systemLocaleName)
        return fallback;
    // Only the first two characters count: "pt-BR" gives "pt", which is in the table, while
    // "fil-PH" gives "fi", which is not, so "en" is returned.
    const QString prefix = systemLocaleName->left(2);
    return isTranslationCode(prefix) ? prefix : fallback;
}

} // namespace fwup
