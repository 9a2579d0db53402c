#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace fwup {

// The locale name of the user's preferred user-interface language as the system
// reports it (such as "pt-BR"); no value when the system names none.
std::optional<QString> systemUiLocaleName();

// The first of uiLanguages (the system's list, most preferred first); no value
// when the list is empty or names only the "C" / "POSIX" locale, which stand for
// "no language chosen".
std::optional<QString> preferredUiLocaleName(const QStringList &uiLanguages);

} // namespace fwup
