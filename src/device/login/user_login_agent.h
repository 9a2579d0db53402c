#pragma once

#include "qysw/protocol/commands.h"
#include "qysw/protocol/control_centre.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace fwup {

// Bit numbers of the user roles in the device's user bit sets.
enum class UserRole : std::uint8_t {
    ANONYMOUS = 0,
    OPERATOR = 1,
    PRODUCTION_TESTER = 2,
    FIELD_TESTER = 3,
    SOFTWARE_DEVELOPER = 4,
    TAG_DEVELOPER = 5,
    PRODUCT_SPECIFIC_A = 6,
    PRODUCT_SPECIFIC_B = 7,
};

// The role's name; "?INVALID_USER?" for any other number.
QString userRoleName(std::uint8_t role);

// Pace and patience of a login; tests shorten them.
struct LoginTimings
{
    // The agent steps on a repeating timer of this interval.
    int stepIntervalMs = 10;
    // A request unanswered for this long is sent again...
    std::int64_t responseTimeoutMs = 1000;
    // ...until this many consecutive time-outs end the login.
    int maxTries = 10;
};

// The device login state machine over a control centre: asks the login status,
// takes a session, proves the password with SHA-256 over session and password,
// and reports the outcome once through its completion. Steps on its own timer;
// replies arrive through the control centre while the owner pumps the
// connection. Also performs a logout of its role.
class UserLoginAgent : public QObject
{
    Q_OBJECT

public:
    enum StateId : std::uint8_t {
        IDLE = 0,
        ISSUE_GET_USER_STATUS = 1,
        AWAIT_STATUS = 2,
        ISSUE_GET_SESSION_ID = 3,
        AWAIT_SESSION = 4,
        ISSUE_SET_USER_LOGIN = 5,
        AWAIT_LOGIN_RESULT = 6,
        ISSUE_SET_USER_LOGOUT = 7,
        AWAIT_LOGOUT_RESULT = 8,
        COMPLETE = 9,
        ERROR = 10,
    };

    // SHA2-256, the only hash algorithm this program logs in with.
    static constexpr std::uint8_t kSha256Algorithm = 1;

    // Registers the agent's four reply handlers on `controlCentre` (replacing
    // any there); the centre must outlive the agent.
    explicit UserLoginAgent(qysw::corble::ControlCentre *controlCentre, const LoginTimings &timings = {});
    // Removes the four reply handlers, so a later reply cannot reach a
    // destroyed agent.
    ~UserLoginAgent() override;

    // Starts at `first`: ISSUE_GET_USER_STATUS logs in, ISSUE_SET_USER_LOGOUT
    // logs the role out. Throws std::invalid_argument ("Completion handler can
    // not be null") when no completion is set; nothing starts then.
    void begin(StateId first);

    // The device password the login proves; kept for the retries of a login.
    void setPassword(const std::vector<std::uint8_t> &password);
    // Called once when a begun login or logout ends: true for success.
    void setCompletion(std::function<void(bool)> completion);
    // The role a logout names; ANONYMOUS after construction.
    void setRole(UserRole role) { role_ = static_cast<std::uint8_t>(role); }

    bool isBusy() const { return current_ >= ISSUE_GET_USER_STATUS && current_ <= AWAIT_LOGOUT_RESULT; }
    bool isComplete() const { return current_ == COMPLETE; }
    bool isError() const { return current_ == ERROR; }
    StateId state() const { return current_; }
    // Back to IDLE with no tries counted; the step timer is left as it is.
    void reset();

    // "IDLE" ... "ERROR"; empty for any other value.
    static QString stateName(StateId state);

private:
    void step();
    // From an ISSUE state to its AWAIT state, restarting the response stopwatch.
    void goTo(StateId next);
    void awaitResponse();
    void finish(bool success);

    void onUserLoginStatus(std::unique_ptr<qysw::corble::control::UserLoginStatusCommand> &&reply);
    void onUserLoginSession(std::unique_ptr<qysw::corble::control::UserLoginSessionCommand<>> &&reply);
    void onUserLogin(std::unique_ptr<qysw::corble::control::UserLoginCommand<>> &&reply);
    void onUserLogout(std::unique_ptr<qysw::corble::control::UserLogoutCommand> &&reply);

    int tryCount_ = 0;
    StateId previous_ = IDLE;
    StateId current_ = IDLE;
    std::uint8_t sessionId_ = 0;
    std::uint8_t role_ = static_cast<std::uint8_t>(UserRole::ANONYMOUS);
    qysw::corble::ControlCentre *controlCentre_;
    std::vector<std::uint8_t> session_;
    std::vector<std::uint8_t> password_;
    std::function<void(bool)> completion_;
    QTimer stepTimer_;
    QElapsedTimer responseStopwatch_;
    LoginTimings timings_;
};

} // namespace fwup
