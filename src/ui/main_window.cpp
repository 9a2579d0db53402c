#include "ui/main_window.h"

#include "ui/custom_event_dispatcher.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace fwup {
namespace {

// The window has a fixed size; its pages are laid out for it.
constexpr int kWindowWidthPx = 960;
constexpr int kWindowHeightPx = 600;
constexpr int kLanguageFlagWidthPx = 36;
constexpr int kLanguageFlagHeightPx = 24;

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

    // Widgets, owned by the window through their parents.
    QFrame *root = nullptr;
    QLabel *languageLabel = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QLabel *statusLabel = nullptr;
};

MainWindow::MainWindow(FirmwareUpdateStateMachine *stateMachine, FirmwareCatalog *catalog, QWidget *parent)
    : QWidget(parent), d_(std::make_unique<Private>(stateMachine, catalog))
{
    d_->tickTimer.setInterval(kTickIntervalMs);
    connect(&d_->tickTimer, &QTimer::timeout, &d_->tickTimer, [machine = stateMachine] { machine->tick(); });

    buildWidgets();

    CustomEventDispatcher::instance()->registerReceiver(this, kDispatcherKey);
    d_->languageLabel->installEventFilter(this);

    connect(stateMachine, &FirmwareUpdateStateMachine::stateChanged, this, &MainWindow::onStateChanged);
    stateMachine->start();
    d_->tickTimer.start();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWidgets()
{
    setObjectName(QStringLiteral("MainWindow"));
    setFixedSize(kWindowWidthPx, kWindowHeightPx);

    d_->root = new QFrame(this);
    d_->root->setObjectName(QStringLiteral("root"));
    auto *windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(d_->root);

    d_->languageLabel = new QLabel(d_->root);
    d_->languageLabel->setObjectName(QStringLiteral("languageLabel"));
    d_->languageLabel->setFixedSize(kLanguageFlagWidthPx, kLanguageFlagHeightPx);
    d_->languageLabel->setScaledContents(true);
    d_->languageLabel->hide();

    d_->stackedWidget = new QStackedWidget(d_->root);
    d_->stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    auto *statusPage = new QWidget(d_->stackedWidget);
    statusPage->setObjectName(QStringLiteral("pageStatus"));
    d_->statusLabel = new QLabel(statusPage);
    d_->statusLabel->setObjectName(QStringLiteral("statusLabel"));
    d_->statusLabel->setAlignment(Qt::AlignCenter);
    auto *statusLayout = new QVBoxLayout(statusPage);
    statusLayout->addWidget(d_->statusLabel);
    d_->stackedWidget->addWidget(statusPage);

    auto *topRow = new QHBoxLayout;
    topRow->addStretch();
    topRow->addWidget(d_->languageLabel);
    auto *rootLayout = new QVBoxLayout(d_->root);
    rootLayout->addLayout(topRow);
    rootLayout->addWidget(d_->stackedWidget, 1);
}

void MainWindow::addLanguage(const QString &code, const QString &nativeName, const QPixmap &flag)
{
    d_->languages.push_back(LanguageEntry{flag, nativeName, code});
    d_->languageLabel->show();
}

void MainWindow::setLanguageFlag(const QPixmap &flag)
{
    d_->languageLabel->setPixmap(flag);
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
    if (d_ && watched == d_->languageLabel && event->type() == QEvent::MouseButtonPress) {
        showLanguageMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showPageForState(d_->stateMachine->state(), false);
}

void MainWindow::onStateChanged(FirmwareUpdateStateMachine::State state)
{
    qDebug() << "Entered state:" << FirmwareUpdateStateMachine::stateDisplayName(state);
    showPageForState(state, true);
}

void MainWindow::showPageForState(FirmwareUpdateStateMachine::State state, bool /*reset*/)
{
    if (state == FirmwareUpdateStateMachine::IDLE)
        return;
    d_->statusLabel->setText(FirmwareUpdateStateMachine::stateDisplayName(state));
    d_->stackedWidget->setCurrentIndex(0);
}

void MainWindow::showLanguageMenu()
{
    // Parented to the root frame so that the window's style sheet reaches it.
    QMenu menu(d_->root);
    for (const LanguageEntry &entry : d_->languages) {
        QAction *action = menu.addAction(QIcon(entry.flag), entry.nativeName);
        action->setData(entry.code);
    }
    const QPoint topRight = d_->languageLabel->mapToGlobal(QPoint(d_->languageLabel->width(), 0));
    if (const QAction *chosen = menu.exec(topRight))
        emit languageChangeRequested(chosen->data().toString());
}

void saveScreenshots(const char *langCode, MainWindow *window)
{
    QStackedWidget *pages = window->d_->stackedWidget;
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
