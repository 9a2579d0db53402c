#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace fwup {

// Resource paths shared by the window, the dialogs and the busy indicator.
inline constexpr char kMainStyleSheetPath[] = ":/style_sheet.qss";
inline constexpr char kBackgroundImagePath[] = ":/QYE-Updater-BG-50pct.png";
// The placeholder in the main style sheet that stands for kBackgroundImagePath.
inline constexpr char kBackgroundImagePlaceholder[] = "${background-image}";

// The five font files of the main bundle: PT Sans (regular, italic, bold, bold
// italic) and PT Mono.
inline constexpr const char *kApplicationFontPaths[] = {
    ":/PT_Sans-Web-Regular.ttf", ":/PT_Sans-Web-Italic.ttf", ":/PT_Sans-Web-Bold.ttf",
    ":/PT_Sans-Web-BoldItalic.ttf", ":/PTM55FT.ttf",
};

// The family of the window's and the dialogs' text.
inline constexpr char kTextFontFamily[] = "PT Sans";

// Registers the five fonts as application fonts; returns how many of them
// loaded (a font that does not load is logged as a warning and skipped). Called
// once, by the main window.
int loadApplicationFonts();

// sheet with every "${background-image}" (exact, case-sensitive) replaced by
// backgroundImage.
QString expandStyleSheet(QString sheet, const QString &backgroundImage);

// The main style sheet, decoded as Latin-1, with the background picture filled
// in; empty when the resource is missing (the window then stays unstyled).
QString mainStyleSheet();

// The font families, most preferred first, for text in the user-interface
// language languageCode (a code of the language table, such as "zh"): for
// Chinese, Japanese and Korean PT Sans and then that language's face of the
// system's CJK font (fonts-noto-cjk); empty for every other language, whose
// text keeps the family the style sheets name.
QStringList languageFontFamilies(const QString &languageCode);

// Sets the font families of every label and button below top, over the family
// of the style sheets that reach them; no families gives them back that family.
// Only these widgets are restyled: a new sheet on top would restyle every
// widget below it, and a combo box restyled gives up the width it took when it
// was first shown.
void setTextFontFamilies(QWidget *top, const QStringList &families);

} // namespace fwup
