/*
 * Defines the out-of-line constructor and destructor of the exchange base, and instantiates the
 * exchange template once for each command that corbleCommandName names. These instantiations pair
 * with the extern template lines in the header, so other files link against these copies.
 */
#include "qysw/protocol/command_exchange.h"

namespace fwup {

// With no Qt parent, the exchange's lifetime is left to whoever holds it.
CorbleCommandExchangeBase::CorbleCommandExchangeBase()
    : QObject(nullptr)
{
}

CorbleCommandExchangeBase::~CorbleCommandExchangeBase() = default;

// Each command here needs a branch in corbleCommandName; for any other command, kCommandName hits
// the static_assert and compilation fails.
template class CorbleCommandExchange<
    qysw::corble::control::FilePutLpdCommand<qysw::corble::control::LpdVector<unsigned short>>>;
template class CorbleCommandExchange<qysw::corble::control::ProductTypeCommand>;
template class CorbleCommandExchange<qysw::corble::control::ProductModelCommand>;
template class CorbleCommandExchange<qysw::corble::control::SerialNumberCommand>;
template class CorbleCommandExchange<qysw::corble::control::SoftwareResetCommand>;
template class CorbleCommandExchange<qysw::corble::control::HardwareVersionCommand>;
template class CorbleCommandExchange<qysw::corble::control::SoftwareVersionCommand>;
template class CorbleCommandExchange<qysw::corble::control::StoreUserSettingsRecordCommand>;
template class CorbleCommandExchange<qysw::corble::control::SoftwareResetToBootloaderCommand>;
template class CorbleCommandExchange<qysw::corble::control::UpgradeableComponentValidityCommand>;

} // namespace fwup
