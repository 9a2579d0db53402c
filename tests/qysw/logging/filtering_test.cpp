// Levels, the module registry, the switches, the focus module, the file
// switches and the library's own reports.

#include "logging_test_support.h"

#include "qysw/logging/level.h"
#include "qysw/logging/logging.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qysw::logging::test {
namespace {

constexpr char kFile[] = "src/radio/tuner.cpp";
// A second path, so that switching one file off can be shown to leave the other alone.
constexpr char kOtherFile[] = "src/radio/antenna.cpp";

// Exact report for any level outside the valid range as libraryReports returns it: level name, the
// asserted condition, then the message.
const std::string kInvalidLevelReport =
    "FAIL ASSERTION FAILURE(level >= EnumTraits<Level>::FIRST && level <= EnumTraits<Level>::LAST) Invalid level";

Level levelOf(int value)
{
    // Casts without a range check, so tests can pass values outside the enumeration such as 7, 32
    // or -1.
    return static_cast<Level>(value);
}

// Every other test puts the tables back, so this sees start-up's work alone
// whatever the order of the tests.
TEST(LoggingStartUp, RegistersItsModuleAndTheConsoleSinkFactory)
{
    // Start-up registers global as id 0 and the library's own module as id 1. 0x7F sets the low
    // seven bits, one per level 0 to 6, so every level is on for both.
    ASSERT_EQ(module_names(), (std::vector<std::string>{"global", "logging"}));
    EXPECT_STREQ(module_name(GLOBAL_MODULE_ID), "global");
    EXPECT_STREQ(module_name(1), "logging");
    EXPECT_EQ(detail::logging_module_id(), 1);
    EXPECT_EQ(enabled_modules(), (std::vector<bool>{true, true}));
    EXPECT_EQ(enabled_module_levels(), (std::vector<std::uint32_t>{0x7F, 0x7F}));
    EXPECT_TRUE(enabled_levels().all());
    EXPECT_TRUE(unfocused_module_levels().none());
    EXPECT_TRUE(disabled_files().empty());
    // -1 means no module is focused.
    EXPECT_EQ(focused_module(), -1);

    // Start-up gives only the console sink factory, with no formatter factories and no output
    // groups, so nothing is written until a group is added.
    ASSERT_EQ(detail::sink_factories().count("console"), 1u);
    EXPECT_EQ(detail::sink_factories().size(), 1u);
    EXPECT_TRUE(detail::formatter_factories().empty());
    EXPECT_TRUE(output_groups().empty());
}

TEST(LoggingLevels, PrintedNames)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "DBUG"}, {1, "INFO"}, {2, "SUCC"}, {3, "WARN"}, {4, "EROR"}, {5, "FAIL"},
        {6, "EVENT"}, {7, "???INVALID???"}, {-1, "???INVALID???"}, {32, "???INVALID???"},
    };
    // Levels 0 to 6 have their own names. Anything else, including 7, negatives and 32, prints the
    // same invalid marker.
    for (const auto &[value, name] : cases)
        EXPECT_EQ(level_name(levelOf(value)), name) << "level " << value;
}

using LoggingModules = LoggingTest;

TEST_F(LoggingModules, RegistrationKeepsIdsAndComparesNamesExactly)
{
    // Registering an existing name returns its id without adding a row.
    EXPECT_EQ(register_module("logging"), 1);
    EXPECT_EQ(module_names().size(), 2u);

    EXPECT_EQ(register_module("radio"), 2);
    // Names are compared exactly, so a different case or a prefix gets a new id. Ids follow
    // registration order, and all three tables grow together.
    EXPECT_EQ(register_module("Radio"), 3);
    EXPECT_EQ(register_module("radi"), 4);
    EXPECT_EQ(register_module("radio"), 2);
    EXPECT_EQ(module_names().size(), 5u);
    EXPECT_EQ(enabled_modules().size(), 5u);
    EXPECT_EQ(enabled_module_levels().size(), 5u);
    EXPECT_STREQ(module_name(3), "Radio");

    // Ids outside 0 to the count minus one give nullptr without a report.
    EXPECT_EQ(module_name(-1), nullptr);
    EXPECT_EQ(module_name(5), nullptr);
    EXPECT_TRUE(libraryReports().empty());
}

TEST_F(LoggingModules, NullNameIsRefusedWithoutChange)
{
    // A null name throws logic_error before any table grows.
    EXPECT_THROW(register_module(nullptr), std::logic_error);
    EXPECT_EQ(module_names().size(), 2u);
    EXPECT_EQ(enabled_modules().size(), 2u);
}

TEST_F(LoggingModules, FreshModulePassesEveryLevel)
{
    const std::int32_t radio = register_module("radio");
    // A new module's mask has all seven bits set, so every level passes both the mask and the full
    // filter.
    for (int level = 0; level <= 6; ++level) {
        EXPECT_TRUE(module_level_mask(radio, levelOf(level))) << level;
        EXPECT_TRUE(is_enabled(levelOf(level), radio, kFile)) << level;
    }
    EXPECT_TRUE(is_module_enabled(radio));
    EXPECT_TRUE(is_module_enabled("radio"));
}

TEST_F(LoggingModules, TablesOutOfStepAreReported)
{
    // Growing enabled_modules by hand puts it one ahead of the level masks. The next registration
    // checks that the two sizes match and reports the mismatch with an empty message.
    enabled_modules().push_back(true);
    register_module("radio");
    EXPECT_EQ(libraryReports(),
              (std::vector<std::string>{
                  "FAIL ASSERTION FAILURE(enabled_modules().size() == enabled_module_levels().size()) "}));
}

TEST_F(LoggingModules, SwitchesByIdAndName)
{
    const std::int32_t radio = register_module("radio");
    EXPECT_TRUE(set_module_enabled(radio, false));
    EXPECT_FALSE(is_module_enabled(radio));
    EXPECT_FALSE(is_module_enabled("radio"));
    EXPECT_TRUE(set_module_enabled("radio", true));
    EXPECT_TRUE(is_module_enabled(radio));

    EXPECT_TRUE(set_level_enabled("radio", Level::INFO, false));
    EXPECT_FALSE(module_level_mask(radio, Level::INFO));
    EXPECT_FALSE(module_level_mask("radio", Level::INFO));
    EXPECT_TRUE(module_level_mask(radio, Level::WARN));
    // Row 2 is radio. Clearing INFO, bit 1, turns 0x7F into 0x7D, and enabling it again restores
    // 0x7F.
    EXPECT_EQ(enabled_module_levels()[2], 0x7Du);
    EXPECT_TRUE(set_level_enabled(radio, Level::INFO, true));
    EXPECT_EQ(enabled_module_levels()[2], 0x7Fu);

    // Unknown ids and names change nothing and report nothing.
    EXPECT_FALSE(set_module_enabled(3, false));
    EXPECT_FALSE(set_module_enabled("tv", false));
    // A null name counts as unknown in the setters and answers false without a report, unlike
    // is_module_enabled with a null name below.
    EXPECT_FALSE(set_module_enabled(static_cast<const char *>(nullptr), false));
    EXPECT_FALSE(set_level_enabled(3, Level::INFO, false));
    EXPECT_FALSE(set_level_enabled("tv", Level::INFO, false));
    EXPECT_FALSE(set_level_enabled(static_cast<const char *>(nullptr), Level::INFO, false));
    // Id 99 lies past the tables and answers false silently; only negative ids are reported.
    EXPECT_FALSE(is_module_enabled(99));
    EXPECT_FALSE(is_module_enabled("tv"));
    EXPECT_FALSE(module_level_mask(99, Level::WARN));
    EXPECT_FALSE(module_level_mask("tv", Level::WARN));
    // Only three modules exist, and the refused calls left all of them enabled.
    EXPECT_EQ(enabled_modules(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(libraryReports().empty());
}

// Each call must answer false and write exactly the one report.
TEST_F(LoggingModules, ArgumentChecksReportAndRefuse)
{
    struct Case
    {
        const char *name;
        std::function<bool()> call;
        std::string report;
    };
    // The condition in each report shows which bound was checked: is_module_enabled and
    // set_level_enabled compare against GLOBAL_MODULE_ID, module_level_mask against 0.
    const std::string outOfBounds = "Module ID is out of bounds";
    const std::vector<Case> cases = {
        {"is_module_enabled(-1)", [] { return is_module_enabled(-1); },
         "FAIL ASSERTION FAILURE(moduleId >= GLOBAL_MODULE_ID) " + outOfBounds},
        {"is_module_enabled(null)", [] { return is_module_enabled(static_cast<const char *>(nullptr)); },
         "FAIL ASSERTION FAILURE(modulename) Module name is null"},
        {"module_level_mask(-1)", [] { return module_level_mask(-1, Level::INFO); },
         "FAIL ASSERTION FAILURE(moduleId >= 0) " + outOfBounds},
        {"module_level_mask(null)",
         [] { return module_level_mask(static_cast<const char *>(nullptr), Level::INFO); },
         "FAIL ASSERTION FAILURE(modulename) Module name is null"},
        {"set_level_enabled(-1)", [] { return set_level_enabled(-1, Level::INFO, true); },
         "FAIL ASSERTION FAILURE(moduleId >= GLOBAL_MODULE_ID) " + outOfBounds},
    };
    // Each case must add exactly one report beyond the count taken just before it.
    for (const Case &c : cases) {
        const std::size_t before = libraryReports().size();
        EXPECT_FALSE(c.call()) << c.name;
        const std::vector<std::string> reports = libraryReports();
        ASSERT_EQ(reports.size(), before + 1) << c.name;
        EXPECT_EQ(reports.back(), c.report) << c.name;
    }
}

// A call that fails two checks writes both reports, in the order the library
// makes its checks.
TEST_F(LoggingModules, TwoFailedChecksAreReportedInOrder)
{
    // 9 lies outside 0 to 6 and so fails the level check.
    const Level invalid = levelOf(9);
    struct Case
    {
        const char *name;
        std::function<void()> call;
        std::vector<std::string> reports;
    };
    // The order of checks differs by function. is_enabled checks the level, then the file, then
    // throws out_of_range. module_level_mask checks the module id before the level.
    // set_level_enabled checks the level before the id.
    const std::vector<Case> cases = {
        {"is_enabled: level, then file",
         [invalid] { EXPECT_THROW(is_enabled(invalid, GLOBAL_MODULE_ID, nullptr), std::out_of_range); },
         {kInvalidLevelReport, "FAIL ASSERTION FAILURE(file) Filename is nullptr"}},
        {"module_level_mask: module id, then level", [invalid] { EXPECT_FALSE(module_level_mask(-1, invalid)); },
         {"FAIL ASSERTION FAILURE(moduleId >= 0) Module ID is out of bounds", kInvalidLevelReport}},
        {"set_level_enabled: level, then module id", [invalid] { EXPECT_FALSE(set_level_enabled(-1, invalid, true)); },
         {kInvalidLevelReport, "FAIL ASSERTION FAILURE(moduleId >= GLOBAL_MODULE_ID) Module ID is out of bounds"}},
    };
    for (const Case &c : cases) {
        const std::size_t before = libraryReports().size();
        c.call();
        const std::vector<std::string> reports = libraryReports();
        ASSERT_GE(reports.size(), before) << c.name;
        // Only the reports added by this case are compared, sliced from the count taken before the
        // call.
        EXPECT_EQ(std::vector<std::string>(reports.begin() + static_cast<std::ptrdiff_t>(before), reports.end()),
                  c.reports)
            << c.name;
    }
}

TEST_F(LoggingModules, ReportsCarryTheLibrarysModuleFileAndLevel)
{
    // The out-of-bounds report is itself a log entry: level FAIL, the library's module id 1, the
    // library's own file, depth 0 and a positive line.
    is_module_enabled(-1);
    ASSERT_EQ(formatter_.records().size(), 1u);
    const EntryRecord &report = formatter_.records().front();
    EXPECT_EQ(report.level, Level::FAIL);
    EXPECT_EQ(report.module, 1);
    EXPECT_EQ(report.file, detail::library_file());
    EXPECT_EQ(report.depth, 0);
    EXPECT_GT(report.line, 0);
}

// Levels outside 0..6, up to shifts past the width of the masks, answer false
// and leave every mask alone.
TEST_F(LoggingModules, InvalidLevelsInMaskOperationsAnswerFalse)
{
    const std::int32_t radio = register_module("radio");
    // A second module to focus on, so that radio is also queried while unfocused.
    const std::int32_t other = register_module("other");
    // 31, 32 and 40 reach or pass the 32-bit mask width, and negatives fall below it. The mask
    // table is snapshotted first and compared afterwards, so no call with a bad level may change
    // any bit, focused or not.
    for (int value : {7, 31, 32, 40, -1, -32}) {
        const Level level = levelOf(value);
        const std::vector<std::uint32_t> masks = enabled_module_levels();
        EXPECT_FALSE(module_level_mask(radio, level)) << value;
        EXPECT_FALSE(set_level_enabled(radio, level, true)) << value;
        EXPECT_FALSE(set_level_enabled(radio, level, false)) << value;
        EXPECT_FALSE(set_level_enabled("radio", level, true)) << value;
        ASSERT_TRUE(focus_module(other));
        EXPECT_FALSE(module_level_mask(radio, level)) << value;
        unfocus_module();
        EXPECT_EQ(enabled_module_levels(), masks) << value;
    }
    EXPECT_GE(libraryReports().size(), 6u);
    // The first report written is the invalid-level text.
    EXPECT_EQ(libraryReports().front(), kInvalidLevelReport);
}

TEST_F(LoggingModules, GlobalLevelSwitchesRefuseInvalidLevels)
{
    for (int value : {7, 32, -1}) {
        // These two global switches throw out_of_range without a report and leave both level sets
        // untouched.
        EXPECT_THROW(set_global_level_enabled(levelOf(value), false), std::out_of_range) << value;
        EXPECT_THROW(set_unfocused_level_enabled(levelOf(value), true), std::out_of_range) << value;
    }
    // enabled_levels starts with every bit set and unfocused_module_levels with none, and both
    // stay that way here.
    EXPECT_TRUE(enabled_levels().all());
    EXPECT_TRUE(unfocused_module_levels().none());
    EXPECT_TRUE(libraryReports().empty());
}

TEST_F(LoggingModules, DisablingALevelOfTheGlobalModuleWarns)
{
    // Clearing bit 0 of global's mask gives 0x7E. Each disabling call on global warns, even when
    // the bit is already clear, and so does the name form. Enabling, and disabling on another
    // module such as id 1, stay silent.
    EXPECT_TRUE(set_level_enabled(GLOBAL_MODULE_ID, Level::DBUG, false));
    EXPECT_EQ(enabled_module_levels()[0], 0x7Eu);
    EXPECT_TRUE(set_level_enabled(GLOBAL_MODULE_ID, Level::DBUG, false));
    EXPECT_TRUE(set_level_enabled(GLOBAL_MODULE_ID, Level::DBUG, true));
    EXPECT_TRUE(set_level_enabled(1, Level::DBUG, false));
    EXPECT_TRUE(set_level_enabled("global", Level::EVENT, false));
    EXPECT_EQ(libraryReports(), (std::vector<std::string>{
                                    "WARN Disabling DBUG for 'global' module.",
                                    "WARN Disabling DBUG for 'global' module.",
                                    "WARN Disabling EVENT for 'global' module.",
                                }));
}

TEST_F(LoggingModules, DisablingAnInvalidLevelOfTheGlobalModuleWarnsWithTheInvalidName)
{
    // For an invalid level the warning is still written, after the invalid-level report, with the
    // invalid marker as the name. The call then answers false and the mask stays 0x7F.
    EXPECT_FALSE(set_level_enabled(GLOBAL_MODULE_ID, levelOf(9), false));
    EXPECT_EQ(libraryReports(), (std::vector<std::string>{
                                    kInvalidLevelReport,
                                    "WARN Disabling ???INVALID??? for 'global' module.",
                                }));
    EXPECT_EQ(enabled_module_levels()[0], 0x7Fu);
}

using LoggingFilter = LoggingTest;

TEST_F(LoggingFilter, IsEnabledTruthTable)
{
    // One filter scenario: setUp changes state after radio and other are registered. The query
    // goes to radio, to other, or to moduleOverride when that is non-zero.
    struct Case
    {
        const char *name;
        std::function<void(std::int32_t radio, std::int32_t other)> setUp;
        Level level;
        bool askOther; // ask for module "other" rather than "radio"
        std::int32_t moduleOverride; // used when not 0
        const char *file;
        bool expected;
    };
    const auto nothing = [](std::int32_t, std::int32_t) {};
    // The global level switch, the module switch and the file switch each veto alone. A clear mask
    // bit vetoes unless another module is focused and the level is in the unfocused set, where the
    // mask is skipped. Ids outside the tables face only the level and file switches.
    const std::vector<Case> cases = {
        {"fresh module", nothing, Level::INFO, false, 0, kFile, true},
        {"level switch off", [](auto, auto) { set_global_level_enabled(Level::INFO, false); }, Level::INFO,
         false, 0, kFile, false},
        {"another level switched off", [](auto, auto) { set_global_level_enabled(Level::WARN, false); },
         Level::INFO, false, 0, kFile, true},
        {"module switch off", [](auto radio, auto) { set_module_enabled(radio, false); }, Level::INFO, false, 0,
         kFile, false},
        {"other module switched off", [](auto, auto other) { set_module_enabled(other, false); }, Level::INFO,
         false, 0, kFile, true},
        {"mask bit clear", [](auto radio, auto) { set_level_enabled(radio, Level::INFO, false); }, Level::INFO,
         false, 0, kFile, false},
        {"other mask bit clear", [](auto radio, auto) { set_level_enabled(radio, Level::SUCC, false); },
         Level::INFO, false, 0, kFile, true},
        {"file disabled", [](auto, auto) { set_file_enabled(kFile, false); }, Level::INFO, false, 0, kFile, false},
        {"other file disabled", [](auto, auto) { set_file_enabled(kOtherFile, false); }, Level::INFO, false, 0,
         kFile, true},
        {"focused on this module", [](auto radio, auto) { focus_module(radio); }, Level::INFO, false, 0, kFile,
         true},
        {"focused on this module, mask bit clear",
         [](auto radio, auto) {
             set_level_enabled(radio, Level::INFO, false);
             focus_module(radio);
         },
         Level::INFO, false, 0, kFile, false},
        {"focused elsewhere", [](auto, auto other) { focus_module(other); }, Level::INFO, false, 0, kFile, false},
        {"focused elsewhere, level unfocused",
         [](auto, auto other) {
             focus_module(other);
             // With INFO in the unfocused set, a module that is not focused passes INFO even if
             // its own mask bit is clear.
             set_unfocused_level_enabled(Level::INFO, true);
         },
         Level::INFO, false, 0, kFile, true},
        {"focused elsewhere, level unfocused, module off",
         [](auto radio, auto other) {
             focus_module(other);
             set_unfocused_level_enabled(Level::INFO, true);
             set_module_enabled(radio, false);
         },
         Level::INFO, false, 0, kFile, false},
        {"focused elsewhere, level unfocused, file disabled",
         [](auto, auto other) {
             focus_module(other);
             set_unfocused_level_enabled(Level::INFO, true);
             set_file_enabled(kFile, false);
         },
         Level::INFO, false, 0, kFile, false},
        {"focused elsewhere, unfocused level ignores own mask",
         [](auto radio, auto other) {
             set_level_enabled(radio, Level::INFO, false);
             focus_module(other);
             set_unfocused_level_enabled(Level::INFO, true);
         },
         Level::INFO, false, 0, kFile, true},
        {"unfocused, focused module itself", [](auto, auto other) { focus_module(other); }, Level::INFO, true, 0,
         kFile, true},
        {"focus ended", [](auto, auto other) {
             focus_module(other);
             // After unfocus_module the module's own full mask applies again.
             unfocus_module();
         }, Level::INFO, false, 0,
         kFile, true},
        {"level switch beats focus", [](auto radio, auto) {
             focus_module(radio);
             // The global level switch still vetoes WARN for the focused module itself.
             set_global_level_enabled(Level::WARN, false);
         },
         Level::WARN, false, 0, kFile, false},
        {"unregistered id", nothing, Level::WARN, false, 99, kFile, true},
        {"unregistered id, level off", [](auto, auto) { set_global_level_enabled(Level::WARN, false); },
         Level::WARN, false, 99, kFile, false},
        {"unregistered id, file disabled", [](auto, auto) { set_file_enabled(kFile, false); }, Level::WARN, false,
         99, kFile, false},
        {"unregistered id, while focused", [](auto, auto other) { focus_module(other); }, Level::WARN, false, 99,
         kFile, true},
        {"negative id", [](auto, auto other) { focus_module(other); }, Level::WARN, false, -5, kFile, true},
    };
    for (const Case &c : cases) {
        // Cases assume a fresh state. For example, the second switches INFO off globally and the
        // third expects INFO to pass. Registering radio and other again each time gives the same
        // ids, 2 and 3.
        LoggingStateGuard perCase;
        const std::int32_t radio = register_module("radio");
        const std::int32_t other = register_module("other");
        c.setUp(radio, other);
        // Overrides of 99 and -5 are used as they are. 0 cannot act as an override, so the global
        // module is never asked here.
        const std::int32_t module = c.moduleOverride != 0 ? c.moduleOverride : (c.askOther ? other : radio);
        EXPECT_EQ(is_enabled(c.level, module, c.file), c.expected) << c.name;
    }
}

TEST_F(LoggingFilter, GlobalLevelSwitch)
{
    const std::int32_t radio = register_module("radio");
    // Switching WARN off globally blocks it for every module, including global and the library's
    // own, while EROR stays on.
    set_global_level_enabled(Level::WARN, false);
    EXPECT_FALSE(is_level_enabled(Level::WARN));
    EXPECT_TRUE(is_level_enabled(Level::EROR));
    for (std::int32_t module : {GLOBAL_MODULE_ID, 1, radio})
        EXPECT_FALSE(is_enabled(Level::WARN, module, kFile)) << module;
    set_global_level_enabled(Level::WARN, true);
    EXPECT_TRUE(is_enabled(Level::WARN, radio, kFile));
}

TEST_F(LoggingFilter, InvalidLevelIsReportedThenThrows)
{
    for (int value : {7, 32, -1}) {
        const std::size_t before = libraryReports().size();
        // Both calls report first and then throw out_of_range, so each value adds two reports.
        EXPECT_THROW(is_enabled(levelOf(value), GLOBAL_MODULE_ID, kFile), std::out_of_range) << value;
        EXPECT_THROW(is_level_enabled(levelOf(value)), std::out_of_range) << value;
        const std::vector<std::string> reports = libraryReports();
        ASSERT_EQ(reports.size(), before + 2) << value;
        EXPECT_EQ(reports.back(), kInvalidLevelReport);
    }
}

TEST_F(LoggingFilter, NullFileIsReportedThenRefused)
{
    const std::int32_t radio = register_module("radio");
    // With the module enabled, a null file reports and then throws logic_error. Once the module is
    // off, the same call still reports but answers false, so the file check runs either way.
    EXPECT_THROW(is_enabled(Level::INFO, radio, nullptr), std::logic_error);
    set_module_enabled(radio, false);
    EXPECT_FALSE(is_enabled(Level::INFO, radio, nullptr));
    EXPECT_EQ(libraryReports(), (std::vector<std::string>{"FAIL ASSERTION FAILURE(file) Filename is nullptr",
                                                          "FAIL ASSERTION FAILURE(file) Filename is nullptr"}));
}

TEST_F(LoggingFilter, FileSwitches)
{
    EXPECT_TRUE(is_file_enabled(kFile));
    set_file_enabled(kFile, false);
    // Disabling the same path twice stores it once.
    set_file_enabled(kFile, false);
    EXPECT_EQ(disabled_files().size(), 1u);
    EXPECT_FALSE(is_file_enabled(kFile));
    EXPECT_TRUE(is_file_enabled(kOtherFile));
    // Whole path only, case-sensitive.
    EXPECT_TRUE(is_file_enabled("SRC/radio/tuner.cpp"));
    EXPECT_TRUE(is_file_enabled("tuner.cpp"));
    // Enabling a path that was never disabled leaves the set unchanged.
    set_file_enabled(kOtherFile, true);
    EXPECT_EQ(disabled_files().size(), 1u);
    set_file_enabled(kFile, true);
    EXPECT_TRUE(disabled_files().empty());
    EXPECT_TRUE(libraryReports().empty());
}

TEST_F(LoggingFilter, NullFileInFileSwitches)
{
    // For null, is_file_enabled warns and answers false, while set_file_enabled throws logic_error
    // and adds nothing.
    EXPECT_FALSE(is_file_enabled(nullptr));
    EXPECT_EQ(libraryReports(),
              (std::vector<std::string>{"WARN You've managed to supply a null pointer for the file name"}));
    EXPECT_THROW(set_file_enabled(nullptr, false), std::logic_error);
    EXPECT_TRUE(disabled_files().empty());
}

TEST_F(LoggingFilter, DisablingTheLibrarysFileSilencesItsReports)
{
    // Reports are entries made in the library's own file, so switching that file off hides them.
    // The out-of-bounds report and the global-module and null-file warnings all reach no
    // formatter.
    set_file_enabled(detail::library_file(), false);
    EXPECT_FALSE(is_file_enabled(detail::library_file()));
    EXPECT_FALSE(is_module_enabled(-1));
    set_level_enabled(GLOBAL_MODULE_ID, Level::DBUG, false);
    EXPECT_FALSE(is_file_enabled(nullptr));
    EXPECT_TRUE(formatter_.records().empty());
}

using LoggingFocus = LoggingTest;

TEST_F(LoggingFocus, BannerThenFocus)
{
    register_module("radio");
    const std::int32_t news = register_module("news");
    // Focusing succeeds and writes its banner as eight WARN entries: three rules, two lines of
    // text, three rules.
    EXPECT_TRUE(focus_module(news));
    EXPECT_EQ(focused_module(), news);
    const std::string rule(44, '-');
    EXPECT_EQ(libraryReports(), (std::vector<std::string>{
                                    "WARN " + rule,
                                    "WARN " + rule,
                                    "WARN " + rule,
                                    "WARN DANGER - Focusing logs on only ONE module!",
                                    "WARN Logs for other modules may be LOST.",
                                    "WARN " + rule,
                                    "WARN " + rule,
                                    "WARN " + rule,
                                }));
    EXPECT_EQ(rule, "--------------------------------------------");
}

TEST_F(LoggingFocus, OtherModulesAreReducedToTheUnfocusedLevels)
{
    const std::int32_t radio = register_module("radio");
    const std::int32_t news = register_module("news");
    ASSERT_TRUE(focus_module("news"));
    // With news focused and the unfocused set empty, every other module, including global and the
    // library's own, loses even FAIL in both is_enabled and module_level_mask.
    for (std::int32_t module : {GLOBAL_MODULE_ID, 1, radio}) {
        EXPECT_FALSE(is_enabled(Level::FAIL, module, kFile)) << module;
        EXPECT_FALSE(module_level_mask(module, Level::FAIL)) << module;
    }
    EXPECT_TRUE(is_enabled(Level::DBUG, news, kFile));

    // Adding FAIL to the unfocused set lets FAIL through for unfocused modules, while other levels
    // such as EROR stay blocked.
    set_unfocused_level_enabled(Level::FAIL, true);
    EXPECT_TRUE(is_enabled(Level::FAIL, radio, kFile));
    EXPECT_TRUE(module_level_mask(radio, Level::FAIL));
    EXPECT_FALSE(is_enabled(Level::EROR, radio, kFile));

    // After unfocusing, the focused id is -1 and the normal masks apply again.
    unfocus_module();
    EXPECT_EQ(focused_module(), -1);
    EXPECT_TRUE(is_enabled(Level::EROR, radio, kFile));
}

TEST_F(LoggingFocus, BannerPassesTheFilterInForceBeforeTheCall)
{
    const std::int32_t radio = register_module("radio");
    const std::int32_t news = register_module("news");
    // The first banner is written while nothing is focused, so it passes the filter.
    ASSERT_TRUE(focus_module(radio));
    const std::size_t afterFirst = libraryReports().size();
    // The library's own module is unfocused now, so the second banner is lost.
    ASSERT_TRUE(focus_module(news));
    // The second call adds no reports, yet focus still moves to news.
    EXPECT_EQ(libraryReports().size(), afterFirst);
    EXPECT_EQ(focused_module(), news);
}

TEST_F(LoggingFocus, UnknownModulesAreRefusedSilently)
{
    register_module("radio");
    // Id 3 is not registered here. Unknown ids, negative ids, unknown names and null all answer
    // false, leave the focus at -1 and write nothing.
    EXPECT_FALSE(focus_module(3));
    EXPECT_FALSE(focus_module(-1));
    EXPECT_FALSE(focus_module("tv"));
    EXPECT_FALSE(focus_module(static_cast<const char *>(nullptr)));
    EXPECT_EQ(focused_module(), -1);
    EXPECT_TRUE(formatter_.records().empty());
}

} // namespace
} // namespace qysw::logging::test
