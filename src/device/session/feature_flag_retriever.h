#pragma once

#include "device/link/corble_connection.h"
#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace fwup {

// Patience and pace of a feature-flag retrieval; tests shorten them.
struct FeatureFlagTimings
{
    // A request unanswered for longer than this is sent again.
    std::int64_t responseTimeoutMs = 1000;
    // The event loop runs this long between two polls and pumps.
    int pumpIntervalMs = 5;
};

// Reads a device's feature-unlock flags with one GET of the feature unlocks,
// resent after each time-out up to four requests in all. The flags are the
// device's own data and are handed on uninterpreted.
class FeatureFlagRetriever
{
public:
    enum State : int {
        IDLE = 0,
        ISSUE_GET_USER_FEATURES = 1,
        WAIT_FOR_USER_FEATURES = 2,
        COMPLETE = 3,
        ERROR = 4,
    };

    // First the reply's second word, then its first word AND its second word.
    using Flags = std::pair<std::uint32_t, std::uint32_t>;

    // Three time-outs are followed by a resend; the fourth ends the retrieval.
    static constexpr int kMaxRetries = 3;

    explicit FeatureFlagRetriever(const FeatureFlagTimings &timings = {});
    ~FeatureFlagRetriever();

    FeatureFlagRetriever(const FeatureFlagRetriever &) = delete;
    FeatureFlagRetriever &operator=(const FeatureFlagRetriever &) = delete;

    // Asks the device on `connection` for its feature unlocks and returns when
    // the retrieval has ended, processing events and pumping the connection
    // meanwhile. No flags when the device answered with an error or did not
    // answer four requests (the latter with the warning "Command retry
    // exceeded, giving up").
    std::optional<Flags> retrieve(CorbleConnection &connection);

    // One step of the retrieval's state machine.
    void poll();

    // Takes the device's reply; ignored unless a reply is awaited.
    void onFeatureUnlocks(std::unique_ptr<qysw::corble::control::FeatureUnlocksCommand> &&reply);

    // Prepares a new retrieval: no tries, no flags, no reply, request pending.
    void reset();
    // Restarts the wait for a reply with no tries counted.
    void restartTimer();

    bool isComplete() const { return state_ == COMPLETE; }
    bool isBusy() const { return state_ == ISSUE_GET_USER_FEATURES || state_ == WAIT_FOR_USER_FEATURES; }
    int state() const { return state_; }

    // "IDLE" ... "ERROR"; "?INVALID_STATE?" for any other value.
    static QString stateName(int state);

private:
    void transition(int next);

    bool replyReceived_ = false;
    std::shared_ptr<qysw::corble::ControlCentre> controlCentre_;
    int state_ = IDLE;
    int tryCount_ = 0;
    QElapsedTimer stopwatch_;
    std::optional<Flags> result_;
    FeatureFlagTimings timings_;
};

} // namespace fwup
