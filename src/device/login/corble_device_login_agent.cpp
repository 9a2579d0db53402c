/*
 * Blocks while logging a connection in: it owns a control centre and a login agent, looks up the
 * product's password and drives the agent from its own poll state machine. Each poll either starts
 * a full agent login or watches for the agent's result, the attempt timeout and the retry limit.
 */
#include "device/login/corble_device_login_agent.h"

#include "device/login/corble_password_generator.h"
#include "device/session/polled_device_session.h"

#include <QDebug>

#include <algorithm>

namespace fwup {

CorbleDeviceLoginAgent::CorbleDeviceLoginAgent(const DeviceLoginTimings &timings)
    : controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , agent_(controlCentre_.get(), timings.agent)
    , timings_(timings)
{
}

CorbleDeviceLoginAgent::~CorbleDeviceLoginAgent()
{
    // Zeroes the password bytes before the vector releases them.
    std::fill(password_.begin(), password_.end(), 0);
}

QString CorbleDeviceLoginAgent::stateName(State state)
{
    return polledSessionStateName(state, {"IDLE", "ISSUE_LOGIN", "WAIT_FOR_LOGIN", "COMPLETE", "ERROR"});
}

bool CorbleDeviceLoginAgent::lookUpPassword()
{
    std::fill(password_.begin(), password_.end(), 0);
    // getDevicePassword clears the vector itself; if no generator answers it stays empty, and the
    // agent is later given that empty password.
    return getDevicePassword(productType_, password_, std::nullopt);
}

bool CorbleDeviceLoginAgent::login(CorbleConnection &connection, const qysw::corble::ProductTypeId &productType)
{
    productType_ = productType;
    // Nothing arrives before the first pump, so resetting before attaching
    // changes nothing.
    reset();
    // The session loop is given isBusy as its condition and poll as its step, so it ends once the
    // state machine reaches COMPLETE or ERROR.
    runPolledDeviceSession(
        connection, controlCentre_, timings_.pumpIntervalMs, [this] { return isBusy(); }, [this] { poll(); });
    return state_ == COMPLETE;
}

bool CorbleDeviceLoginAgent::reset()
{
    tryCount_ = 0;
    resultReceived_ = false;
    transition(ISSUE_LOGIN);
    return lookUpPassword();
}

void CorbleDeviceLoginAgent::poll()
{
    switch (state_) {
    case ISSUE_LOGIN:
        stopwatch_.restart();
        agent_.setPassword(password_);
        agent_.setCompletion([this](bool ok) { onResult(ok); });
        agent_.begin(UserLoginAgent::ISSUE_GET_USER_STATUS);
        transition(WAIT_FOR_LOGIN);
        break;
    case WAIT_FOR_LOGIN:
        // The limit is checked before the timeout and the result: with maxRetries 3, the poll
        // after the fourth failed attempt (tryCount_ 4) gives up.
        if (tryCount_ > timings_.maxRetries) {
            qWarning() << "Login retry exceeded, giving up";
            transition(ERROR);
        } else if (stopwatch_.elapsed() > timings_.attemptTimeoutMs) {
            // A timed-out attempt is started over from the status request, and the agent is begun
            // again with the same password.
            ++tryCount_;
            transition(ISSUE_LOGIN);
        } else if (resultReceived_) {
            if (result_) {
                transition(COMPLETE);
            } else {
                ++tryCount_;
                // Cleared so that this failed result is not read again during the next attempt.
                resultReceived_ = false;
                transition(ISSUE_LOGIN);
            }
        }
        break;
    default:
        break;
    }
}

void CorbleDeviceLoginAgent::onResult(bool ok)
{
    resultReceived_ = true;
    result_ = ok;
    // The password stays as it is: a retry must prove the same password.
    if (!ok)
        qDebug() << "Login failed";
}

void CorbleDeviceLoginAgent::transition(State next)
{
    qDebug() << "Transition" << stateName(state_) << "->" << stateName(next);
    state_ = next;
}

} // namespace fwup
