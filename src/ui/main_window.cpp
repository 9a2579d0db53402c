#include "ui/main_window.h"

#include "ui/application_style.h"
#include "ui/branding.h"
#include "ui/custom_event_dispatcher.h"
#include "ui_main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QTimer>

namespace fwup {
namespace {

constexpr int kLanguageFlagWidthPx = 36;
constexpr int kLanguageFlagHeightPx = 24;

// Pages of the window's stacked widget, in the form's order.
enum Page : int {
    kPagePleaseConnect = 0,
    kPageMultiDetected = 1,
    kPageIdentified = 2,
    kPageDetectorUpToDate = 3,
    kPageUpdatesAvailable = 4,
    kPageDownloading = 7,
    kPageExtracting = 8,
    kPageInstalling = 9,
    kPageInstallationComplete = 10,
    kPageInstallationFailed = 11,
};

// The page that shows state, or -1 for a state that keeps the current page.
int pageForState(FirmwareUpdateStateMachine::State state)
{
    using Machine = FirmwareUpdateStateMachine;
    switch (state) {
    case Machine::SEARCHING_FOR_DETECTOR:
        return kPagePleaseConnect;
    case Machine::MULTIPLE_DETECTORS_FOUND:
        return kPageMultiDetected;
    case Machine::SEARCHING_FOR_UPDATES:
        return kPageIdentified;
    case Machine::NO_UPDATES_AVAILABLE:
        return kPageDetectorUpToDate;
    case Machine::AWAIT_FIRMWARE_SELECTION:
        return kPageUpdatesAvailable;
    case Machine::DOWNLOADING_FIRMWARE:
        return kPageDownloading;
    case Machine::EXTRACTING_FIRMWARE:
        return kPageExtracting;
    case Machine::INSTALLING_FIRMWARE:
    case Machine::CONTINUING_INCOMPLETE_UPDATE:
        return kPageInstalling;
    case Machine::SUCCEEDED:
        return kPageInstallationComplete;
    case Machine::FAILED:
        return kPageInstallationFailed;
    case Machine::IDLE:
        break;
    }
    return -1;
}

} // namespace

struct MainWindow::Private
{
    Private(FirmwareUpdateStateMachine *machine, FirmwareCatalog *firmwareCatalog)
        : stateMachine(machine), catalog(firmwareCatalog)
    {
    }

    FirmwareUpdateStateMachine *stateMachine;
    // Not used yet: files dropped on the window will be added to it.
    FirmwareCatalog *catalog;
    QTimer tickTimer;
    std::vector<LanguageEntry> languages;
    bool screenshotMode = false;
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

    ui_->languageLabel->hide();
    ui_->languageLabel->setFixedSize(kLanguageFlagWidthPx, kLanguageFlagHeightPx);
    ui_->languageLabel->setScaledContents(true);

    CustomEventDispatcher::instance()->registerReceiver(this, kDispatcherKey);
    ui_->languageLabel->installEventFilter(this);

    connect(stateMachine, &FirmwareUpdateStateMachine::stateChanged, this, &MainWindow::onStateChanged);
    stateMachine->start();
    d_->tickTimer.start();

    // On the frame, not on the window: the sheet's background rule selects the
    // frame, and the window's own dialogs keep their own sheets.
    ui_->root->setStyleSheet(mainStyleSheet());
    qDebug() << "Using" << currentBranding.key << "logo";
    ui_->mainLogoLabel->setPixmap(QPixmap(QString::fromLatin1(currentBranding.logo)));
}

MainWindow::~MainWindow() = default;

void MainWindow::addLanguage(const QString &code, const QString &nativeName, const QPixmap &flag)
{
    d_->languages.push_back(LanguageEntry{flag, nativeName, code});
    ui_->languageLabel->show();
}

void MainWindow::setLanguageFlag(const QPixmap &flag)
{
    ui_->languageLabel->setPixmap(flag);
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
    if (ui_ && watched == ui_->languageLabel && event->type() == QEvent::MouseButtonPress) {
        showLanguageMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    ui_->retranslateUi(this);
    showPageForState(d_->stateMachine->state(), false);
}

void MainWindow::onStateChanged(FirmwareUpdateStateMachine::State state)
{
    qDebug() << "Entered state:" << FirmwareUpdateStateMachine::stateDisplayName(state);
    showPageForState(state, true);
}

void MainWindow::showPageForState(FirmwareUpdateStateMachine::State state, bool /*reset*/)
{
    const int page = pageForState(state);
    if (page >= 0)
        ui_->stackedWidget->setCurrentIndex(page);
}

void MainWindow::showLanguageMenu()
{
    // Parented to the root frame so that the window's style sheet reaches it.
    QMenu menu(ui_->root);
    for (const LanguageEntry &entry : d_->languages) {
        QAction *action = menu.addAction(QIcon(entry.flag), entry.nativeName);
        action->setData(entry.code);
    }
    const QPoint topRight = ui_->languageLabel->mapToGlobal(QPoint(ui_->languageLabel->width(), 0));
    if (const QAction *chosen = menu.exec(topRight))
        emit languageChangeRequested(chosen->data().toString());
}

void saveScreenshots(const char *langCode, MainWindow *window)
{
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
