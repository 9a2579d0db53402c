#pragma once

// The sixteen command classes of the control channel, one per message id.
// Each is a plain structure: the header, then its body fields. visitBody lists
// the fields that the body of one mode carries, in wire order; serialise and
// deserialise (control_message.h) walk it.

#include "core/product_type.h"
#include "core/version.h"
#include "qysw/protocol/control_message.h"
#include "qysw/protocol/file_id.h"

#include <array>
#include <cstdint>

namespace qysw::corble::control {

// Channel every command of this program travels on.
inline constexpr std::uint8_t kCommandChannel = 2;

template <std::uint16_t Id>
struct CommandBase : CommandHeader
{
    static constexpr std::uint16_t messageId = Id;
    static constexpr std::uint8_t messageChannel = kCommandChannel;

    explicit CommandBase(Mode mode_)
        : CommandHeader(mode_, messageChannel, messageId)
    {
    }
};

// Software version of the device (id 0x03); INF: major, minor, patch, trailingWord.
struct SoftwareVersionCommand : CommandBase<0x03>
{
    using CommandBase::CommandBase;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;
    std::uint16_t trailingWord = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF) {
            v(self.major);
            v(self.minor);
            v(self.patch);
            v(self.trailingWord);
        }
    }
};

// Restart into the application (id 0x05); no body in any mode.
struct SoftwareResetCommand : CommandBase<0x05>
{
    using CommandBase::CommandBase;

    template <class Self, class Visitor>
    static void visitBody(Self &, Mode, Visitor &)
    {
    }
};

// The device's 16-byte serial number (id 0x11); INF: serialNumber.
struct SerialNumberCommand : CommandBase<0x11>
{
    using CommandBase::CommandBase;
    std::array<std::uint8_t, 16> serialNumber{};

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF)
            v(self.serialNumber);
    }
};

// Restart into the bootloader (id 0x13); no body in any mode.
struct SoftwareResetToBootloaderCommand : CommandBase<0x13>
{
    using CommandBase::CommandBase;

    template <class Self, class Visitor>
    static void visitBody(Self &, Mode, Visitor &)
    {
    }
};

// Product type of the device (id 0x14); INF: productType, secondWord, thirdWord.
struct ProductTypeCommand : CommandBase<0x14>
{
    using CommandBase::CommandBase;
    ProductTypeId productType = ProductTypeId::RESERVED;
    std::uint16_t secondWord = 0;
    std::uint16_t thirdWord = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF) {
            v(self.productType);
            v(self.secondWord);
            v(self.thirdWord);
        }
    }
};

// Hardware revision (id 0x23); INF: hardwareVersion.
struct HardwareVersionCommand : CommandBase<0x23>
{
    using CommandBase::CommandBase;
    std::uint8_t hardwareVersion = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF)
            v(self.hardwareVersion);
    }
};

// User verification code (id 0x38); INF: code.
struct UserVerificationCodeCommand : CommandBase<0x38>
{
    using CommandBase::CommandBase;
    std::uint32_t code = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF)
            v(self.code);
    }
};

// Feature unlock bit sets (id 0x4B); INF: firstWord, secondWord.
struct FeatureUnlocksCommand : CommandBase<0x4B>
{
    using CommandBase::CommandBase;
    std::uint32_t firstWord = 0;
    std::uint32_t secondWord = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF) {
            v(self.firstWord);
            v(self.secondWord);
        }
    }
};

// Puts bytes into a file on the device or asks for its offset (id 0x4E).
// GET: fileId; SET and INF: fileId, offset, data.
// Devices answer in two forms: an INF with the data's length prefix (an empty
// vector), or one that ends right after the offset. Both read as an INF with
// empty data; a body that ends inside the offset or inside announced data is
// still short.
template <class Vector = LpdVector<unsigned short>>
struct FilePutLpdCommand : CommandBase<0x4E>
{
    using CommandBase<0x4E>::CommandBase;
    quenlar::FileId fileId = 0;
    std::uint32_t offset = 0;
    Vector data;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::GET) {
            v(self.fileId);
        } else if (mode == Mode::SET) {
            v(self.fileId);
            v(self.offset);
            v(self.data);
        } else if (mode == Mode::INF) {
            v(self.fileId);
            v(self.offset);
            v.absentAtEnd(self.data);
        }
    }
};

// Login with a proof over the session (id 0x50); SET and INF: sessionId, user, proof.
template <class Vector = LpdVector<unsigned char>>
struct UserLoginCommand : CommandBase<0x50>
{
    using CommandBase<0x50>::CommandBase;
    std::uint8_t sessionId = 0;
    std::uint8_t user = 0;
    Vector proof;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::SET || mode == Mode::INF) {
            v(self.sessionId);
            v(self.user);
            v(self.proof);
        }
    }
};

// Login session handed out by the device (id 0x51).
// GET: hashAlgorithm; INF: hashAlgorithm, sessionId, session.
template <class Vector = LpdVector<unsigned char>>
struct UserLoginSessionCommand : CommandBase<0x51>
{
    using CommandBase<0x51>::CommandBase;
    std::uint8_t hashAlgorithm = 0;
    std::uint8_t sessionId = 0;
    Vector session;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::GET) {
            v(self.hashAlgorithm);
        } else if (mode == Mode::INF) {
            v(self.hashAlgorithm);
            v(self.sessionId);
            v(self.session);
        }
    }
};

// Who is logged in (id 0x52); INF: hashAlgorithm, loggedInUsers, thirdByte.
struct UserLoginStatusCommand : CommandBase<0x52>
{
    using CommandBase::CommandBase;
    std::uint8_t hashAlgorithm = 0;
    std::uint8_t loggedInUsers = 0;
    std::uint8_t thirdByte = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF) {
            v(self.hashAlgorithm);
            v(self.loggedInUsers);
            v(self.thirdByte);
        }
    }
};

// Logs user roles out (id 0x53); SET: users; INF: users, secondByte.
struct UserLogoutCommand : CommandBase<0x53>
{
    using CommandBase::CommandBase;
    std::uint8_t users = 0;
    std::uint8_t secondByte = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::SET) {
            v(self.users);
        } else if (mode == Mode::INF) {
            v(self.users);
            v(self.secondByte);
        }
    }
};

// Stores the user-settings record (id 0x69); GET and SET: version;
// INF: version, flag, status.
struct StoreUserSettingsRecordCommand : CommandBase<0x69>
{
    using CommandBase::CommandBase;
    fwup::Version version;
    bool flag = false;
    std::uint8_t status = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::GET || mode == Mode::SET || mode == Mode::INF) {
            v(self.version.major);
            v(self.version.minor);
            v(self.version.patch);
        }
        if (mode == Mode::INF) {
            v(self.flag);
            v(self.status);
        }
    }
};

// Model variant of the product type (id 0x6E); INF: productModel.
struct ProductModelCommand : CommandBase<0x6E>
{
    using CommandBase::CommandBase;
    std::uint8_t productModel = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF)
            v(self.productModel);
    }
};

// Validity of the upgradeable components (id 0x6F); INF: complete, validFlags, validMask.
struct UpgradeableComponentValidityCommand : CommandBase<0x6F>
{
    using CommandBase::CommandBase;
    bool complete = false;
    std::uint32_t validFlags = 0;
    std::uint32_t validMask = 0;

    template <class Self, class Visitor>
    static void visitBody(Self &self, Mode mode, Visitor &v)
    {
        if (mode == Mode::INF) {
            v(self.complete);
            v(self.validFlags);
            v(self.validMask);
        }
    }
};

} // namespace qysw::corble::control
