#include "startup/q_main.h"

#include "app/application_configuration.h"
#include "app/application_initialisers.h"
#include "app/firmware_update_state_machine.h"
#include "app/message_handler.h"
#include "startup/application_identity.h"
#include "startup/data_location.h"
#include "startup/display_guard.h"
#include "startup/language_table.h"
#include "startup/log_rotation.h"
#include "startup/shipped_firmware.h"
#include "startup/system_ui_language.h"
#include "startup/termination_signals.h"
#include "startup/translation_loading.h"
#include "core/program_settings.h"
#include "firmware/filesystem_firmware_catalog.h"
#include "firmware/package_auth_secrets.h"
#include "ui/custom_event_dispatcher.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <optional>

namespace fwup {
namespace {

// The maker's update service; a setting ("update_server") may name another.
constexpr const char *kDefaultUpdateServer = "https://update.quenlar.com/";

const QString kCleanShutdownKey = QStringLiteral("clean_shutdown");
const QString kSleepDisabledKey = QStringLiteral("NSAppSleepDisabled");
const QString kUpdateServerKey = QStringLiteral("update_server");
const QString kLanguageKey = QStringLiteral("language");
const QString kWindowGeometryKey = QStringLiteral("window_geometry");

// The two targets of the message handler. They outlive qMain and close at
// process exit; made on first use, so they are destroyed after the handler's
// own state.
QFile &standardOutputFile()
{
    static QFile file;
    return file;
}

QFile &logFile()
{
    static QFile file;
    return file;
}

// Chooses this run's log file, keeps the crash log, and sends every message
// from now on to the log file and standard output.
void setUpLogging(const QString &dataFolder)
{
    const std::unique_ptr<QSettings> settings = openSettings();
    const QString logPath = chooseRunLogFile(*settings, dataFolder);

    standardOutputFile().open(stdout, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    logFile().setFileName(logPath);
    logFile().open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);

    // Still through the toolkit's own handler: this line never reaches the log.
    qDebug() << "Logging to:" << logPath;
    setMessageTargets(&logFile(), &standardOutputFile());
    qInstallMessageHandler(messageHandler);

    // Statics die in reverse order of construction: this one, made after the two
    // files and the handler's own state, takes the handler out before either is
    // gone, so a message logged late in process exit goes to the toolkit's
    // default handler instead of a destroyed target.
    static const struct HandlerRemovalAtExit
    {
        ~HandlerRemovalAtExit()
        {
            qInstallMessageHandler(nullptr);
            setMessageTargets(nullptr, nullptr);
        }
    } handlerRemovalAtExit;
}

void loadFirstLanguage(const QSettings &settings, QTranslator *translator, MainWindow *window)
{
    std::optional<QString> stored;
    std::optional<QString> system;
    if (settings.contains(kLanguageKey))
        stored = settings.value(kLanguageKey).toString();
    else
        system = systemUiLocaleName();
    loadTranslations(chooseFirstLanguage(stored, system), translator, window);
}

} // namespace

bool hasScreenshotOption(const QStringList &arguments)
{
    return arguments.contains(QLatin1String(kScreenshotOption), Qt::CaseSensitive);
}

int runUntilQuit(QSettings &settings, const QWidget &window)
{
    const int result = QApplication::exec();

    settings.setValue(kCleanShutdownKey, true);
    settings.setValue(kWindowGeometryKey, window.saveGeometry());
    return result;
}

int qMain(int argc, char *argv[])
{
    // Before anything is written: the toolkit and the display check write to
    // standard error, the message handler to standard output.
    ignoreBrokenPipes();
    std::unique_ptr<QApplication> application;
    {
        const DisplayGuard guard;
        application = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3").arg(
        QString::number(QUU_VERSION_MAJOR), QString::number(QUU_VERSION_MINOR), QString::number(QUU_VERSION_PATCH)));
    application->installEventFilter(CustomEventDispatcher::instance());
    TerminationSignals quitOnSignals;

    const QString location = applicationDataLocation();
    keepSettingsBelow(settingsBaseFolder(location, QString::fromLatin1(kOrganisationName),
                                         QString::fromLatin1(kApplicationName)));
    // Every layer that reads settings (device passwords, package secrets) opens this same file.
    setProgramSettingsKeys(QString::fromLatin1(kSettingsOrganisationKey), QString::fromLatin1(kSettingsApplicationKey));
    const QDir dataDir(location);
    if (!dataDir.exists())
        QDir().mkpath(location);

    setUpLogging(dataDir.absolutePath());

    // What follows is destroyed in reverse order of construction: the window
    // before the machine and the catalog it shows, the settings after them.
    const std::unique_ptr<QSettings> settings = openSettings();
    settings->setValue(kCleanShutdownKey, false);
    settings->setValue(kSleepDisabledKey, true);
    // Written at once: a crash during the rest of start-up must find the marker
    // on disk, or no crash log would be kept.
    settings->sync();
    const QUrl updateServerUrl(settings->value(kUpdateServerKey, QString::fromLatin1(kDefaultUpdateServer)).toString(),
                               QUrl::TolerantMode);

    FilesystemFirmwareCatalog catalog(QDir(dataDir.absolutePath() + QStringLiteral("/catalog")));

    ApplicationConfiguration configuration;
    configuration.dataDir = dataDir;
    configuration.updateServerUrl = updateServerUrl;
    configuration.primaryKeySet = true;
    // Packages opened from here on find their components' secrets in the settings.
    registerPackageAuthGenerators();
    runApplicationInitialisers(
        [&configuration](const ApplicationInitialiser &initialiser) { initialiser(configuration); });

    loadShippedFirmware(catalog, QCoreApplication::applicationDirPath());

    FirmwareUpdateStateMachine stateMachine(&catalog);
    MainWindow window(&stateMachine, &catalog);
    quitOnSignals.holdWhileInstalling(&stateMachine);
    // Minimise and close, but no maximise: the window has a fixed size.
    window.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    for (const Translation &translation : kTranslations) {
        const QString code = QString::fromLatin1(translation.code);
        window.addLanguage(code, QString::fromUtf8(translation.nativeName), languageFlag(code));
    }

    QTranslator translator;
    QCoreApplication::installTranslator(&translator);
    loadFirstLanguage(*settings, &translator, &window);
    QObject::connect(
        &window, &MainWindow::languageChangeRequested, &window,
        [translatorPtr = &translator, windowPtr = &window](const QString &code) {
            loadTranslations(code, translatorPtr, windowPtr);
        },
        Qt::DirectConnection);

    if (settings->contains(kWindowGeometryKey))
        window.restoreGeometry(settings->value(kWindowGeometryKey).toByteArray());
    window.show();

    const QStringList arguments = QCoreApplication::arguments();
    if (hasScreenshotOption(arguments)) {
        window.setScreenshotMode(true);
        loadTranslations(QStringLiteral("en"), &translator, &window);
        QTimer::singleShot(0, &window, [windowPtr = &window, translatorPtr = &translator] {
            takeMarketingScreenshots(windowPtr, translatorPtr, 0);
        });
    }

    return runUntilQuit(*settings, window);
}

} // namespace fwup
