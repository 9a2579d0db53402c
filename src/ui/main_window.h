#pragma once

#include "app/firmware_update_state_machine.h"
#include "core/version.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QDragEnterEvent;
class QDropEvent;
class QEvent;
class Ui_MainWindow;

namespace fwup {

class FirmwareCatalog;
class ISystemIdentity;

// The program's one top-level window: it starts the firmware-update state
// machine, ticks it, shows and fills a page for the machine's state, turns the
// user's presses into selections on the machine, takes firmware files dropped
// on it while searching, and asks for another user-interface language when the
// user picks one. It refuses to close while firmware is being installed.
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
    // The language the window's texts are in, a code of the language table:
    // Chinese, Japanese and Korean texts are drawn with that language's face of
    // the CJK font, in the window and in the about dialog; other languages with
    // the style sheet's family alone.
    void setTextLanguage(const QString &langCode);
    // Pictures for marketing: pages are filled with demonstration values, and
    // their INSTALL, download-and-install and restore controls start nothing.
    void setScreenshotMode(bool on);
    bool screenshotMode() const;

    // The language menu's rows, in the order added.
    const std::vector<LanguageEntry> &languages() const;

    // Receives every event of the application through the event dispatcher:
    // refuses the window's close while installing and runs the actions of the
    // labels that act as buttons (the press goes no further).
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The user picked a language in the language menu (even the current one).
    void languageChangeRequested(QString langCode);

protected:
    // Accepted only while the machine searches for a detector and the drag
    // carries a local file.
    void dragEnterEvent(QDragEnterEvent *event) override;
    // Each dropped local file goes to every registered firmware file parser and
    // what they find into the catalog; the page does not change. Only regular
    // files (symbolic links followed) are parsed: anything else, a named pipe
    // above all, is skipped with a warning.
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Private;

    void onStateChanged(FirmwareUpdateStateMachine::State state);
    void showPageForState(FirmwareUpdateStateMachine::State state, bool reset);
    // The identified system; null, with the search page shown, when the machine
    // holds none (it was aborted or the system went away).
    const ISystemIdentity *identityOrSearchPage();
    // The identified system when the caller is to show a page of its own; null
    // when the search page (no system) or the restore page (restore mode) was
    // shown instead.
    const ISystemIdentity *identityForOwnPage(bool reset);
    void showSearchPage();
    void showIdentifiedPage(const QString &detectorDisplayName);
    void showUpToDatePage(bool reset);
    void showFirmwareSelectionPage(bool reset);
    void showUpdatesAvailablePage(const ComponentVersions &current, const ComponentVersions &offered,
                                  bool versionsSupported, const int &readiness, bool coilWarning);
    void fillUpdatesAvailablePage(const ComponentVersions &current, const ComponentVersions &offered,
                                  bool versionsSupported, int readiness, bool coilWarning);
    void showDownloadAvailablePage(const ComponentVersions &current, const ComponentVersions &offered,
                                   int downloadSize);
    void fillDownloadAvailablePage(const ComponentVersions &current, const ComponentVersions &offered,
                                   int downloadSize);
    void showRestorePage(const ISystemIdentity &identity, bool reset);
    void rebuildRestoreList(const ISystemIdentity &identity);
    // Shows the list and its go control when the list has items (selecting the
    // last, highest one), or the no-versions heading and the gold cancel.
    void showRestoreChoices(bool versionWarning);
    // Screenshot mode: fills every page with demonstration values.
    void showDemonstrationValues();
    void onRestoreSelectionChanged(int index);
    void onRestoreGoClicked();
    // The INSTALL and download-and-install controls.
    void selectLatestFirmware();
    // Screenshot mode: the pages show demonstration values, and their controls
    // start no installation.
    bool showsDemonstrationOnly() const;
    void leaveRestoreMode();
    void showDownloadingPage(bool reset);
    void setDownloadProgress(int percent);
    void showInstallingPage(bool reset);
    void setInstallProgress(bool determinate, int percent);
    void showAboutDialog();
    void showLanguageMenu();
    void switchToPage(QWidget *page, bool moreOptionsVisible);

    // The widgets of the window's form (main_window.ui), reached by their
    // object names; the widgets themselves belong to the window.
    std::unique_ptr<Ui_MainWindow> ui_;
    std::unique_ptr<Private> d_;

    friend void saveScreenshots(const char *langCode, MainWindow *window);
};

// The versions of every component key present, ascending, each "major.minor.patch",
// joined with "-"; empty for no versions. {8: 1.4.12, 10: 2.0.3} gives "1.4.12-2.0.3".
QString formatVersions(const ComponentVersions &versions);

// The text of the identified page for a system of the given display name.
QString identifiedText(const QString &name);

// The text of a download-and-install control: with the size in decimal
// megabytes (bytes / 1000000, two decimals, in the default locale's digits) for
// a size of 1 byte or more, without it otherwise.
QString downloadButtonText(int sizeBytes);

// Renders every page of window in turn and saves each as
// "<current folder>/quu_<langCode>_<page, two digits>.png". A picture that cannot
// be saved is skipped silently; the last page stays shown.
void saveScreenshots(const char *langCode, MainWindow *window);

} // namespace fwup
