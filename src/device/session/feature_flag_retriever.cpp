/*
 * Runs one retrieval of the feature-unlock flags as a polled state machine. retrieve() resets the
 * state, then runPolledDeviceSession attaches the control centre and, while isBusy() holds, paces
 * the event loop, calls poll() and pumps the connection. poll() sends the GET and watches the
 * stopwatch. The handler registered in the constructor records the reply in result_ and
 * replyReceived_, which the next poll() turns into COMPLETE.
 */
#include "device/session/feature_flag_retriever.h"

#include "device/session/polled_device_session.h"

#include <QDebug>

namespace fwup {

using qysw::corble::control::FeatureUnlocksCommand;
using qysw::corble::control::Mode;

FeatureFlagRetriever::FeatureFlagRetriever(const FeatureFlagTimings &timings)
    : controlCentre_(std::make_shared<qysw::corble::ControlCentre>())
    , timings_(timings)
{
    // The lambda captures this; the centre is attached to a connection only inside retrieve(), for
    // the length of that session.
    controlCentre_->setHandler<FeatureUnlocksCommand>(
        [this](std::unique_ptr<FeatureUnlocksCommand> &&reply) { onFeatureUnlocks(std::move(reply)); });
}

FeatureFlagRetriever::~FeatureFlagRetriever() = default;

QString FeatureFlagRetriever::stateName(int state)
{
    return polledSessionStateName(state,
                                  {"IDLE", "ISSUE_GET_USER_FEATURES", "WAIT_FOR_USER_FEATURES", "COMPLETE", "ERROR"});
}

std::optional<FeatureFlagRetriever::Flags> FeatureFlagRetriever::retrieve(CorbleConnection &connection)
{
    // Nothing arrives before the first pump, so resetting before attaching
    // changes nothing.
    reset();
    runPolledDeviceSession(
        connection, controlCentre_, timings_.pumpIntervalMs, [this] { return isBusy(); }, [this] { poll(); });
    // Only an INF reply sets result_, so it stays empty after ERROR and after an ERR reply.
    return result_;
}

void FeatureFlagRetriever::reset()
{
    tryCount_ = 0;
    transition(ISSUE_GET_USER_FEATURES);
    result_.reset();
    replyReceived_ = false;
}

void FeatureFlagRetriever::restartTimer()
{
    // The state is left as it is, so a wait in progress gets a full responseTimeoutMs again with
    // every resend still available.
    tryCount_ = 0;
    stopwatch_.restart();
}

void FeatureFlagRetriever::poll()
{
    switch (state_) {
    case ISSUE_GET_USER_FEATURES:
        // The stopwatch starts at each send, so every resend gets a full responseTimeoutMs.
        stopwatch_.restart();
        controlCentre_->send(std::make_unique<FeatureUnlocksCommand>(Mode::GET),
                             qysw::corble::ControlCentre::NORMAL);
        transition(WAIT_FOR_USER_FEATURES);
        break;
    case WAIT_FOR_USER_FEATURES:
        // A reply already recorded wins over a time-out checked in the same poll.
        if (replyReceived_) {
            transition(COMPLETE);
        } else if (stopwatch_.elapsed() > timings_.responseTimeoutMs) {
            // With the default 1000 ms, tryCount_ goes 0, 1, 2, 3 over the first three time-outs,
            // so the retrieval gives up a little over 4000 ms after the first send.
            if (tryCount_ >= kMaxRetries) {
                qWarning() << "Command retry exceeded, giving up";
                transition(ERROR);
            } else {
                ++tryCount_;
                transition(ISSUE_GET_USER_FEATURES);
            }
        }
        break;
    default:
        break;
    }
}

void FeatureFlagRetriever::onFeatureUnlocks(std::unique_ptr<FeatureUnlocksCommand> &&reply)
{
    // A reply that arrives in the ISSUE state between a time-out and its resend, or after COMPLETE
    // or ERROR, is dropped.
    if (state_ != WAIT_FOR_USER_FEATURES || !reply)
        return;
    // Any other mode leaves replyReceived_ false, so the wait goes on until the time-out resends.
    if (reply->mode == Mode::INF) {
        // For example, firstWord 0b1100 and secondWord 0b1010 give Flags{0b1010, 0b1000}.
        result_ = Flags{reply->secondWord, reply->firstWord & reply->secondWord};
        replyReceived_ = true;
    } else if (reply->mode == Mode::ERR) {
        // The device refused: the retrieval ends without flags.
        replyReceived_ = true;
    }
}

void FeatureFlagRetriever::transition(int next)
{
    qDebug() << "Transition" << stateName(state_) << "->" << stateName(next);
    state_ = next;
}

} // namespace fwup
