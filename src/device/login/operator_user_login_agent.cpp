/*
 * Starts an operator login on the inherited agent. It fetches the password from the registered
 * generators, hands it to the agent and turns the agent's single boolean completion into a call to
 * one of two handlers.
 */
#include "device/login/operator_user_login_agent.h"

#include "device/login/corble_password_generator.h"

#include <algorithm>
#include <stdexcept>

namespace fwup {

void OperatorUserLoginAgent::start(qysw::corble::ProductTypeId productType, const std::function<void()> &onSuccess,
                                   const std::function<void()> &onFailure)
{
    startWith(productType, std::nullopt, onSuccess, onFailure);
}

void OperatorUserLoginAgent::start(qysw::corble::ProductTypeId productType, std::uint8_t modelVariant,
                                   const std::function<void()> &onSuccess, const std::function<void()> &onFailure)
{
    startWith(productType, modelVariant, onSuccess, onFailure);
}

void OperatorUserLoginAgent::startWith(qysw::corble::ProductTypeId productType,
                                       std::optional<std::uint8_t> modelVariant,
                                       const std::function<void()> &onSuccess,
                                       const std::function<void()> &onFailure)
{
    // Checked before anything else, so an empty handler throws before a password is looked up or
    // any request is sent.
    if (!onSuccess || !onFailure)
        throw std::invalid_argument("Handler functors can not be null");
    std::vector<std::uint8_t> password;
    // onFailure runs synchronously inside start here; the agent is not begun and keeps any earlier
    // completion.
    if (!getDevicePassword(productType, password, modelVariant)) {
        onFailure();
        return;
    }
    setPassword(password);
    // The agent keeps its own copy, so this local copy is zeroed before it goes out of scope.
    std::fill(password.begin(), password.end(), 0);
    // The handlers are captured by copy, so they stay valid after the caller's objects are gone.
    setCompletion([onSuccess, onFailure](bool success) {
        if (success)
            onSuccess();
        else
            onFailure();
    });
    // begin cannot throw here, because a completion has just been set.
    begin(ISSUE_GET_USER_STATUS);
}

} // namespace fwup
