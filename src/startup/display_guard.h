#pragma once

#include <QtGlobal>

namespace fwup {

// Watches the creation of the application object. When no display can be opened
// the toolkit ends the process through a fatal message (an abort); while a guard
// lives, such a message is turned into a clear explanation on standard error,
// with the hint to run with QT_QPA_PLATFORM=offscreen, and the process exits with
// kNoDisplayExitStatus instead. Other messages go to the handler that was
// installed before. Only one guard may live at a time.
class DisplayGuard
{
public:
    static constexpr int kNoDisplayExitStatus = 2;

    DisplayGuard();
    ~DisplayGuard();

    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace fwup
