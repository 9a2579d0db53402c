#pragma once

#include "qysw/qybv3/auth_response_generator.h"

#include <string>

namespace qysw::qybv3 {

// The response is SHA-256(prefix || challenge || suffix) over the component's
// two secret texts; immutable once made.
class FixedSecretAuthResponseGenerator : public AuthResponseGenerator
{
public:
    FixedSecretAuthResponseGenerator(const std::string &prefix, const std::string &suffix);

    Response respond(const Challenge &challenge) const override;

private:
    std::string prefix_;
    std::string suffix_;
};

} // namespace qysw::qybv3
