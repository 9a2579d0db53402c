/*
 * Runs the device login and logout exchange as a timer-driven state machine over the control
 * centre. ISSUE states send one request and move to their AWAIT state; reply handlers, called by
 * the control centre, check that the reply fits the current state and set the next state directly.
 * A missing reply sends the request again, and too many consecutive time-outs end in ERROR.
 * COMPLETE and ERROR call the completion once and stop the timer.
 */
#include "device/login/user_login_agent.h"

#include <QCryptographicHash>
#include <QDebug>

#include <algorithm>
#include <stdexcept>

namespace fwup {

namespace c = qysw::corble::control;

namespace {

// Indexed by StateId, so the order must stay exactly that of the enum values 0 to 10.
constexpr const char *kStateNames[] = {
    "IDLE",          "ISSUE_GET_USER_STATUS", "AWAIT_STATUS",          "ISSUE_GET_SESSION_ID",
    "AWAIT_SESSION", "ISSUE_SET_USER_LOGIN",  "AWAIT_LOGIN_RESULT",    "ISSUE_SET_USER_LOGOUT",
    "AWAIT_LOGOUT_RESULT", "COMPLETE",      "ERROR",
};

// Indexed by UserRole bit number 0 to 7.
constexpr const char *kRoleNames[] = {
    "ANONYMOUS",          "OPERATOR",      "PRODUCTION_TESTER",  "FIELD_TESTER",
    "SOFTWARE_DEVELOPER", "TAG_DEVELOPER", "PRODUCT_SPECIFIC_A", "PRODUCT_SPECIFIC_B",
};

// Bit 1, value 0x02, tested against the device's set of logged-in users.
constexpr std::uint8_t kOperatorBit = 1u << static_cast<unsigned>(UserRole::OPERATOR);

} // namespace

QString userRoleName(std::uint8_t role)
{
    if (role < std::size(kRoleNames))
        return QString::fromLatin1(kRoleNames[role]);
    return QStringLiteral("?INVALID_USER?");
}

UserLoginAgent::UserLoginAgent(qysw::corble::ControlCentre *controlCentre, const LoginTimings &timings)
    : controlCentre_(controlCentre)
    , timings_(timings)
{
    // The handlers capture this, which is why the destructor must clear them.
    controlCentre_->setHandler<c::UserLoginStatusCommand>(
        [this](std::unique_ptr<c::UserLoginStatusCommand> &&reply) { onUserLoginStatus(std::move(reply)); });
    controlCentre_->setHandler<c::UserLoginSessionCommand<>>(
        [this](std::unique_ptr<c::UserLoginSessionCommand<>> &&reply) { onUserLoginSession(std::move(reply)); });
    controlCentre_->setHandler<c::UserLoginCommand<>>(
        [this](std::unique_ptr<c::UserLoginCommand<>> &&reply) { onUserLogin(std::move(reply)); });
    controlCentre_->setHandler<c::UserLogoutCommand>(
        [this](std::unique_ptr<c::UserLogoutCommand> &&reply) { onUserLogout(std::move(reply)); });
    stepTimer_.setInterval(timings_.stepIntervalMs);
    // The timer repeats, so step runs every stepIntervalMs until finish stops it.
    connect(&stepTimer_, &QTimer::timeout, this, &UserLoginAgent::step);
}

UserLoginAgent::~UserLoginAgent()
{
    stepTimer_.stop();
    controlCentre_->clearHandler<c::UserLoginStatusCommand>();
    controlCentre_->clearHandler<c::UserLoginSessionCommand<>>();
    controlCentre_->clearHandler<c::UserLoginCommand<>>();
    controlCentre_->clearHandler<c::UserLogoutCommand>();
    std::fill(password_.begin(), password_.end(), 0);
}

void UserLoginAgent::begin(StateId first)
{
    if (!completion_)
        throw std::invalid_argument("Completion handler can not be null");
    tryCount_ = 0;
    previous_ = IDLE;
    // The first step runs after one interval and sends the request of `first`.
    current_ = first;
    stepTimer_.start();
}

void UserLoginAgent::setPassword(const std::vector<std::uint8_t> &password)
{
    // The old bytes are zeroed before they are replaced.
    std::fill(password_.begin(), password_.end(), 0);
    password_ = password;
}

void UserLoginAgent::setCompletion(std::function<void(bool)> completion)
{
    completion_ = std::move(completion);
}

void UserLoginAgent::reset()
{
    // If the timer is still running, steps in IDLE do nothing.
    current_ = IDLE;
    tryCount_ = 0;
}

QString UserLoginAgent::stateName(StateId state)
{
    if (state < std::size(kStateNames))
        return QString::fromLatin1(kStateNames[state]);
    return {};
}

void UserLoginAgent::goTo(StateId next)
{
    // previous_ keeps the ISSUE state, so a time-out can return to it and send the request again.
    previous_ = current_;
    current_ = next;
    responseStopwatch_.restart();
}

void UserLoginAgent::step()
{
    switch (current_) {
    case IDLE:
        break;
    case ISSUE_GET_USER_STATUS: {
        qDebug() << "Issue get user status";
        controlCentre_->send(std::make_unique<c::UserLoginStatusCommand>(c::Mode::GET));
        goTo(AWAIT_STATUS);
        break;
    }
    case ISSUE_GET_SESSION_ID: {
        qDebug() << "Issue get session id";
        auto request = std::make_unique<c::UserLoginSessionCommand<>>(c::Mode::GET);
        // Asks for a session for SHA-256, the algorithm the status reply was checked against.
        request->hashAlgorithm = kSha256Algorithm;
        controlCentre_->send(request);
        goTo(AWAIT_SESSION);
        break;
    }
    case ISSUE_SET_USER_LOGIN: {
        qDebug() << "Issue set user login";
        // The proof is SHA-256 over the session bytes followed by the password bytes, 32 bytes in
        // all; with an empty password only the session is hashed.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(QByteArrayView(session_.data(), static_cast<qsizetype>(session_.size())));
        hash.addData(QByteArrayView(password_.data(), static_cast<qsizetype>(password_.size())));
        const QByteArray proof = hash.result();
        auto request = std::make_unique<c::UserLoginCommand<>>(c::Mode::SET);
        request->sessionId = sessionId_;
        request->user = static_cast<std::uint8_t>(UserRole::OPERATOR);
        request->proof.assign(proof.begin(), proof.end());
        controlCentre_->send(request);
        goTo(AWAIT_LOGIN_RESULT);
        break;
    }
    case ISSUE_SET_USER_LOGOUT: {
        qDebug() << "Issue set user logout";
        auto request = std::make_unique<c::UserLogoutCommand>(c::Mode::SET);
        // The role's bit in the user set, e.g. OPERATOR (1) gives 0x02.
        request->users = static_cast<std::uint8_t>(1u << role_);
        controlCentre_->send(request);
        goTo(AWAIT_LOGOUT_RESULT);
        break;
    }
    case AWAIT_STATUS:
    case AWAIT_SESSION:
    case AWAIT_LOGIN_RESULT:
    case AWAIT_LOGOUT_RESULT:
        awaitResponse();
        break;
    case COMPLETE:
        // The state stays COMPLETE, but finish stops the timer, so the completion runs once per
        // begin.
        finish(true);
        break;
    case ERROR:
        finish(false);
        break;
    }
}

void UserLoginAgent::awaitResponse()
{
    // With the default 1000 ms, nothing happens until a second has passed since goTo.
    if (responseStopwatch_.elapsed() < timings_.responseTimeoutMs)
        return;
    qDebug() << "Command response timed out" << stateName(current_);
    // The request is sent again on the next step.
    current_ = previous_;
    previous_ = IDLE;
    ++tryCount_;
    // With the default maxTries of 10, the tenth consecutive time-out goes to ERROR, and the next
    // step reports failure.
    if (tryCount_ >= timings_.maxTries) {
        qWarning() << "Command retry exceeded, giving up";
        tryCount_ = 0;
        current_ = ERROR;
    }
}

void UserLoginAgent::finish(bool success)
{
    stepTimer_.stop();
    // A copy: the completion may set a new one or begin again.
    const std::function<void(bool)> completion = completion_;
    completion(success);
}

void UserLoginAgent::onUserLoginStatus(std::unique_ptr<c::UserLoginStatusCommand> &&reply)
{
    // Replies that come in any other state, such as late answers after a time-out, are dropped.
    if (current_ != AWAIT_STATUS)
        return;
    // A non-INF reply leaves the state as it is, so a time-out still sends the request again.
    if (reply->mode != c::Mode::INF) {
        qDebug() << "Received non-inf user login status";
        return;
    }
    if (reply->hashAlgorithm != kSha256Algorithm) {
        qDebug() << "Device does not use SHA2 256 for hash alg";
        current_ = ERROR;
    } else if (reply->loggedInUsers & kOperatorBit) {
        qDebug() << "Already logged in as user OPERATOR.";
        current_ = COMPLETE;
    } else {
        qDebug() << "Got Status, Awaiting Session...";
        // Resetting the count gives each request phase its own maxTries time-outs.
        tryCount_ = 0;
        current_ = ISSUE_GET_SESSION_ID;
    }
}

void UserLoginAgent::onUserLoginSession(std::unique_ptr<c::UserLoginSessionCommand<>> &&reply)
{
    if (current_ != AWAIT_SESSION)
        return;
    if (reply->mode == c::Mode::ERR) {
        qDebug() << "Received err response";
        current_ = ERROR;
    } else if (reply->mode == c::Mode::INF) {
        if (reply->hashAlgorithm != kSha256Algorithm) {
            qDebug() << "Device now indicating that it doesn't use SHA2 256 for login, after it said it did.";
            current_ = ERROR;
            return;
        }
        // The session id and bytes are kept for the proof and for matching the login reply.
        sessionId_ = reply->sessionId;
        session_.assign(reply->session.begin(), reply->session.end());
        tryCount_ = 0;
        qDebug() << "Got Session, Awaiting Result...";
        current_ = ISSUE_SET_USER_LOGIN;
    } else {
        qDebug() << "Received non-INF user login session";
    }
}

void UserLoginAgent::onUserLogin(std::unique_ptr<c::UserLoginCommand<>> &&reply)
{
    if (current_ != AWAIT_LOGIN_RESULT)
        return;
    if (reply->mode == c::Mode::ERR) {
        qDebug() << "Received err login response";
        current_ = ERROR;
    } else if (reply->mode == c::Mode::INF && reply->sessionId == sessionId_) {
        qDebug() << "Got Login for user:" << unsigned{reply->user};
        current_ = COMPLETE;
    }
    // A reply for another session, or a GET or SET, is not ours.
}

void UserLoginAgent::onUserLogout(std::unique_ptr<c::UserLogoutCommand> &&reply)
{
    if (current_ != AWAIT_LOGOUT_RESULT)
        return;
    // Any other mode is ignored here as well, leaving a time-out to send the logout again.
    if (reply->mode == c::Mode::ERR) {
        qDebug() << "Received err login response";
        current_ = ERROR;
    } else if (reply->mode == c::Mode::INF) {
        qDebug() << "Got Logout for user:" << userRoleName(role_);
        current_ = COMPLETE;
    }
}

} // namespace fwup
