/*
 * Implements the test doubles and the fixture declared in the header. The guard copies the
 * process-wide logging tables, the focus, the output list and both factory registries when it is
 * built, along with the sizes of the made-formatter and made-sink lists, and writes all of them
 * back in its destructor. The fixture declares guard_ before formatter_ and sink_, so the snapshot
 * is taken before the fixture's formatter joins the output list, and the guard's destructor runs
 * last. libraryReports filters the test formatter's records down to entries from the library's own
 * module and file.
 */
#include "logging_test_support.h"

namespace qysw::logging::test {

// Only the sizes of the made-output lists are kept, not their contents; the destructor trims each
// list back to its size, which drops whatever a test created through add_sink.
LoggingStateGuard::LoggingStateGuard()
    : moduleNames_(module_names()),
      enabledModules_(enabled_modules()),
      moduleLevels_(enabled_module_levels()),
      enabledLevels_(enabled_levels()),
      unfocusedLevels_(unfocused_module_levels()),
      disabledFiles_(disabled_files()),
      focusedModule_(focused_module()),
      outputGroups_(output_groups()),
      sinkFactories_(detail::sink_factories()),
      formatterFactories_(detail::formatter_factories()),
      madeFormatters_(detail::made_outputs().formatters.size()),
      madeSinks_(detail::made_outputs().sinks.size())
{
}

LoggingStateGuard::~LoggingStateGuard()
{
    // Formatters first: each leaves the output list as it goes.
    detail::made_outputs().formatters.resize(madeFormatters_);
    detail::made_outputs().sinks.resize(madeSinks_);
    // The output list is assigned after the trimming, so any removals made by the destroyed
    // formatters are replaced by the snapshot.
    output_groups() = outputGroups_;
    detail::sink_factories() = sinkFactories_;
    detail::formatter_factories() = formatterFactories_;
    module_names() = moduleNames_;
    enabled_modules() = enabledModules_;
    enabled_module_levels() = moduleLevels_;
    enabled_levels() = enabledLevels_;
    unfocused_module_levels() = unfocusedLevels_;
    // The focus banner is kept quiet by disabling the library's file until the
    // files are restored.
    unfocus_module();
    // A negative snapshot value means no module was focused, and the unfocus above is then enough.
    // Otherwise focus is reapplied while the library file is disabled, and the assignment that
    // follows restores the file set, re-enabling that file if it was enabled before.
    if (focusedModule_ >= 0) {
        set_file_enabled(detail::library_file(), false);
        focus_module(focusedModule_);
    }
    disabled_files() = disabledFiles_;
}

void CapturingSink::write(const std::string &text)
{
    // The text is kept without a prefix here; only the shared log gets "tag:" in front, so tag A
    // and text "INFO x" give "A:INFO x".
    texts_.push_back(text);
    if (sharedLog_)
        sharedLog_->push_back(tag_ + ":" + text);
}

std::string TestFormatter::format(const LogEntry &entry)
{
    // A null file pointer is stored as "(null)", so the string member is never built from a null
    // pointer.
    records_.push_back({entry.timestamp(), entry.level(), entry.module(), entry.file() ? entry.file() : "(null)",
                        entry.line(), entry.depth(), entry.message()});
    // This return value is what the sinks receive; an INFO entry with message x yields "INFO x".
    return std::string(level_name(entry.level())) + " " + entry.message();
}

std::vector<std::string> TestFormatter::messages() const
{
    std::vector<std::string> result;
    for (const EntryRecord &record : records_)
        result.push_back(record.message);
    return result;
}

LoggingTest::LoggingTest()
{
    // The constructor body runs after guard_ has taken its snapshot, so the guard later takes this
    // output group off the list again.
    formatter_.add_sink(&sink_);
    add_output_group(&formatter_);
}

std::vector<std::string> LoggingTest::libraryReports() const
{
    std::vector<std::string> result;
    for (const EntryRecord &record : formatter_.records()) {
        // Both the module id and the file must match, so entries that tests log in the global
        // module are left out.
        if (record.module == detail::logging_module_id() && record.file == detail::library_file())
            result.push_back(std::string(level_name(record.level)) + " " + record.message);
    }
    return result;
}

} // namespace qysw::logging::test
