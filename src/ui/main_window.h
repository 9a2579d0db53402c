#pragma once

#include "app/firmware_update_state_machine.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QEvent;
class Ui_MainWindow;

namespace fwup {

class FirmwareCatalog;

// The program's one top-level window: it starts the firmware-update state
// machine, ticks it, shows a page for the machine's state and asks for another
// user-interface language when the user picks one.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // The key under which the window receives every event of the application
    // from the event dispatcher.
    static constexpr int kDispatcherKey = 1;
    // How often the state machine is ticked.
    static constexpr int kTickIntervalMs = 100;

    // One row of the language menu.
    struct LanguageEntry
    {
        QPixmap flag;
        QString nativeName;
        QString code;
    };

    // Connects to stateMachine, starts it and ticks it every kTickIntervalMs.
    // Neither stateMachine nor catalog is owned; both must outlive the window.
    MainWindow(FirmwareUpdateStateMachine *stateMachine, FirmwareCatalog *catalog, QWidget *parent = nullptr);
    ~MainWindow() override;

    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    // Appends a row to the language menu and shows the language flag.
    void addLanguage(const QString &code, const QString &nativeName, const QPixmap &flag);
    // Shows the flag of the current language.
    void setLanguageFlag(const QPixmap &flag);
    // Pictures for marketing: pages are filled with demonstration values.
    void setScreenshotMode(bool on);
    bool screenshotMode() const;

    // The language menu's rows, in the order added.
    const std::vector<LanguageEntry> &languages() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The user picked a language in the language menu (even the current one).
    void languageChangeRequested(QString langCode);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Private;

    void onStateChanged(FirmwareUpdateStateMachine::State state);
    void showPageForState(FirmwareUpdateStateMachine::State state, bool reset);
    void showLanguageMenu();

    // The widgets of the window's form (main_window.ui), reached by their
    // object names; the widgets themselves belong to the window.
    std::unique_ptr<Ui_MainWindow> ui_;
    std::unique_ptr<Private> d_;

    friend void saveScreenshots(const char *langCode, MainWindow *window);
};

// Renders every page of window in turn and saves each as
// "<current folder>/quu_<langCode>_<page, two digits>.png". A picture that cannot
// be saved is skipped silently; the last page stays shown.
void saveScreenshots(const char *langCode, MainWindow *window);

} // namespace fwup
