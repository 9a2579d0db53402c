#include "startup/language_table.h"
#include "ui/application_style.h"

#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QRegularExpression>
#include <QResource>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fwup {
namespace {

// The program's translated messages: the main window form's texts ("MainWindow",
// with the identified text the window translates in the form's context), the
// window's own texts ("fwup::MainWindow"), the download-and-install texts
// ("QCoreApplication"), the program's name and the about dialog's heading. The
// two battery texts of "fwup::MainWindow" and the prompt dialog's and busy
// indicator's texts are looked up too but stay English on purpose.
struct Message
{
    const char *context;
    const char *source;
};

const Message kMessages[] = {
    {"AboutDialog", "Credits"},
    {"Application Name", "Quenlar Update Utility"},
    {"MainWindow", "%1 identified.\n\nChecking for updates..."},
    {"MainWindow", "<b>DOWNLOAD AND INSTALL</b>"},
    {"MainWindow", "<html><img src=':/Warning-19.png'></html> Please use the latest Quenlar Update Utility to ensure "
                   "successful installation"},
    {"MainWindow", "CANCEL"},
    {"MainWindow", "Connect a device to check for updates"},
    {"MainWindow", "Current software version: %1"},
    {"MainWindow", "Downloading..."},
    {"MainWindow", "Ensure coil is connected and batteries are charged"},
    {"MainWindow", "INSTALL"},
    {"MainWindow", "Installation complete.\n\nYour device can now be disconnected."},
    {"MainWindow", "Installation failed."},
    {"MainWindow", "Installing...\n\nDo not disconnect or turn off your device."},
    {"MainWindow", "Multiple devices connected.\n\nConnect one device only to check for updates."},
    {"MainWindow", "New software version: %1"},
    {"MainWindow", "No previous update versions available."},
    {"MainWindow", "Preparing to install..."},
    {"MainWindow", "QUIT"},
    {"MainWindow", "Restore a previous update version."},
    {"MainWindow", "TRY AGAIN"},
    {"MainWindow", "The update has not been installed.<br/>\nTry again, or contact a <a style=\"color:#E1251B;\" "
                   "href=\"https://www.quenlar.example/customer-care/service-support\">Quenlar service centre</a> for "
                   "assistance."},
    {"MainWindow", "Updates are available for your device."},
    {"MainWindow", "Your device is up to date.\n"},
    {"QCoreApplication", "<b>DOWNLOAD AND INSTALL</b>"},
    {"QCoreApplication", "<b>DOWNLOAD AND INSTALL</b> (%L1MB)"},
    {"fwup::MainWindow", "<b>INSTALL</b>"},
    {"fwup::MainWindow", "About %1"},
    {"fwup::MainWindow", "Current software version: %1"},
    {"fwup::MainWindow", "Download progress (%1%)"},
    {"fwup::MainWindow", "Installation progress (%1%)"},
    {"fwup::MainWindow", "New software version: %1"},
};

// The language each catalogue records, by language code.
const std::map<std::string, QString> kLanguageTags = {
    {"en", "en_AU"}, {"ar", "ar_EG"}, {"de", "de_DE"}, {"es", "es"}, {"fr", "fr_FR"}, {"ja", "ja_JP"},
    {"ko", "ko_KR"}, {"mn", "mn_MN"}, {"pt", "pt_BR"}, {"ru", "ru"},  {"zh", "zh"},
};

using MessageKey = std::pair<std::string, std::string>; // context, source

std::set<MessageKey> expectedMessages()
{
    std::set<MessageKey> keys;
    for (const Message &message : kMessages)
        keys.insert({message.context, message.source});
    return keys;
}

QString catalogueBaseName(const char *code)
{
    return QStringLiteral("quenlar-update-utility_") + QLatin1String(code);
}

// What one .ts file holds, with every fault found while reading it.
struct SourceCatalogue
{
    QString language;
    std::map<MessageKey, QString> translations;
    std::vector<std::string> faults;
};

SourceCatalogue readSourceCatalogue(const QString &path)
{
    SourceCatalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        catalogue.faults.push_back("cannot open " + path.toStdString());
        return catalogue;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == u"TS") {
            catalogue.language = xml.attributes().value("language").toString();
        } else if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            if (xml.attributes().hasAttribute("numerus"))
                catalogue.faults.push_back("plural message in " + context.toStdString());
        } else if (name == u"source") {
            source = xml.readElementText();
        } else if (name == u"translation") {
            const QString type = xml.attributes().value("type").toString();
            if (!type.isEmpty())
                catalogue.faults.push_back(type.toStdString() + " translation of " + source.toStdString());
            const MessageKey key{context.toStdString(), source.toStdString()};
            if (!catalogue.translations.emplace(key, xml.readElementText()).second)
                catalogue.faults.push_back("duplicate message " + source.toStdString());
        } else if (name == u"comment" || name == u"extracomment" || name == u"translatorcomment") {
            catalogue.faults.push_back("comment on " + source.toStdString());
        }
    }
    if (xml.hasError())
        catalogue.faults.push_back(xml.errorString().toStdString());
    return catalogue;
}

QStringList matches(const QString &text, const QRegularExpression &pattern)
{
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// The placeholders of a text, sorted (a translation may move them).
QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%L?[0-9]+"));
    QStringList found = matches(text, pattern);
    found.sort();
    return found;
}

// The markup of a text, in order: a translation keeps every tag as written
// (the warning's picture and the service link with its address and colour).
QStringList tags(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("<[^>]*>"));
    return matches(text, pattern);
}

// What the user reads of a text: rich text as displayed, one entry per line.
QStringList displayedLines(const QString &text)
{
    const QString plain = text.contains(QLatin1Char('<')) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    QStringList lines = plain.split(QRegularExpression(QStringLiteral("[\\n\\x{2028}\\x{2029}]")));
    lines.removeAll(QString());
    return lines;
}

TEST(TranslationCatalogues, EachHoldsExactlyTheProgramsMessagesTranslatedInItsLanguage)
{
    const std::set<MessageKey> expected = expectedMessages();
    ASSERT_EQ(expected.size(), std::size(kMessages));
    for (const Translation &language : kTranslations) {
        SCOPED_TRACE(language.code);
        const SourceCatalogue catalogue =
            readSourceCatalogue(QStringLiteral(QUU_TRANSLATIONS_DIR "/") + catalogueBaseName(language.code) + ".ts");
        EXPECT_EQ(catalogue.faults, std::vector<std::string>{});
        EXPECT_EQ(catalogue.language, kLanguageTags.at(language.code));
        std::set<MessageKey> found;
        for (const auto &[key, translation] : catalogue.translations) {
            found.insert(key);
            EXPECT_FALSE(translation.isEmpty()) << key.second;
        }
        EXPECT_EQ(found, expected);
    }
}

// The translatable texts of a Designer form: every text not marked as left
// untranslated.
std::set<std::string> formTexts(const QString &path)
{
    std::set<std::string> texts;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"string")
            continue;
        const bool untranslated = xml.attributes().value("notr") == u"true";
        const QString text = xml.readElementText();
        if (!untranslated && !text.isEmpty())
            texts.insert(text.toStdString());
    }
    return texts;
}

// A text as it stands in C++ source, between double quotes.
std::string asCppLiteral(const std::string &text)
{
    std::string literal = "\"";
    for (const char c : text) {
        if (c == '\n')
            literal += "\\n";
        else if (c == '"')
            literal += "\\\"";
        else
            literal += c;
    }
    return literal + "\"";
}

// The catalogues hold what the program looks up: the forms' texts in the
// forms' contexts, and the texts the code translates, found in its sources.
TEST(TranslationCatalogues, MessagesAreTheTextsTheFormsAndTheCodeLookUp)
{
    std::map<std::string, std::set<std::string>> byContext;
    for (const Message &message : kMessages)
        byContext[message.context].insert(message.source);

    const std::string identified = "%1 identified.\n\nChecking for updates...";
    std::set<std::string> formMessages = byContext["MainWindow"];
    formMessages.erase(identified); // translated by the window's code in the form's context
    EXPECT_EQ(formTexts(QStringLiteral(QUU_SOURCE_DIR "/ui/main_window.ui")), formMessages);
    EXPECT_EQ(formTexts(QStringLiteral(QUU_SOURCE_DIR "/ui/about_dialog.ui")), byContext["AboutDialog"]);

    std::string code;
    for (const char *source : {"/ui/main_window.cpp", "/startup/translation_loading.cpp"}) {
        QFile file(QStringLiteral(QUU_SOURCE_DIR) + QLatin1String(source));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << source;
        code += file.readAll().toStdString();
    }
    std::vector<std::string> codeMessages = {identified};
    for (const char *context : {"fwup::MainWindow", "QCoreApplication", "Application Name"})
        codeMessages.insert(codeMessages.end(), byContext[context].begin(), byContext[context].end());
    for (const std::string &text : codeMessages)
        EXPECT_NE(code.find(asCppLiteral(text)), std::string::npos) << text;
}

// The compiled catalogues, loaded the way start-up loads them.
TEST(TranslationCatalogues, CompiledCataloguesKeepPlaceholdersMarkupAndLineBreaks)
{
    for (const Translation &language : kTranslations) {
        SCOPED_TRACE(language.code);
        const QString base = catalogueBaseName(language.code);
        const QResource resource(QStringLiteral(":/translations/") + base + ".qm");
        ASSERT_TRUE(resource.isValid());
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);

        QTranslator translator;
        ASSERT_TRUE(translator.load(base, QStringLiteral(":/translations")));
        EXPECT_EQ(translator.language(), kLanguageTags.at(language.code));
        const bool english = language.code == std::string("en");
        int translatedDifferently = 0;
        for (const Message &message : kMessages) {
            const QString source = QString::fromUtf8(message.source);
            SCOPED_TRACE(message.source);
            const QString translation = translator.translate(message.context, message.source);
            ASSERT_FALSE(translation.isEmpty());
            if (english) {
                EXPECT_EQ(translation, source);
            }
            translatedDifferently += translation != source;
            EXPECT_EQ(placeholders(translation), placeholders(source));
            EXPECT_EQ(tags(translation), tags(source));
            EXPECT_EQ(translation.count(QLatin1Char('\n')), source.count(QLatin1Char('\n')));
            EXPECT_EQ(translation.count(QStringLiteral("\n\n")), source.count(QStringLiteral("\n\n")));
            EXPECT_EQ(translation.endsWith(QLatin1Char('\n')), source.endsWith(QLatin1Char('\n')));
        }
        // Japanese and Korean keep the program's name; the others translate it.
        const QString name = translator.translate("Application Name", "Quenlar Update Utility");
        const bool keepsName = english || language.code == std::string("ja") || language.code == std::string("ko");
        EXPECT_EQ(name == QStringLiteral("Quenlar Update Utility"), keepsName);
        // Every language but English translates (nearly) every message.
        if (!english) {
            EXPECT_GE(translatedDifferently, static_cast<int>(std::size(kMessages)) - 2);
        }
    }
}

// The main style sheet sets every text in PT Sans; the glyphs that PT Sans
// lacks (Arabic, Japanese, Korean, Chinese) come from the system's fallback
// fonts that the program declares (fonts-noto-cjk, fonts-dejavu-core). Glyph 0
// is the empty box a missing glyph is drawn as.
TEST(TranslationCatalogues, NoTranslatedTextLaysOutAMissingGlyph)
{
    ASSERT_EQ(loadApplicationFonts(), 5);
    for (const Translation &language : kTranslations) {
        SCOPED_TRACE(language.code);
        QTranslator translator;
        ASSERT_TRUE(translator.load(catalogueBaseName(language.code), QStringLiteral(":/translations")));
        std::vector<QString> texts = {QString::fromUtf8(language.nativeName)};
        for (const Message &message : kMessages)
            texts.push_back(translator.translate(message.context, message.source));
        for (const bool bold : {false, true}) {
            QFont font(QStringLiteral("PT Sans"));
            font.setPointSize(25);
            font.setBold(bold);
            for (const QString &text : texts) {
                for (const QString &line : displayedLines(text)) {
                    QTextLayout layout(line, font);
                    layout.beginLayout();
                    layout.createLine();
                    layout.endLayout();
                    for (const QGlyphRun &run : layout.glyphRuns()) {
                        EXPECT_FALSE(run.glyphIndexes().contains(0))
                            << line.toStdString() << " in " << run.rawFont().familyName().toStdString()
                            << (bold ? " bold" : "");
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace fwup
