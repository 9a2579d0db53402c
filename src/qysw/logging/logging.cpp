/*
 * Keeps the process-wide filter state for log entries and answers whether an entry may be written.
 * Modules are registered by name into three parallel tables indexed by module id, with id 0 being
 * "global". is_enabled checks, in order, the level switch, the module switch, then either the
 * module's own level mask or, while another module is focused, the shared unfocused mask, and
 * finally the set of disabled source files. Argument checks report through write_report under the
 * library's own module and file, and write_report runs back through is_enabled, so the library's
 * reports obey the same switches.
 */
#include "qysw/logging/logging.h"

#include "qysw/logging/log_entry.h"

#include <stdexcept>
#include <string_view>

namespace qysw::logging {

namespace {

// All seven levels of a fresh module.
constexpr std::uint32_t kAllLevelsMask = 0x7F;
// Focus value meaning no module is focused; real ids start at 0, so it never matches one.
constexpr std::int32_t kNoFocus = -1;
// Width of the lines that frame the focus warning.
constexpr std::size_t kBannerWidth = 44;

constexpr char kLevelCondition[] = "level >= EnumTraits<Level>::FIRST && level <= EnumTraits<Level>::LAST";

// Shared by is_enabled, module_level_mask and the focus functions; starts unfocused.
std::int32_t g_focusedModule = kNoFocus;
// Stays -1 until start-up sets it; is_registered rejects -1, so until then the library's reports
// are filtered only by level and file.
std::int32_t g_loggingModuleId = -1;

// An argument check: a failure is reported and the caller carries on.
bool check(bool passed, int line, const char *condition, const char *message)
{
    // Reports at FAIL but still returns the result, so each caller decides whether to go on; a
    // failed check does not throw.
    if (!passed)
        detail::write_report(Level::FAIL, line, std::string("ASSERTION FAILURE(") + condition + ") " + message);
    return passed;
}

bool check_level(Level level, int line)
{
    return check(is_valid_level(level), line, kLevelCondition, "Invalid level");
}

// The index of a registered module, or -1.
std::int32_t find_module(const char *name)
{
    const auto &names = module_names();
    // Linear scan in id order; register_module keeps names unique, so the first match is the only
    // one.
    for (std::size_t id = 0; id < names.size(); ++id) {
        if (names[id] == name)
            return static_cast<std::int32_t>(id);
    }
    return -1;
}

bool is_registered(std::int32_t moduleId, std::size_t tableSize)
{
    // Casting to unsigned turns any negative id into a value of at least 2147483648, so -1 fails
    // the same bound test as an id past the end.
    return static_cast<std::uint32_t>(moduleId) < tableSize;
}

std::size_t bit(Level level)
{
    return static_cast<std::size_t>(static_cast<std::uint32_t>(level));
}

std::uint32_t mask_bit(Level level)
{
    // The level's bit in a module mask; for a level at index 2 this is 0x4.
    return std::uint32_t{1} << bit(level);
}

} // namespace

std::vector<std::string> &module_names()
{
    // Function-local statics are built on first call, so start-up code in another unit can
    // register before main whatever the static initialisation order; index 0 is "global", matching
    // GLOBAL_MODULE_ID.
    static std::vector<std::string> names{"global"};
    return names;
}

std::vector<bool> &enabled_modules()
{
    static std::vector<bool> modules{true};
    return modules;
}

std::vector<std::uint32_t> &enabled_module_levels()
{
    static std::vector<std::uint32_t> masks{kAllLevelsMask};
    return masks;
}

std::bitset<kLevelCount> &enabled_levels()
{
    static std::bitset<kLevelCount> levels(kAllLevelsMask);
    return levels;
}

std::bitset<kLevelCount> &unfocused_module_levels()
{
    // Starts with every bit clear: while a module is focused, all other modules pass nothing until
    // levels are switched on here.
    static std::bitset<kLevelCount> levels;
    return levels;
}

std::set<std::string, std::less<>> &disabled_files()
{
    // The transparent comparator std::less<> lets lookups take a std::string_view without building
    // a std::string.
    static std::set<std::string, std::less<>> files;
    return files;
}

std::int32_t register_module(const char *name)
{
    if (!name)
        throw std::logic_error("Module name is nullptr");
    // A name already known returns its existing id, so registering twice adds nothing.
    const std::int32_t known = find_module(name);
    if (known >= 0)
        return known;
    // The three per-module tables grow together so that one id indexes all of them.
    module_names().emplace_back(name);
    enabled_modules().push_back(true);
    enabled_module_levels().push_back(kAllLevelsMask);
    check(enabled_modules().size() == enabled_module_levels().size(), __LINE__,
          "enabled_modules().size() == enabled_module_levels().size()", "");
    return static_cast<std::int32_t>(module_names().size() - 1);
}

const char *module_name(std::int32_t id)
{
    const auto &names = module_names();
    return is_registered(id, names.size()) ? names[static_cast<std::size_t>(id)].c_str() : nullptr;
}

bool is_enabled(Level level, std::int32_t moduleId, const char *file)
{
    check_level(level, __LINE__);
    check(file != nullptr, __LINE__, "file", "Filename is nullptr");
    // For an invalid level std::bitset::test throws std::out_of_range here, after check_level's
    // report.
    if (!enabled_levels().test(bit(level)))
        return false;
    // An unregistered id, including -1, skips the module and focus tests.
    if (is_registered(moduleId, enabled_modules().size())) {
        const auto id = static_cast<std::size_t>(moduleId);
        if (!enabled_modules()[id])
            return false;
        // Example: with module 3 focused, module 3 is judged by its own mask while module 5 passes
        // only the levels set in the unfocused mask.
        if (g_focusedModule == kNoFocus || g_focusedModule == moduleId) {
            if ((enabled_module_levels()[id] & mask_bit(level)) == 0)
                return false;
        } else if (!unfocused_module_levels().test(bit(level))) {
            return false;
        }
    }
    // The check above only reports a null file; this throw keeps it from reaching the lookup.
    if (!file)
        throw std::logic_error("Filename is nullptr");
    return disabled_files().find(std::string_view(file)) == disabled_files().end();
}

bool is_level_enabled(Level level)
{
    check_level(level, __LINE__);
    return enabled_levels().test(bit(level));
}

void set_global_level_enabled(Level level, bool enable)
{
    // std::bitset::set throws std::out_of_range for an invalid index, leaving the bits unchanged.
    enabled_levels().set(bit(level), enable);
}

bool is_module_enabled(std::int32_t moduleId)
{
    // The check only reports; a negative id then fails is_registered and answers false.
    check(moduleId >= GLOBAL_MODULE_ID, __LINE__, "moduleId >= GLOBAL_MODULE_ID", "Module ID is out of bounds");
    const auto &modules = enabled_modules();
    return is_registered(moduleId, modules.size()) && modules[static_cast<std::size_t>(moduleId)];
}

bool is_module_enabled(const char *modulename)
{
    if (!check(modulename != nullptr, __LINE__, "modulename", "Module name is null"))
        return false;
    const std::int32_t id = find_module(modulename);
    return id >= 0 && is_module_enabled(id);
}

bool set_module_enabled(std::int32_t moduleId, bool enable)
{
    auto &modules = enabled_modules();
    if (!is_registered(moduleId, modules.size()))
        return false;
    modules[static_cast<std::size_t>(moduleId)] = enable;
    return true;
}

bool set_module_enabled(const char *modulename, bool enable)
{
    if (!modulename)
        return false;
    const std::int32_t id = find_module(modulename);
    return id >= 0 && set_module_enabled(id, enable);
}

bool module_level_mask(std::int32_t moduleId, Level level)
{
    check(moduleId >= 0, __LINE__, "moduleId >= 0", "Module ID is out of bounds");
    // An invalid level would shift out of range or index past the bits.
    if (!check_level(level, __LINE__))
        return false;
    const auto &masks = enabled_module_levels();
    if (!is_registered(moduleId, masks.size()))
        return false;
    // Same focus rule as is_enabled, but without the level and module switches.
    if (g_focusedModule == kNoFocus || g_focusedModule == moduleId)
        return (masks[static_cast<std::size_t>(moduleId)] & mask_bit(level)) != 0;
    return unfocused_module_levels().test(bit(level));
}

bool module_level_mask(const char *modulename, Level level)
{
    if (!check(modulename != nullptr, __LINE__, "modulename", "Module name is null"))
        return false;
    const std::int32_t id = find_module(modulename);
    return id >= 0 && module_level_mask(id, level);
}

bool set_level_enabled(std::int32_t moduleId, Level level, bool enable)
{
    const bool validLevel = check_level(level, __LINE__);
    check(moduleId >= GLOBAL_MODULE_ID, __LINE__, "moduleId >= GLOBAL_MODULE_ID", "Module ID is out of bounds");
    // The warning is written before the module and level are validated.
    if (moduleId == GLOBAL_MODULE_ID && !enable) {
        detail::write_report(Level::WARN, __LINE__,
                             std::string("Disabling ") + level_name(level) + " for 'global' module.");
    }
    auto &masks = enabled_module_levels();
    // An invalid level changes no bit, so it is refused like an unknown module.
    if (!validLevel || !is_registered(moduleId, masks.size()))
        return false;
    std::uint32_t &mask = masks[static_cast<std::size_t>(moduleId)];
    // Example: a mask of 0x7F with the bit 0x4 cleared becomes 0x7B; setting an already set bit
    // changes nothing.
    mask = enable ? (mask | mask_bit(level)) : (mask & ~mask_bit(level));
    return true;
}

bool set_level_enabled(const char *modulename, Level level, bool enable)
{
    if (!modulename)
        return false;
    const std::int32_t id = find_module(modulename);
    return id >= 0 && set_level_enabled(id, level, enable);
}

void set_unfocused_level_enabled(Level level, bool enable)
{
    unfocused_module_levels().set(bit(level), enable);
}

bool focus_module(std::int32_t moduleId)
{
    if (!is_registered(moduleId, enabled_modules().size()))
        return false;
    // Each banner line is its own WARN report with the same module and file, so all of them pass
    // or fail the same filters.
    const std::string rule(kBannerWidth, '-');
    for (const std::string &text : {rule, rule, rule, std::string("DANGER - Focusing logs on only ONE module!"),
                                    std::string("Logs for other modules may be LOST."), rule, rule, rule}) {
        detail::write_report(Level::WARN, __LINE__, text);
    }
    // Focus is set after the banner, so the banner is filtered under the previous focus; a new
    // focus replaces any earlier one.
    g_focusedModule = moduleId;
    return true;
}

bool focus_module(const char *modulename)
{
    if (!modulename)
        return false;
    const std::int32_t id = find_module(modulename);
    return id >= 0 && focus_module(id);
}

void unfocus_module()
{
    g_focusedModule = kNoFocus;
}

std::int32_t focused_module()
{
    return g_focusedModule;
}

bool is_file_enabled(const char *file)
{
    if (!file) {
        detail::write_report(Level::WARN, __LINE__, "You've managed to supply a null pointer for the file name");
        return false;
    }
    return disabled_files().find(std::string_view(file)) == disabled_files().end();
}

void set_file_enabled(const char *file, bool enable)
{
    if (!file)
        throw std::logic_error("Filename is nullptr");
    // Erasing an absent name and inserting a present one both leave the set unchanged.
    if (enable)
        disabled_files().erase(std::string(file));
    else
        disabled_files().emplace(file);
}

namespace detail {

const char *library_file()
{
    // __FILE__ is this unit's path as given to the compiler.
    return __FILE__;
}

std::int32_t logging_module_id()
{
    return g_loggingModuleId;
}

void set_logging_module_id(std::int32_t id)
{
    g_loggingModuleId = id;
}

void write_report(Level level, int line, const std::string &text)
{
    // Filtering happens before the entry is constructed, so a suppressed report builds no entry.
    if (!is_enabled(level, g_loggingModuleId, library_file()))
        return;
    MessageLogEntry entry(level, g_loggingModuleId, library_file(), line, 0);
    entry.stream() << text;
}

} // namespace detail

} // namespace qysw::logging
