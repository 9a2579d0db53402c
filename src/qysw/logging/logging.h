#pragma once

#include "qysw/logging/level.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Filtering of the in-house logging library: the module registry, the level,
// module and file switches, the focus module and the query is_enabled that
// stands in front of every entry. None of it is synchronised.
namespace qysw::logging {

// The module "global", present from the start.
constexpr std::int32_t GLOBAL_MODULE_ID = 0;

// The process-wide tables, each created on first use and kept until exit.
// module_names, enabled_modules and enabled_module_levels hold one element per
// module id, in id order.
std::vector<std::string> &module_names();
std::vector<bool> &enabled_modules();
std::vector<std::uint32_t> &enabled_module_levels();
std::bitset<kLevelCount> &enabled_levels();
std::bitset<kLevelCount> &unfocused_module_levels();
std::set<std::string, std::less<>> &disabled_files();

// The id of the module of that name; a new name is appended, switched on with
// all seven levels. Throws std::logic_error for a null name and changes nothing.
std::int32_t register_module(const char *name);

// The name of module id, or null when id is negative or not registered. The
// pointer stays valid until the next registration.
const char *module_name(std::int32_t id);

// Whether an entry of that level, module and source file may be written. An
// unregistered module id is subject only to the level switch and the file test.
// Throws std::out_of_range for a level outside DBUG..EVENT, and std::logic_error
// for a null file that would reach the file test.
bool is_enabled(Level level, std::int32_t moduleId, const char *file);

// The level switch for all modules. Throws std::out_of_range for an invalid level.
bool is_level_enabled(Level level);
// Throws std::out_of_range for an invalid level; nothing changes then.
void set_global_level_enabled(Level level, bool enable);

// The module switch; false for an unregistered id or name.
bool is_module_enabled(std::int32_t moduleId);
bool is_module_enabled(const char *modulename);
// Sets the module switch; false, and no change, for an unregistered id or name.
bool set_module_enabled(std::int32_t moduleId, bool enable);
bool set_module_enabled(const char *modulename, bool enable);

// Whether the module's level mask lets level through, the focus taken into
// account; false for an unregistered module or an invalid level.
bool module_level_mask(std::int32_t moduleId, Level level);
bool module_level_mask(const char *modulename, Level level);
// Sets or clears the level's bit of the module's mask; false, and no change,
// for an unregistered module or an invalid level.
bool set_level_enabled(std::int32_t moduleId, Level level, bool enable);
bool set_level_enabled(const char *modulename, Level level, bool enable);

// Which levels still pass for every other module while one is focused. Throws
// std::out_of_range for an invalid level; nothing changes then.
void set_unfocused_level_enabled(Level level, bool enable);

// Focuses the logs on one module, after a warning banner; false, and no
// change, for an unregistered module.
bool focus_module(std::int32_t moduleId);
bool focus_module(const char *modulename);
void unfocus_module();
// The focused module's id, -1 when none is focused.
std::int32_t focused_module();

// True unless the file is disabled; a null file warns and answers false.
bool is_file_enabled(const char *file);
// Throws std::logic_error for a null file and changes nothing.
void set_file_enabled(const char *file, bool enable);

namespace detail {

// The source path under which the library files its own reports and warnings;
// disabling it silences them all.
const char *library_file();

// The library's own module id, set during start-up.
std::int32_t logging_module_id();
void set_logging_module_id(std::int32_t id);

// Writes one of the library's own reports at that level when is_enabled lets
// it through for the library's module and file.
void write_report(Level level, int line, const std::string &text);

} // namespace detail

} // namespace qysw::logging
