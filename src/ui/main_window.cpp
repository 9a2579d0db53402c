#include "ui/main_window.h"

#include "app/parse_firmware_file.h"
#include "core/detector_type.h"
#include "core/system_identity.h"
#include "ui/about_dialog.h"
#include "ui/application_style.h"
#include "ui/branding.h"
#include "ui/custom_event_dispatcher.h"
#include "ui_main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>

namespace fwup {
namespace {

constexpr int kLanguageFlagWidthPx = 36;
constexpr int kLanguageFlagHeightPx = 24;
constexpr double kBytesPerMegabyte = 1000000.0;

// The marketing pictures' demonstration values: a download of 3.5 megabytes,
// both progress displays at 20 per cent, and this build's accessory with an
// older and a newer application version.
constexpr int kDemoDownloadBytes = 3500000;
constexpr int kDemoProgressPercent = 20;
constexpr DetectorType kDemoDetectorType = BRUND_MODEL_2;

// Readiness statuses of the identified system; any other value means ready.
constexpr int kReadinessCheckFailed = 1;
constexpr int kReadinessBatteryLow = 3;

using Machine = FirmwareUpdateStateMachine;

// Whether versions holds a real version (not 0.0.0) under key.
bool hasVersion(const ComponentVersions &versions, int key)
{
    const auto found = versions.constFind(key);
    return found != versions.constEnd() && !found->isNone();
}

// These systems get a word about their coil when their version is unknown.
bool needsCoilWarning(DetectorType type)
{
    return type == SERLIN_MODEL_1 || type == SERLIN_MODEL_2 || type == SERLIN_MODEL_3;
}

// The row of the updates page holds a spacer, the install control, the quit
// control and a spacer, a quarter of the width each. Without the install
// control the quit control stays at that width but moves to the middle.
void arrangeUpdateButtons(QGridLayout *row, bool installShown)
{
    constexpr int kColumns = 4;
    constexpr int kBoth[kColumns] = {1, 1, 1, 1};
    constexpr int kQuitAlone[kColumns] = {3, 0, 2, 3};
    for (int column = 0; column < kColumns; ++column)
        row->setColumnStretch(column, installShown ? kBoth[column] : kQuitAlone[column]);
}

// What keeps the system from an install, for the user; empty when it is ready.
QString readinessText(int readiness)
{
    switch (readiness) {
    case kReadinessBatteryLow:
        return MainWindow::tr("Battery Low. Please charge your detector then retry.");
    case kReadinessCheckFailed:
        return MainWindow::tr("Battery Status Check Failed. Restart the detector then retry.");
    default:
        return QString();
    }
}

// Shows text on label, or hides the label for no text; true when it is shown.
bool showNote(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
    return !text.isEmpty();
}

QString currentVersionText(const ComponentVersions &versions)
{
    return MainWindow::tr("Current software version: %1").arg(formatVersions(versions));
}

QString newVersionText(const ComponentVersions &versions)
{
    return MainWindow::tr("New software version: %1").arg(formatVersions(versions));
}

ComponentVersions demoVersions(quint8 major, quint8 minor, quint8 patch)
{
    return {{ComponentKey::kAccessoryApplication, Version(major, minor, patch)}};
}

} // namespace

QString formatVersions(const ComponentVersions &versions)
{
    QStringList parts;
    for (auto it = versions.constBegin(); it != versions.constEnd(); ++it) {
        if (it.key() >= ComponentKey::kLowest && it.key() <= ComponentKey::kHighest)
            parts.append(versionToString(it.value()));
    }
    return parts.join(QLatin1Char('-'));
}

QString identifiedText(const QString &name)
{
    return QCoreApplication::translate("MainWindow", "%1 identified.\n\nChecking for updates...").arg(name);
}

QString downloadButtonText(int sizeBytes)
{
    if (sizeBytes < 1)
        return QCoreApplication::translate("QCoreApplication", "<b>DOWNLOAD AND INSTALL</b>");
    // %L1: the default locale's digits and decimal separator.
    return QCoreApplication::translate("QCoreApplication", "<b>DOWNLOAD AND INSTALL</b> (%L1MB)")
        .arg(sizeBytes / kBytesPerMegabyte, 0, 'f', 2);
}

struct MainWindow::Private
{
    Private(FirmwareUpdateStateMachine *machine, FirmwareCatalog *firmwareCatalog)
        : stateMachine(machine), catalog(firmwareCatalog)
    {
    }

    FirmwareUpdateStateMachine *stateMachine;
    FirmwareCatalog *catalog;
    QTimer tickTimer;
    std::vector<LanguageEntry> languages;
    // The detector type's name last shown on the identified page.
    QString detectorDisplayName;
    // The user works in the restore-previous-version view.
    bool restoreMode = false;
    bool screenshotMode = false;
    // The font families of the texts' language, over the style sheets' family;
    // empty for most languages.
    QStringList fontFamilies;
};

MainWindow::MainWindow(FirmwareUpdateStateMachine *stateMachine, FirmwareCatalog *catalog, QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui_MainWindow>()), d_(std::make_unique<Private>(stateMachine, catalog))
{
    d_->tickTimer.setInterval(kTickIntervalMs);
    connect(&d_->tickTimer, &QTimer::timeout, &d_->tickTimer, [machine = stateMachine] { machine->tick(); });

    // The form and the style sheet name these fonts.
    loadApplicationFonts();
    ui_->setupUi(this);

    // The style sheet colours the alternate rows but cannot switch them on.
    ui_->restorePageComboBox->view()->setAlternatingRowColors(true);
    setAcceptDrops(true);

    ui_->languageLabel->hide();
    ui_->languageLabel->setFixedSize(kLanguageFlagWidthPx, kLanguageFlagHeightPx);
    ui_->languageLabel->setScaledContents(true);

    CustomEventDispatcher::instance()->registerReceiver(this, kDispatcherKey);
    // The labels that act as buttons. Once start-up has installed the dispatcher
    // their presses reach the filter through it first; the filter consumes a
    // press, so each acts once.
    for (QLabel *label : {ui_->moreOptionsButtonLabel, ui_->aboutButtonLabel, ui_->dlAvailPageDlAndInstallButtonLabel,
                          ui_->restorePageGoButtonLabel, ui_->languageLabel})
        label->installEventFilter(this);

    connect(stateMachine, &FirmwareUpdateStateMachine::stateChanged, this, &MainWindow::onStateChanged);
    stateMachine->start();
    d_->tickTimer.start();

    // On the frame, not on the window: the sheet's background rule selects the
    // frame, and the window's own dialogs keep their own sheets.
    ui_->root->setStyleSheet(mainStyleSheet());
    qDebug() << "Using" << currentBranding.key << "logo";
    ui_->mainLogoLabel->setPixmap(QPixmap(QString::fromLatin1(currentBranding.logo)));

    connect(stateMachine, &FirmwareUpdateStateMachine::downloadProgress, this, &MainWindow::setDownloadProgress);
    connect(stateMachine, &FirmwareUpdateStateMachine::installProgress, this, &MainWindow::setInstallProgress);

    const auto closeWindow = [this] { close(); };
    connect(ui_->upToDatePageQuitButton, &QPushButton::clicked, ui_->upToDatePageQuitButton, closeWindow);
    connect(ui_->updatesAvailPageInstallButton, &QPushButton::clicked, ui_->updatesAvailPageInstallButton,
            [this] { selectLatestFirmware(); });
    connect(ui_->updatesAvailPageQuitButton, &QPushButton::clicked, ui_->updatesAvailPageQuitButton, closeWindow);
    connect(ui_->dlAvailPageQuitButton, &QPushButton::clicked, ui_->dlAvailPageQuitButton, closeWindow);
    connect(ui_->restorePageCancelButton, &QPushButton::clicked, ui_->restorePageCancelButton,
            [this] { leaveRestoreMode(); });
    connect(ui_->restorePageCancelGoldButton, &QPushButton::clicked, ui_->restorePageCancelGoldButton,
            [this] { leaveRestoreMode(); });
    connect(ui_->restorePageComboBox, &QComboBox::currentIndexChanged, this, &MainWindow::onRestoreSelectionChanged);
    connect(ui_->installCompletePageQuitButton, &QPushButton::clicked, ui_->installCompletePageQuitButton,
            closeWindow);
    connect(ui_->installFailedTryAgainButton, &QPushButton::clicked, ui_->installFailedTryAgainButton,
            [machine = stateMachine] { machine->start(); });
    connect(ui_->installFailedQuitButton, &QPushButton::clicked, ui_->installFailedQuitButton, closeWindow);
}

MainWindow::~MainWindow()
{
    // Otherwise the dispatcher would offer the events of the window's own
    // teardown to a half-destroyed window.
    CustomEventDispatcher::instance()->onReceiverDestroyed(this);
}

void MainWindow::addLanguage(const QString &code, const QString &nativeName, const QPixmap &flag)
{
    d_->languages.push_back(LanguageEntry{flag, nativeName, code});
    // The form's placeholder text is no flag: until a language has loaded (and
    // for good when none can) the label stays empty.
    if (ui_->languageLabel->pixmap().isNull())
        ui_->languageLabel->setText(QString());
    ui_->languageLabel->show();
}

void MainWindow::setLanguageFlag(const QPixmap &flag)
{
    ui_->languageLabel->setPixmap(flag);
}

void MainWindow::setTextLanguage(const QString &langCode)
{
    QStringList families = languageFontFamilies(langCode);
    if (families == d_->fontFamilies)
        return;
    d_->fontFamilies = std::move(families);
    setTextFontFamilies(ui_->root, d_->fontFamilies);
}

void MainWindow::setScreenshotMode(bool on)
{
    d_->screenshotMode = on;
}

bool MainWindow::screenshotMode() const
{
    return d_->screenshotMode;
}

const std::vector<MainWindow::LanguageEntry> &MainWindow::languages() const
{
    return d_->languages;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Close &&
        ui_->stackedWidget->currentWidget() == ui_->pageInstalling) {
        // Closing now would leave the device half written.
        event->ignore();
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    if (watched == ui_->aboutButtonLabel) {
        showAboutDialog();
    } else if (watched == ui_->moreOptionsButtonLabel) {
        d_->restoreMode = true;
        showFirmwareSelectionPage(true);
    } else if (watched == ui_->dlAvailPageDlAndInstallButtonLabel) {
        selectLatestFirmware();
    } else if (watched == ui_->restorePageGoButtonLabel) {
        onRestoreGoClicked();
    } else if (watched == ui_->languageLabel) {
        showLanguageMenu();
    } else {
        return false;
    }
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (d_->stateMachine->state() != Machine::SEARCHING_FOR_DETECTOR)
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (!d_->catalog)
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // The parsers open what they are given: a named pipe would block the
        // window until a writer appears, a folder or socket is no firmware.
        if (!QFileInfo(path).isFile()) {
            qWarning() << "Dropped item is not a regular file; skipped:" << path;
            continue;
        }
        parseFirmwareFile(path, *d_->catalog);
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The form's texts in the new language; this also puts the form's own texts
    // back on the labels that the pages fill, so the current page is filled
    // again (its list and progress kept).
    ui_->retranslateUi(this);
    showPageForState(d_->stateMachine->state(), false);
    ui_->labelDetectorIdentifiedCheckingForUpdates->setText(identifiedText(d_->detectorDisplayName));
    if (d_->screenshotMode)
        showDemonstrationValues();
}

void MainWindow::showDemonstrationValues()
{
    // Every page is filled as a real run would fill it, so that no picture
    // shows a "%1", an empty name or the form's sample list.
    const ComponentVersions older = demoVersions(3, 6, 2);
    const ComponentVersions newer = demoVersions(3, 7, 1);
    ui_->labelDetectorIdentifiedCheckingForUpdates->setText(identifiedText(detectorTypeDisplayName(kDemoDetectorType)));
    ui_->upToDatePageCurrentVersionLabel->setText(currentVersionText(newer));
    fillUpdatesAvailablePage(older, newer, true, 0, false);
    fillDownloadAvailablePage(older, newer, kDemoDownloadBytes);

    ui_->restorePageCurrentVersionLabel->setText(currentVersionText(newer));
    ui_->restorePageCurrentVersionLabel->show();
    QComboBox *list = ui_->restorePageComboBox;
    list->clear();
    for (const ComponentVersions &previous : {demoVersions(3, 5, 4), older}) {
        const Machine::AvailableFirmware firmware{previous, true, kDemoDownloadBytes};
        list->addItem(formatVersions(previous), QVariant::fromValue(firmware));
    }
    showRestoreChoices(false);

    const QString downloadText = downloadButtonText(kDemoDownloadBytes);
    ui_->dlAvailPageDlAndInstallButtonLabel->setText(downloadText);
    ui_->restorePageGoButtonLabel->setText(downloadText);
    setDownloadProgress(kDemoProgressPercent);
    setInstallProgress(true, kDemoProgressPercent);
}

void MainWindow::onStateChanged(FirmwareUpdateStateMachine::State state)
{
    qDebug() << "Entered state:" << qUtf8Printable(FirmwareUpdateStateMachine::stateDisplayName(state));
    showPageForState(state, true);
}

void MainWindow::showPageForState(FirmwareUpdateStateMachine::State state, bool reset)
{
    switch (state) {
    case Machine::IDLE:
        break;
    case Machine::SEARCHING_FOR_DETECTOR:
        showSearchPage();
        break;
    case Machine::MULTIPLE_DETECTORS_FOUND:
        switchToPage(ui_->pageMultiDetected, false);
        break;
    case Machine::SEARCHING_FOR_UPDATES:
        if (const ISystemIdentity *identity = identityOrSearchPage()) {
            d_->detectorDisplayName = detectorTypeDisplayName(identity->detectorType());
            showIdentifiedPage(d_->detectorDisplayName);
        }
        break;
    case Machine::NO_UPDATES_AVAILABLE:
        // Restore mode stays: the restore page comes back while it is on.
        showUpToDatePage(reset);
        break;
    case Machine::AWAIT_FIRMWARE_SELECTION:
        if (reset)
            d_->restoreMode = false;
        showFirmwareSelectionPage(reset);
        break;
    case Machine::DOWNLOADING_FIRMWARE:
        showDownloadingPage(reset);
        break;
    case Machine::EXTRACTING_FIRMWARE:
        switchToPage(ui_->pageExtracting, false);
        break;
    case Machine::INSTALLING_FIRMWARE:
    case Machine::CONTINUING_INCOMPLETE_UPDATE:
        showInstallingPage(reset);
        break;
    case Machine::SUCCEEDED:
        switchToPage(ui_->pageInstallationComplete, false);
        break;
    case Machine::FAILED:
        switchToPage(ui_->pageInstallationFailed, false);
        break;
    default:
        // Not a state: the page stays.
        break;
    }
}

void MainWindow::switchToPage(QWidget *page, bool moreOptionsVisible)
{
    ui_->stackedWidget->setCurrentWidget(page);
    ui_->moreOptionsButtonLabel->setVisible(moreOptionsVisible);
}

const ISystemIdentity *MainWindow::identityOrSearchPage()
{
    const ISystemIdentity *identity = d_->stateMachine->identity();
    if (!identity) {
        qDebug() << "No identified system to show; back to the search page";
        showSearchPage();
    }
    return identity;
}

void MainWindow::showSearchPage()
{
    switchToPage(ui_->pagePleaseConnect, false);
}

void MainWindow::showIdentifiedPage(const QString &detectorDisplayName)
{
    ui_->labelDetectorIdentifiedCheckingForUpdates->setText(identifiedText(detectorDisplayName));
    switchToPage(ui_->pageIdentified, false);
}

const ISystemIdentity *MainWindow::identityForOwnPage(bool reset)
{
    const ISystemIdentity *identity = identityOrSearchPage();
    if (identity && d_->restoreMode) {
        showRestorePage(*identity, reset);
        return nullptr;
    }
    return identity;
}

void MainWindow::showUpToDatePage(bool reset)
{
    const ISystemIdentity *identity = identityForOwnPage(reset);
    if (!identity)
        return;
    ui_->upToDatePageCurrentVersionLabel->setText(currentVersionText(identity->components()));
    switchToPage(ui_->pageDetectorUpToDate, true);
}

void MainWindow::showFirmwareSelectionPage(bool reset)
{
    const ISystemIdentity *identity = identityForOwnPage(reset);
    if (!identity)
        return;

    Machine *machine = d_->stateMachine;
    const Machine::AvailableFirmware latest = machine->latestAvailableFirmware();
    const int readiness = machine->readiness();
    ComponentVersions current = identity->components();
    const ComponentVersions &offered = latest.versions;

    // Versions the device cannot vouch for count as none, so that the newest
    // firmware is offered.
    const std::optional<bool> valid = identity->upgradeableComponentsValid();
    if (!valid) {
        qWarning() << "upgradeable component(s) are not available, clearing version to suggest upgrade";
        current.clear();
    } else if (!*valid) {
        qWarning() << "upgradeable component(s) are not valid, clearing version to suggest upgrade";
        current.clear();
    }

    const bool detectorSupported = machine->isDetectorVersionSupported(*identity);
    const bool firmwareSupported = machine->isFirmwareVersionSupported(latest.versions);

    if (compareComponentVersions(current, offered) < 0) {
        if (latest.needsDownload)
            showDownloadAvailablePage(current, offered, latest.downloadSize);
        else
            showUpdatesAvailablePage(current, offered, detectorSupported && firmwareSupported, readiness,
                                     needsCoilWarning(identity->detectorType()));
        return;
    }
    showUpToDatePage(reset);
}

void MainWindow::showUpdatesAvailablePage(const ComponentVersions &current, const ComponentVersions &offered,
                                          bool versionsSupported, const int &readiness, bool coilWarning)
{
    fillUpdatesAvailablePage(current, offered, versionsSupported, readiness, coilWarning);
    // A low battery rules out a restore as well.
    switchToPage(ui_->pageUpdatesAvailable, readiness != kReadinessBatteryLow);
}

void MainWindow::fillUpdatesAvailablePage(const ComponentVersions &current, const ComponentVersions &offered,
                                          bool versionsSupported, int readiness, bool coilWarning)
{
    if (hasVersion(current, ComponentKey::kControlPod) || hasVersion(current, ComponentKey::kAccessoryApplication)) {
        ui_->updatesAvailPageCurrentVersionLabel->setText(currentVersionText(current));
        ui_->updatesAvailPageCurrentVersionLabel->show();
        ui_->updatesAvailPageInvalidVersionWarningLabel->hide();
    } else {
        ui_->updatesAvailPageCurrentVersionLabel->hide();
        ui_->updatesAvailPageInvalidVersionWarningLabel->setVisible(coilWarning);
    }
    ui_->updatesAvailPageVersionWarningLabel->setVisible(!versionsSupported);
    ui_->updatesAvailPageNewVersionLabel->setText(newVersionText(offered));

    const bool notReady = showNote(ui_->upgradeAvailablePageReadinessStatusLabel, readinessText(readiness));
    ui_->updatesAvailPageInstallButton->setVisible(!notReady);
    arrangeUpdateButtons(ui_->gridLayout_4, !notReady);
}

void MainWindow::showDownloadAvailablePage(const ComponentVersions &current, const ComponentVersions &offered,
                                           int downloadSize)
{
    fillDownloadAvailablePage(current, offered, downloadSize);
    switchToPage(ui_->pageDownloadUpdateAvailable, true);
}

void MainWindow::fillDownloadAvailablePage(const ComponentVersions &current, const ComponentVersions &offered,
                                           int downloadSize)
{
    // Only a detector's control-pod version is shown here.
    ui_->dlAvailPageCurrentVersionLabel->setText(currentVersionText(current));
    ui_->dlAvailPageCurrentVersionLabel->setVisible(hasVersion(current, ComponentKey::kControlPod));
    ui_->dlAvailPageNewVersionLabel->setText(newVersionText(offered));
    ui_->dlAvailPageDlAndInstallButtonLabel->setText(downloadButtonText(downloadSize));
}

void MainWindow::showRestorePage(const ISystemIdentity &identity, bool reset)
{
    const ComponentVersions installed = identity.components();
    ui_->restorePageCurrentVersionLabel->setText(currentVersionText(installed));
    ui_->restorePageCurrentVersionLabel->setVisible(!installed.isEmpty());

    if (reset)
        rebuildRestoreList(identity);
    else if (ui_->restorePageComboBox->count() > 0)
        onRestoreSelectionChanged(ui_->restorePageComboBox->currentIndex());

    // The more-options label keeps its visibility.
    ui_->stackedWidget->setCurrentWidget(ui_->pageRestoreAPreviousVersion);
}

void MainWindow::rebuildRestoreList(const ISystemIdentity &identity)
{
    Machine *machine = d_->stateMachine;
    const bool detectorSupported = machine->isDetectorVersionSupported(identity);
    QList<Machine::AvailableFirmware> offer = machine->availableFirmware();
    std::stable_sort(offer.begin(), offer.end(), [](const auto &a, const auto &b) {
        return compareComponentVersions(a.versions, b.versions) < 0;
    });

    QComboBox *list = ui_->restorePageComboBox;
    list->clear();
    const ComponentVersions installed = identity.components();
    bool allSupported = true;
    for (const Machine::AvailableFirmware &firmware : offer) {
        if (firmware.versions == installed)
            continue;
        list->addItem(formatVersions(firmware.versions), QVariant::fromValue(firmware));
        if (allSupported)
            allSupported = machine->isFirmwareVersionSupported(firmware.versions);
    }
    showRestoreChoices(!(detectorSupported && allSupported));
}

void MainWindow::showRestoreChoices(bool versionWarning)
{
    QComboBox *list = ui_->restorePageComboBox;
    const bool anyItem = list->count() > 0;
    ui_->labelRestoreAPreviousUpdateVersion->setVisible(anyItem);
    ui_->labelNoPreviousUpdateVersionsAvailable->setVisible(!anyItem);
    list->setVisible(anyItem);
    ui_->restorePageCancelButton->setVisible(anyItem);
    ui_->restorePageCancelGoldButton->setVisible(!anyItem);
    ui_->restorePageVersionWarningLabel->setVisible(anyItem && versionWarning);
    if (!anyItem) {
        ui_->restorePageGoButtonLabel->hide();
        return;
    }
    list->setCurrentIndex(list->count() - 1);
    // Last, so that a battery too low for an install keeps the go control hidden.
    onRestoreSelectionChanged(list->currentIndex());
}

void MainWindow::onRestoreSelectionChanged(int index)
{
    const QVariant data = ui_->restorePageComboBox->itemData(index, Qt::UserRole);
    const Machine::AvailableFirmware firmware =
        data.canConvert<Machine::AvailableFirmware>() ? data.value<Machine::AvailableFirmware>()
                                                       : Machine::AvailableFirmware();
    const QString buttonText =
        firmware.needsDownload ? downloadButtonText(firmware.downloadSize) : tr("<b>INSTALL</b>");

    const bool notReady = showNote(ui_->restorePageReadinessStatusLabel, readinessText(d_->stateMachine->readiness()));
    if (!notReady)
        ui_->restorePageGoButtonLabel->setText(buttonText);
    ui_->restorePageGoButtonLabel->setVisible(!notReady);
}

void MainWindow::onRestoreGoClicked()
{
    if (showsDemonstrationOnly())
        return;
    const QVariant data = ui_->restorePageComboBox->currentData(Qt::UserRole);
    if (!data.canConvert<Machine::AvailableFirmware>()) {
        qWarning() << "Combo box variant data is not of expected type";
        return;
    }
    d_->stateMachine->selectFirmware(data.value<Machine::AvailableFirmware>());
}

void MainWindow::selectLatestFirmware()
{
    if (!showsDemonstrationOnly())
        d_->stateMachine->selectLatestFirmware();
}

bool MainWindow::showsDemonstrationOnly() const
{
    // The pictures' sample versions may match real firmware in the catalog:
    // a press must not install it.
    if (d_->screenshotMode)
        qDebug() << "Screenshot mode: the pages start no installation";
    return d_->screenshotMode;
}

void MainWindow::leaveRestoreMode()
{
    d_->restoreMode = false;
    showFirmwareSelectionPage(true);
}

void MainWindow::showDownloadingPage(bool reset)
{
    setDownloadProgress(reset ? 0 : d_->stateMachine->downloadPercent());
    switchToPage(ui_->pageDownloading, false);
}

void MainWindow::setDownloadProgress(int percent)
{
    ui_->downloadPageProgressLabel->setText(tr("Download progress (%1%)").arg(percent));
    ui_->downloadPageProgressBar->setValue(percent);
}

void MainWindow::showInstallingPage(bool reset)
{
    if (reset)
        setInstallProgress(false, -1);
    else
        setInstallProgress(d_->stateMachine->installDeterminate(), d_->stateMachine->installPercent());
    switchToPage(ui_->pageInstalling, false);
}

void MainWindow::setInstallProgress(bool determinate, int percent)
{
    if (determinate) {
        ui_->installPageProgressLabel->setText(tr("Installation progress (%1%)").arg(percent));
        ui_->installPageProgressBar->setValue(percent);
    }
    ui_->installPageProgressContainer->setVisible(determinate);
    ui_->installPageActInd->setVisible(!determinate);
}

void MainWindow::showAboutDialog()
{
    AboutDialog dialog(this);
    dialog.setWindowTitle(tr("About %1").arg(QGuiApplication::applicationDisplayName()));
    setTextFontFamilies(&dialog, d_->fontFamilies);
    dialog.exec();
}

void MainWindow::showLanguageMenu()
{
    // Parented to the root frame so that the window's style sheet reaches it.
    QMenu menu(ui_->root);
    for (const LanguageEntry &entry : d_->languages) {
        QAction *action = menu.addAction(QIcon(entry.flag), entry.nativeName);
        action->setData(entry.code);
        // Each name in its own language's face, whatever the window's language.
        if (const QStringList families = languageFontFamilies(entry.code); !families.isEmpty()) {
            QFont font;
            font.setFamilies(families);
            action->setFont(font);
        }
    }
    const QPoint topRight = ui_->languageLabel->mapToGlobal(QPoint(ui_->languageLabel->width(), 0));
    if (const QAction *chosen = menu.exec(topRight))
        emit languageChangeRequested(chosen->data().toString());
}

void saveScreenshots(const char *langCode, MainWindow *window)
{
    // A language loaded just before reaches the window as posted events, first
    // to the application, which then posts one to each window: deliver both, so
    // that the pictures show the language they are named after.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::LanguageChange);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QStackedWidget *pages = window->ui_->stackedWidget;
    const int count = pages->count();
    for (int page = 0; page < count; ++page) {
        pages->setCurrentIndex(page);
        QPixmap picture(window->rect().size());
        window->render(&picture, QPoint(0, 0), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
        const QString number = QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
        const QString path =
            QDir::currentPath() + QStringLiteral("/quu_%1_%2.png").arg(QString::fromLatin1(langCode), number);
        picture.save(path);
    }
}

} // namespace fwup
