#include "ui/application_style.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QWidget>

namespace fwup {
namespace {

// Chinese, Japanese and Korean share many characters but draw them in shapes
// of their own. PT Sans has none of them, and the system's fallback, asked
// without a language, draws them all in the Japanese shapes; so these
// languages name their own face of the CJK font after PT Sans.
//
// Qt 6.4 keeps one merged font engine per primary family and number of further
// families, whatever those families are: two lists of the same length would
// both draw with the face of whichever list was drawn first. So each list here
// has a length of its own; the faces after a language's own are never reached,
// since every face of the font covers the same characters.
struct LanguageFaces
{
    const char *code;
    // Ends early at a null.
    const char *faces[3];
};

constexpr const char *kChineseFace = "Noto Sans CJK SC";
constexpr const char *kJapaneseFace = "Noto Sans CJK JP";
constexpr const char *kKoreanFace = "Noto Sans CJK KR";

const LanguageFaces kLanguageFaces[] = {
    {"zh", {kChineseFace}},
    {"ja", {kJapaneseFace, kChineseFace}},
    {"ko", {kKoreanFace, kJapaneseFace, kChineseFace}},
};

} // namespace

int loadApplicationFonts()
{
    int loaded = 0;
    for (const char *path : kApplicationFontPaths) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0)
            qWarning() << "Failed to load font" << path;
        else
            ++loaded;
    }
    return loaded;
}

QString expandStyleSheet(QString sheet, const QString &backgroundImage)
{
    return sheet.replace(QLatin1String(kBackgroundImagePlaceholder), backgroundImage, Qt::CaseSensitive);
}

QString mainStyleSheet()
{
    QFile file(QString::fromLatin1(kMainStyleSheetPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return expandStyleSheet(QString::fromLatin1(file.readAll()), QString::fromLatin1(kBackgroundImagePath));
}

QStringList languageFontFamilies(const QString &languageCode)
{
    for (const LanguageFaces &language : kLanguageFaces) {
        if (languageCode != QLatin1String(language.code))
            continue;
        QStringList families{QString::fromLatin1(kTextFontFamily)};
        for (const char *face : language.faces) {
            if (face)
                families.append(QString::fromLatin1(face));
        }
        return families;
    }
    return {};
}

void setTextFontFamilies(QWidget *top, const QStringList &families)
{
    QString sheet;
    if (!families.isEmpty()) {
        QStringList quoted;
        for (const QString &family : families)
            quoted.append(QLatin1Char('"') + family + QLatin1Char('"'));
        sheet = QStringLiteral("font-family: %1;").arg(quoted.join(QStringLiteral(", ")));
    }
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget))
            widget->setStyleSheet(sheet);
    }
}

} // namespace fwup
