#include "ui/application_style.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>

namespace fwup {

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

} // namespace fwup
