/*
 * Drives one settings-record store as a chain of events on events_. First, start compares formats,
 * connects and asks the product type. A bootloader is then reset into its application, found again
 * by the relocator, reconnected and logged into, while an application is logged into directly;
 * after either, the coordinator stores the record. Each helper's completion only posts the next
 * event, so every step runs from the pump rather than inside a callback. endRun returns everything
 * to idle, and endRunThen then hands the chosen handler to the sequence, so a handler sees an idle
 * storer.
 */
#include "update/user_settings_record_storer.h"

#include "device/login/corble_password_generator.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace fwup {

// What the pump of one run needs; the handlers run once the run has ended.
struct UserSettingsRecordStorer::Run
{
    Version to;
    QString systemId;
    QString location;
    std::function<void(bool)> done;
    std::function<void()> fail;
};

UserSettingsRecordStorer::UserSettingsRecordStorer(qysw::corble::ProductTypeId bootloaderProductType,
                                                   qysw::corble::ProductTypeId applicationProductType,
                                                   const LegacyUpdateTimings &timings)
    : events_(timings.update.pumpIntervalMs, EventSequence::PumpOrder::LINK_THEN_EVENTS)
    , controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , loginAgent_(controlCentre_.get(), timings.update.login)
    , link_(controlCentre_, bootloaderProductType, applicationProductType)
    , coordinator_(controlCentre_, timings.settingsRecord)
    , productTypeGetter_(controlCentre_, timings.productType)
    , resetRequester_(controlCentre_, timings.update.resetExchange)
{
}

UserSettingsRecordStorer::~UserSettingsRecordStorer()
{
    // The relocator outlives the storer: its handlers must not reach it.
    if (state_ == RELOCATING && relocator_)
        relocator_->cancel();
    // Clears the queued events and drops the link, so no step posted earlier is left waiting for
    // this storer.
    endRun();
}

void UserSettingsRecordStorer::start(const SettingsRecordFormatTable &table, const Version &from, const Version &to,
                                     const QString &systemId, const QString &location,
                                     std::shared_ptr<IComponentRelocator> &&relocator,
                                     const std::function<void(bool)> &done, const std::function<void()> &fail)
{
    if (!done || !fail)
        throw std::invalid_argument("Handler functor can not be null");
    const int fromFormat = lookupSettingsRecordFormat(table, from);
    const int toFormat = lookupSettingsRecordFormat(table, to);
    // A store is needed only when the target format is lower. Example: going from format 3 to
    // format 2 stores, while 2 to 2 or 2 to 3 ends at once with done(false). A version in no row
    // counts as format 0, so going to such a version stores whenever from has a positive format.
    if (toFormat >= fromFormat) {
        qDebug() << "No need to store settings going from " << versionToString(from) << "to" << versionToString(to);
        done(false);
        return;
    }
    // The format check comes first, so a start that needs no store ends with done(false) even
    // while another run is under way.
    if (state_ != IDLE) {
        fail();
        return;
    }

    relocator_ = std::move(relocator);
    const auto run = std::make_shared<const Run>(Run{to, systemId, location, done, fail});
    events_.clear();
    events_.start([this, run](int event) { handle(event, *run); },
                  [this] {
                      // The link is pumped only while connected; during relocation it has been
                      // dropped.
                      if (state_ == CONNECTED)
                          link_.pump();
                  });
    // state_ is still IDLE here, and endRunThen leaves it so, calling fail after the run has
    // ended.
    if (!link_.connectTo(location)) {
        endRunThen(fail);
        return;
    }
    productTypeGetter_.start(
        [this](const qysw::corble::ProductTypeId &type) {
            switch (link_.classify(type)) {
            case LegacyDeviceLink::Image::BOOTLOADER:
                events_.post(RESET_TO_APPLICATION);
                break;
            case LegacyDeviceLink::Image::APPLICATION:
                events_.post(LOG_IN);
                break;
            case LegacyDeviceLink::Image::OTHER:
                events_.post(FAILED);
                break;
            }
        },
        [this] { events_.post(FAILED); });
    state_ = CONNECTED;
}

void UserSettingsRecordStorer::handle(int event, const Run &run)
{
    switch (event) {
    case RELOCATE:
        relocate(run);
        break;
    case STORE:
        coordinator_.start([this](const bool &stored) { events_.post(stored ? STORED : NOT_STORED); },
                           [this] { events_.post(FAILED); }, run.to);
        state_ = CONNECTED;
        break;
    case LOG_IN: {
        std::vector<std::uint8_t> password;
        // The password is chosen by the application product type; without one, the run fails
        // before any login.
        if (!getDevicePassword(link_.applicationProductType(), password, std::nullopt)) {
            qWarning() << "No device login password for product type"
                       << qysw::corble::productTypeIdName(link_.applicationProductType());
            events_.post(FAILED);
            break;
        }
        loginAgent_.setPassword(password);
        // Overwrites the local copy with zeros once the agent has been given it.
        std::fill(password.begin(), password.end(), 0);
        loginAgent_.setCompletion([this](bool success) { events_.post(success ? STORE : FAILED); });
        loginAgent_.begin(UserLoginAgent::ISSUE_GET_USER_STATUS);
        state_ = CONNECTED;
        break;
    }
    case RESET_TO_APPLICATION:
        resetRequester_.start([this] { events_.post(RELOCATE); }, [this] { events_.post(FAILED); });
        state_ = CONNECTED;
        break;
    case NOT_STORED:
        // done is copied into the lambda, so the call does not rely on run once the run has ended.
        endRunThen([done = run.done] { done(false); });
        break;
    case STORED:
        endRunThen([done = run.done] { done(true); });
        break;
    case FAILED:
        endRunThen(run.fail);
        break;
    default:
        // Codes of no step are dropped.
        break;
    }
}

void UserSettingsRecordStorer::relocate(const Run &run)
{
    // Set before the link is dropped, so the pump stops pumping the link from here on.
    state_ = RELOCATING;
    link_.drop();
    if (!relocator_) {
        qDebug() << "No relocator to find the device again";
        events_.post(FAILED);
        return;
    }
    // The local copy keeps the relocator alive through this call even if endRun releases
    // relocator_ meanwhile.
    const std::shared_ptr<IComponentRelocator> relocator = relocator_;
    relocator->relocate(
        run.location, run.systemId,
        [this](qysw::corble::ProductTypeId type, const QString &newLocation) {
            // Still the bootloader: the application did not start, so there is
            // no record to store. The device is there now all the same.
            if (type == link_.bootloaderProductType()) {
                // Only the location is kept, with no connection, so location() reports where the
                // device now is.
                link_.setLocation(newLocation);
                events_.post(NOT_STORED);
            } else
                events_.post(link_.connectTo(newLocation) ? LOG_IN : FAILED);
        },
        [this] { events_.post(FAILED); });
}

void UserSettingsRecordStorer::endRun()
{
    events_.stop();
    link_.drop();
    relocator_.reset();
    // Nothing of an ended run may reach the next one.
    events_.clear();
    state_ = IDLE;
}

void UserSettingsRecordStorer::endRunThen(const std::function<void()> &handler)
{
    endRun();
    events_.endThen(handler);
}

} // namespace fwup
