#pragma once

#include "core/product_type.h"
#include "device/login/user_login_agent.h"

#include <cstdint>
#include <functional>

namespace fwup {

// Logs a device in as operator with the password registered for its product
// type (and model variant).
class OperatorUserLoginAgent : public UserLoginAgent
{
    Q_OBJECT

public:
    using UserLoginAgent::UserLoginAgent;

    // Both throw std::invalid_argument ("Handler functors can not be null")
    // when a handler is empty. Without a password for the device, onFailure
    // runs at once and nothing is sent. Otherwise exactly one handler runs when
    // the login ends, unless a later start replaces this login first.
    void start(qysw::corble::ProductTypeId productType, const std::function<void()> &onSuccess,
               const std::function<void()> &onFailure);
    void start(qysw::corble::ProductTypeId productType, std::uint8_t modelVariant,
               const std::function<void()> &onSuccess, const std::function<void()> &onFailure);

private:
    void startWith(qysw::corble::ProductTypeId productType, std::optional<std::uint8_t> modelVariant,
                   const std::function<void()> &onSuccess, const std::function<void()> &onFailure);
};

} // namespace fwup
