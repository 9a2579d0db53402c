#pragma once

#include <QString>

#include <array>
#include <optional>

namespace fwup {

// One language of the user interface: its code and its name in itself.
struct Translation
{
    const char *code;
    const char *nativeName;
};

// The languages in the order of the language menu and of the screenshot cycle;
// the first is the fallback.
constexpr std::array<Translation, 11> kTranslations{{
    {"en", "English"},
    {"ar", "عربي"},
    {"de", "Deutsch"},
    {"es", "Español"},
    {"fr", "Français"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"mn", "Монгол хэл"},
    {"pt", "Português"},
    {"ru", "Русский"},
    {"zh", "中文"},
}};

// Whether code is one of the table's codes (exact, case-sensitive).
bool isTranslationCode(const QString &code);

// The language to load first: the stored setting when there is one (even one
// that is not in the table, which then loads nothing); else the table code equal
// to the first two characters of the system's locale name; else "en" (also when
// the system named no locale).
QString chooseFirstLanguage(const std::optional<QString> &storedLanguage,
                            const std::optional<QString> &systemLocaleName);

} // namespace fwup
