/*
 * Checks the wire form of every control command against hand-written golden bytes, in both
 * directions. Each message is one byte with the mode in its top two bits and the channel in the
 * low six, then the two-byte message id with the high byte first, then a body that depends on the
 * mode. addAllModes expands each command into GET, SET, INF and ERR cases. The parameterised suite
 * writes each filled command and compares it with the golden bytes, reads the golden bytes back
 * and rewrites them, checks that trailing bytes are ignored, and checks that cutting the message
 * short sets the reader's error flag. The remaining tests pin down ids, defaults, partial reads,
 * vector length limits and the name tables.
 */
#include "qysw/protocol/commands.h"

#include "qysw/protocol/message_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace qysw::corble::control;
using quu::test::Bytes;
using quu::test::hex;
using quu::test::toHex;

// Serialises one command into a fresh vector and fails the current test if the inserter reports an
// error; the output starts with the three header bytes, which the golden messages include.
template <class Cmd>
Bytes write(const Cmd &command)
{
    Bytes out;
    qysw::EndianInserter inserter(out);
    serialise(command, inserter);
    EXPECT_FALSE(inserter.error());
    return out;
}

// Reads a whole message the way the control centre does: mode from byte 0,
// the rest from just after the id.
template <class Cmd>
Cmd read(const Bytes &message, bool &error)
{
    // Shifting byte 0 right by six keeps only the mode bits, so 0xC2 gives 3 (ERR) and 0x42 gives
    // 1 (SET); the constructed command supplies its own channel and id.
    Cmd command(static_cast<Mode>(message.at(0) >> 6));
    // Skips the mode/channel byte and the two id bytes; the extractor is bounded by the remaining
    // length, so running out of bytes sets its error flag, as the short-body tests rely on.
    qysw::EndianExtractor<> in(message.data() + 3, static_cast<std::uint32_t>(message.size() - 3));
    deserialise(command, in);
    error = in.error();
    return command;
}

// One command object in one mode and its wire form.
struct WireCase
{
    // Mode name appended to the command name, e.g. SerialNumber_INF; also used as the gtest
    // instance name.
    std::string name;
    // Complete expected message: header byte, id bytes and body.
    Bytes golden;
    // Builds the command in the case's mode, fills it and serialises it.
    std::function<Bytes()> writeFilled;
    // Reads the given message and writes the result back.
    std::function<Bytes(const Bytes &, bool &)> readAndRewrite;
};

// Lets gtest print a failing parameter by its name rather than as raw object bytes.
void PrintTo(const WireCase &c, std::ostream *os)
{
    *os << c.name;
}

// The mode and the fill functor are captured by value, so both lambdas stay usable after this call
// returns; the rewrite lambda takes its mode from byte 0 of whatever message it is given.
template <class Cmd>
WireCase wireCase(const std::string &name, Mode mode, std::function<void(Cmd &)> fill, const Bytes &golden)
{
    return WireCase{name + "_" + modeName(mode), golden,
                    [mode, fill] {
                        Cmd command(mode);
                        fill(command);
                        return write(command);
                    },
                    [](const Bytes &message, bool &error) { return write(read<Cmd>(message, error)); }};
}

// The command in GET, SET and INF with the given bodies (hex after the id),
// plus an ERR reply (error PARAMETER, detail 01 02 03 04) carrying the INF body.
template <class Cmd>
void addAllModes(std::vector<WireCase> &cases, const std::string &name, std::function<void(Cmd &)> fill,
                 const std::string &getBody, const std::string &setBody, const std::string &infBody)
{
    // Message id split high byte first, so 0x4E becomes 00 4E.
    const Bytes id = {static_cast<std::uint8_t>(Cmd::messageId >> 8), static_cast<std::uint8_t>(Cmd::messageId)};
    auto message = [&](std::uint8_t first, const std::string &rest) {
        Bytes out{first, id[0], id[1]};
        const Bytes body = hex(rest);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    // First bytes 0x02, 0x42, 0x82 and 0xC2 put modes 0 to 3 (GET, SET, INF, ERR) in the top two
    // bits over channel 2 in the low six; written bytes only match these if every listed command
    // uses channel 2.
    cases.push_back(wireCase<Cmd>(name, Mode::GET, fill, message(0x02, getBody)));
    cases.push_back(wireCase<Cmd>(name, Mode::SET, fill, message(0x42, setBody)));
    cases.push_back(wireCase<Cmd>(name, Mode::INF, fill, message(0x82, infBody)));
    // The ERR case also fills the normal fields, so its golden body is the error header followed
    // by the INF body: 02 is PARAMETER (index 2 in the error name table), 02 is inner mode INF,
    // then the four detail bytes.
    std::function<void(Cmd &)> fillErr = [fill](Cmd &c) {
        fill(c);
        c.error = CorbleError::PARAMETER;
        c.innerMode = Mode::INF;
        c.errorDetail = {1, 2, 3, 4};
    };
    cases.push_back(wireCase<Cmd>(name, Mode::ERR, fillErr, message(0xC2, "02 02 01 02 03 04 " + infBody)));
}

// Golden bodies are given in the order GET, SET, INF; an empty string means that mode has no body,
// so its message is just the three header bytes. Fields get distinct values so a field written in
// the wrong place or order shows up.
std::vector<WireCase> allCommandCases()
{
    std::vector<WireCase> cases;
    addAllModes<SoftwareVersionCommand>(
        cases, "SoftwareVersion",
        [](auto &c) {
            c.major = 1;
            c.minor = 2;
            c.patch = 3;
            c.trailingWord = 0x0405;
        },
        "", "", "01 02 03 04 05");
    addAllModes<SoftwareResetCommand>(cases, "SoftwareReset", [](auto &) {}, "", "", "");
    addAllModes<SerialNumberCommand>(
        cases, "SerialNumber",
        [](auto &c) {
            // Fills every element with 0x10, 0x11 and so on, so each position is recognisable; the
            // golden INF body expects 16 bytes.
            for (std::size_t i = 0; i < c.serialNumber.size(); ++i)
                c.serialNumber[i] = static_cast<std::uint8_t>(0x10 + i);
        },
        "", "", "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F");
    addAllModes<SoftwareResetToBootloaderCommand>(cases, "SoftwareResetToBootloader", [](auto &) {}, "", "", "");
    addAllModes<ProductTypeCommand>(
        cases, "ProductType",
        [](auto &c) {
            c.productType = qysw::corble::ProductTypeId{0x00A2};
            c.secondWord = 0x0102;
            c.thirdWord = 0xFFEE;
        },
        "", "", "00 A2 01 02 FF EE");
    addAllModes<HardwareVersionCommand>(
        cases, "HardwareVersion", [](auto &c) { c.hardwareVersion = 7; }, "", "", "07");
    addAllModes<UserVerificationCodeCommand>(
        cases, "UserVerificationCode", [](auto &c) { c.code = 0xDEADBEEF; }, "", "", "DE AD BE EF");
    addAllModes<FeatureUnlocksCommand>(
        cases, "FeatureUnlocks",
        [](auto &c) {
            c.firstWord = 0x01020304;
            c.secondWord = 0xA0B0C0D0;
        },
        "", "", "01 02 03 04 A0 B0 C0 D0");
    // GET carries only the file id; SET and INF carry file id, a four-byte offset, a two-byte
    // length (00 03) and the data.
    addAllModes<FilePutLpdCommand<>>(
        cases, "FilePutLpd",
        [](auto &c) {
            c.fileId = 0x2B49;
            c.offset = 0x00000100;
            c.data = {0xAA, 0xBB, 0xCC};
        },
        "2B 49", "2B 49 00 00 01 00 00 03 AA BB CC", "2B 49 00 00 01 00 00 03 AA BB CC");
    // SET and INF carry session id, user, a one-byte length (03) and the proof bytes; GET has no
    // body.
    addAllModes<UserLoginCommand<>>(
        cases, "UserLogin",
        [](auto &c) {
            c.sessionId = 5;
            c.user = 1;
            c.proof = {0x01, 0x02, 0x03};
        },
        "", "05 01 03 01 02 03", "05 01 03 01 02 03");
    // Only GET (just the hash algorithm) and INF have bodies here; the session vector has a
    // one-byte length prefix.
    addAllModes<UserLoginSessionCommand<>>(
        cases, "UserLoginSession",
        [](auto &c) {
            c.hashAlgorithm = 1;
            c.sessionId = 9;
            c.session = {0xDE, 0xAD, 0xBE, 0xEF};
        },
        "01", "", "01 09 04 DE AD BE EF");
    addAllModes<UserLoginStatusCommand>(
        cases, "UserLoginStatus",
        [](auto &c) {
            c.hashAlgorithm = 1;
            c.loggedInUsers = 2;
            c.thirdByte = 3;
        },
        "", "", "01 02 03");
    addAllModes<UserLogoutCommand>(
        cases, "UserLogout",
        [](auto &c) {
            c.users = 0x02;
            c.secondByte = 0;
        },
        "", "02", "02 00");
    // The bool flag goes out as 01, after the three version bytes.
    addAllModes<StoreUserSettingsRecordCommand>(
        cases, "StoreUserSettingsRecord",
        [](auto &c) {
            c.version = {7, 8, 9};
            c.flag = true;
            c.status = 0x22;
        },
        "07 08 09", "07 08 09", "07 08 09 01 22");
    addAllModes<ProductModelCommand>(
        cases, "ProductModel", [](auto &c) { c.productModel = 3; }, "", "", "03");
    addAllModes<UpgradeableComponentValidityCommand>(
        cases, "UpgradeableComponentValidity",
        [](auto &c) {
            c.complete = true;
            c.validFlags = 0x0000000F;
            c.validMask = 0x00000003;
        },
        "", "", "01 00 00 00 0F 00 00 00 03");
    return cases;
}

class CommandWireTest : public ::testing::TestWithParam<WireCase>
{
};

TEST_P(CommandWireTest, WritesTheGoldenBytes)
{
    EXPECT_EQ(toHex(GetParam().writeFilled()), toHex(GetParam().golden));
}

// Starts true so a pass shows that read reported no error, rather than a flag left untouched.
TEST_P(CommandWireTest, ReadsTheGoldenBytesBack)
{
    bool error = true;
    // The bytes only survive a read and rewrite if every written field is also read back into the
    // same member.
    EXPECT_EQ(toHex(GetParam().readAndRewrite(GetParam().golden, error)), toHex(GetParam().golden));
    EXPECT_FALSE(error);
}

TEST_P(CommandWireTest, IgnoresBytesAfterTheBody)
{
    // The two extra bytes must be left unread: the rewritten message equals the golden one, with
    // no error.
    Bytes longer = GetParam().golden;
    longer.insert(longer.end(), {0xEE, 0xEF});
    bool error = true;
    EXPECT_EQ(toHex(GetParam().readAndRewrite(longer, error)), toHex(GetParam().golden));
    EXPECT_FALSE(error);
}

TEST_P(CommandWireTest, EveryShortBodySetsTheErrorFlag)
{
    const Bytes &golden = GetParam().golden;
    // A file-put INF body may end right after the offset, the short form some
    // devices answer with (golden data: 3 bytes behind a 2-byte prefix).
    const bool filePutInfBody = GetParam().name == "FilePutLpd_INF" || GetParam().name == "FilePutLpd_ERR";
    // The file-put golden body is 2B 49, the offset, then 00 03 AA BB CC, so dropping the last
    // five bytes leaves the message ending right after the offset: INF golden is 14 bytes, short
    // form 9; ERR golden is 20, short form 15.
    const std::size_t shortFormSize = golden.size() - 5;
    // Sizes run from 3, the bare header, to one byte short of the full message; a command whose
    // golden is only the header runs no iterations.
    for (std::size_t size = 3; size < golden.size(); ++size) {
        // Starts false so each cut has to raise the flag itself.
        bool error = false;
        GetParam().readAndRewrite(Bytes(golden.begin(), golden.begin() + size), error);
        EXPECT_EQ(error, !(filePutInfBody && size == shortFormSize)) << "message cut to " << size << " bytes";
    }
}

// Names each instance from WireCase::name, e.g.
// AllCommands/CommandWireTest.WritesTheGoldenBytes/UserLogin_ERR.
INSTANTIATE_TEST_SUITE_P(AllCommands, CommandWireTest, ::testing::ValuesIn(allCommandCases()),
                         [](const ::testing::TestParamInfo<WireCase> &info) { return info.param.name; });

TEST(CommandClassTest, IdsChannelsAndDefaults)
{
    EXPECT_EQ(SoftwareVersionCommand::messageId, 0x03);
    EXPECT_EQ(SoftwareResetCommand::messageId, 0x05);
    EXPECT_EQ(SerialNumberCommand::messageId, 0x11);
    EXPECT_EQ(SoftwareResetToBootloaderCommand::messageId, 0x13);
    EXPECT_EQ(ProductTypeCommand::messageId, 0x14);
    EXPECT_EQ(HardwareVersionCommand::messageId, 0x23);
    EXPECT_EQ(UserVerificationCodeCommand::messageId, 0x38);
    EXPECT_EQ(FeatureUnlocksCommand::messageId, 0x4B);
    EXPECT_EQ(FilePutLpdCommand<>::messageId, 0x4E);
    EXPECT_EQ(UserLoginCommand<>::messageId, 0x50);
    EXPECT_EQ(UserLoginSessionCommand<>::messageId, 0x51);
    EXPECT_EQ(UserLoginStatusCommand::messageId, 0x52);
    EXPECT_EQ(UserLogoutCommand::messageId, 0x53);
    EXPECT_EQ(StoreUserSettingsRecordCommand::messageId, 0x69);
    EXPECT_EQ(ProductModelCommand::messageId, 0x6E);
    EXPECT_EQ(UpgradeableComponentValidityCommand::messageId, 0x6F);
    EXPECT_EQ(ProductTypeCommand::messageChannel, 2);

    // Inner mode defaults to ERR, the same value a short ERR header leaves in place in
    // ShortErrHeaderKeepsDefaultsAndSetsTheFlag.
    const FilePutLpdCommand<> command(Mode::SET);
    EXPECT_EQ(command.mode, Mode::SET);
    EXPECT_EQ(command.channel, 2);
    EXPECT_EQ(command.id, 0x4E);
    EXPECT_EQ(command.error, CorbleError::NONE);
    EXPECT_EQ(command.innerMode, Mode::ERR);
    EXPECT_EQ(command.errorDetail, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(command.fileId, 0);
    EXPECT_EQ(command.offset, 0u);
    EXPECT_TRUE(command.data.empty());
}

TEST(CommandReadTest, ErrReplyCarriesTheBodyOfItsInnerMode)
{
    bool error = true;
    // Body: 04 error UNAUTHORISED, 01 inner mode SET, four zero detail bytes, then UserLogin's SET
    // body: session 01, user 01, proof length 00. The inner mode, not the outer ERR, selects which
    // body is read.
    const auto c = read<UserLoginCommand<>>(hex("C2 00 50 04 01 00 00 00 00 01 01 00"), error);
    EXPECT_FALSE(error);
    EXPECT_EQ(c.mode, Mode::ERR);
    EXPECT_EQ(c.error, CorbleError::UNAUTHORISED);
    EXPECT_EQ(c.innerMode, Mode::SET);
    EXPECT_EQ(c.errorDetail, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(c.sessionId, 1);
    EXPECT_EQ(c.user, 1);
    EXPECT_TRUE(c.proof.empty());
}

TEST(CommandReadTest, ShortErrHeaderKeepsDefaultsAndSetsTheFlag)
{
    bool error = false;
    // Only the error byte (07, TIMEOUT) is present, so the inner mode keeps its ERR default, no
    // body is read and productType stays RESERVED.
    const auto c = read<ProductTypeCommand>(hex("C2 00 14 07"), error);
    EXPECT_TRUE(error);
    EXPECT_EQ(c.error, CorbleError::TIMEOUT);
    EXPECT_EQ(c.innerMode, Mode::ERR);
    EXPECT_EQ(c.errorDetail, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(c.productType, qysw::corble::ProductTypeId::RESERVED);

    // Detail is taken only as a whole.
    const auto partial = read<ProductTypeCommand>(hex("C2 00 14 08 02 AA BB"), error);
    EXPECT_TRUE(error);
    EXPECT_EQ(partial.error, CorbleError::FAILED);
    EXPECT_EQ(partial.innerMode, Mode::INF);
    EXPECT_EQ(partial.errorDetail, (std::array<std::uint8_t, 4>{}));
}

TEST(CommandReadTest, ErrReplyWithoutABodyModeReadsNoBody)
{
    // 03 is ERR itself, and 07 and FF lie past the four modes; none of them selects a body, so the
    // trailing bytes are ignored and no error is flagged.
    for (const char *innerMode : {"03", "07", "FF"}) {
        bool error = true;
        const auto c = read<ProductTypeCommand>(hex(std::string("C2 00 14 09 ") + innerMode + " 00 00 00 00 00 A2"),
                                                error);
        EXPECT_FALSE(error) << innerMode;
        // 09 is UNHANDLED in the error name table.
        EXPECT_EQ(c.error, CorbleError::UNHANDLED);
        EXPECT_EQ(c.productType, qysw::corble::ProductTypeId::RESERVED) << innerMode;
    }
}

TEST(CommandReadTest, ShortBodyKeepsTheFieldsThatDidNotFit)
{
    bool error = false;
    // Body 00 A2, 00 01, 00: the first two words fit, and the third has only one of its two bytes,
    // so it stays zero and the flag is set.
    const auto c = read<ProductTypeCommand>(hex("82 00 14 00 A2 00 01 00"), error);
    EXPECT_TRUE(error);
    EXPECT_EQ(c.productType, qysw::corble::ProductTypeId{0x00A2});
    EXPECT_EQ(c.secondWord, 1);
    EXPECT_EQ(c.thirdWord, 0);
}

TEST(CommandReadTest, ShortVectorTakesTheAnnouncedLengthAsZeros)
{
    bool error = false;
    // Length byte 10 announces 16 session bytes but only 10 follow; the vector is still sized to
    // 16 and holds only zeros, not the 10 bytes that arrived.
    const auto c = read<UserLoginSessionCommand<>>(hex("82 00 51 01 07 10 01 02 03 04 05 06 07 08 09 0A"), error);
    EXPECT_TRUE(error);
    EXPECT_EQ(c.hashAlgorithm, 1);
    EXPECT_EQ(c.sessionId, 7);
    EXPECT_EQ(c.session, Bytes(16, 0));
}

TEST(CommandReadTest, ShortVectorPrefixLeavesTheVectorEmpty)
{
    bool error = false;
    // The body ends after the offset plus one byte of the two-byte length, so the length is never
    // read and data stays empty.
    const auto c = read<FilePutLpdCommand<>>(hex("82 00 4E 2B 49 00 00 01 00 00"), error);
    EXPECT_TRUE(error);
    EXPECT_EQ(c.offset, 0x100u);
    EXPECT_TRUE(c.data.empty());
}

// A file-put INF comes with the data's length prefix or ends right after the
// offset; both read as empty data. Anything cut shorter stays short.
TEST(CommandReadTest, FilePutInfInBothFormsAndCutShort)
{
    struct Case
    {
        const char *message;
        bool isShort;
        std::uint32_t offset;
        std::size_t dataBytes;
    };
    // Rows: ends right after the offset, explicit zero length, two data bytes, offset cut to three
    // bytes (left 0), only the file id, and a length of 2 with one data byte (data still sized 2).
    const Case cases[] = {
        {"82 00 4E 2B 49 00 00 01 00", false, 0x100, 0},
        {"82 00 4E 2B 49 00 00 01 00 00 00", false, 0x100, 0},
        {"82 00 4E 2B 49 00 00 01 00 00 02 AA BB", false, 0x100, 2},
        {"82 00 4E 2B 49 00 00 01", true, 0, 0},
        {"82 00 4E 2B 49", true, 0, 0},
        {"82 00 4E 2B 49 00 00 01 00 00 02 AA", true, 0x100, 2},
    };
    for (const Case &c : cases) {
        bool error = false;
        const auto command = read<FilePutLpdCommand<>>(hex(c.message), error);
        EXPECT_EQ(error, c.isShort) << c.message;
        EXPECT_EQ(command.fileId, 0x2B49) << c.message;
        EXPECT_EQ(command.offset, c.offset) << c.message;
        EXPECT_EQ(command.data.size(), c.dataBytes) << c.message;
    }
    // A SET still needs its prefix.
    bool error = false;
    // Same bytes as the first INF row but in SET mode: the missing length prefix now counts as
    // short, while the offset read before it is kept.
    const auto set = read<FilePutLpdCommand<>>(hex("42 00 4E 2B 49 00 00 01 00"), error);
    EXPECT_TRUE(error);
    EXPECT_EQ(set.offset, 0x100u);
}

TEST(CommandReadTest, FilePutGetLeavesOffsetAndDataAtDefaults)
{
    bool error = true;
    // GET carries only the file id, so the bytes after it are ignored rather than read as offset
    // and data.
    const auto c = read<FilePutLpdCommand<>>(hex("02 00 4E 2B 4A 00 00 00 10 00 01 FF"), error);
    EXPECT_FALSE(error);
    EXPECT_EQ(c.fileId, 0x2B4A);
    EXPECT_EQ(c.offset, 0u);
    EXPECT_TRUE(c.data.empty());
}

TEST(CommandReadTest, AnyNonZeroByteReadsAsTrueAndWritesAsOne)
{
    bool error = true;
    // 05 in the bool position reads as true and is rewritten as 01; the rest of the body comes
    // back unchanged.
    const auto c = read<UpgradeableComponentValidityCommand>(hex("82 00 6F 05 00 00 00 01 00 00 00 01"), error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(toHex(write(c)), "82 00 6F 01 00 00 00 01 00 00 00 01");
}

TEST(CommandWriteTest, VectorLongerThanItsPrefixIsCutToThePrefixMaximum)
{
    UserLoginCommand<> c(Mode::SET);
    c.proof.assign(300, 0x5A);
    const Bytes out = write(c);
    // Header 3, session id and user 2, prefix 1, then 255 proof bytes: the 300 bytes are cut to
    // 255 and the prefix at index 5 is FF.
    ASSERT_EQ(out.size(), 3u + 2u + 1u + 255u);
    EXPECT_EQ(out[5], 0xFF);

    FilePutLpdCommand<> big(Mode::SET);
    big.data.assign(70000, 0x11);
    const Bytes bigOut = write(big);
    // Header 3, file id 2 and offset 4, then the two-byte prefix at indices 9 and 10 holding FF
    // FF, followed by 65535 of the 70000 data bytes.
    ASSERT_EQ(bigOut.size(), 3u + 6u + 2u + 65535u);
    EXPECT_EQ(bigOut[9], 0xFF);
    EXPECT_EQ(bigOut[10], 0xFF);
}

TEST(CommandWriteTest, WriterOutOfBudgetSetsItsFlag)
{
    ProductTypeCommand c(Mode::INF);
    Bytes out;
    // Budget of 5 bytes, while a ProductType INF needs 9 (3 header plus 6 body), so serialising
    // runs out and sets the flag.
    qysw::EndianInserter inserter(out, 5);
    serialise(c, inserter);
    EXPECT_TRUE(inserter.error());
}

TEST(ControlNameTest, ModeNames)
{
    EXPECT_STREQ(modeName(Mode::GET), "GET");
    EXPECT_STREQ(modeName(Mode::SET), "SET");
    EXPECT_STREQ(modeName(Mode::INF), "INF");
    EXPECT_STREQ(modeName(Mode::ERR), "ERR");
    // 4 lies past the last mode and gets the placeholder name.
    EXPECT_STREQ(modeName(static_cast<Mode>(4)), "?INVALID_CONTROL_MODE?");
}

TEST(ControlNameTest, ErrorNames)
{
    const char *expected[] = {"NONE",    "UNKNOWN_FRAME_TYPE", "PARAMETER", "LENGTH",
                              "UNAUTHORISED", "NOT_OPEN",      "TX",        "TIMEOUT",
                              "FAILED",  "UNHANDLED",          "UNSUPPORTED_OPERATION"};
    // Values 0 to 10 map to the names in order; 11 and 255 get the placeholder.
    for (int i = 0; i <= 10; ++i)
        EXPECT_STREQ(corbleErrorName(static_cast<CorbleError>(i)), expected[i]);
    EXPECT_STREQ(corbleErrorName(static_cast<CorbleError>(11)), "?INVALID_CORBLE_ERROR?");
    EXPECT_STREQ(corbleErrorName(static_cast<CorbleError>(255)), "?INVALID_CORBLE_ERROR?");
}

} // namespace
