/*
 * Turns the state machine's four state signals into text events in arrival order and parses them
 * back: changes() reads the stateChanged events, lastMessage() the newest stateEntered. Both
 * readers depend on the prefixes written here, so they must change together.
 */
#include "support/app/state_machine_fakes.h"

namespace quu::test {

StateSignalLog::StateSignalLog(fwup::FirmwareUpdateStateMachine &machine)
{
    using Machine = fwup::FirmwareUpdateStateMachine;
    // The machine is the context object, so these connections end with the machine, not with this
    // log; the log must outlive every signal the machine emits.
    QObject::connect(&machine, &Machine::stateStepOk, &machine,
                     [this](unsigned int previous) { events.append(QStringLiteral("ok %1").arg(previous)); });
    QObject::connect(&machine, &Machine::stateStepError, &machine,
                     [this](unsigned int previous) { events.append(QStringLiteral("error %1").arg(previous)); });
    QObject::connect(&machine, &Machine::stateEntered, &machine, [this](unsigned int state, const QString &message) {
        // trimmed() drops the trailing space of an empty message, so "entered 11 " becomes
        // "entered 11".
        events.append(QStringLiteral("entered %1 %2").arg(state).arg(message).trimmed());
    });
    QObject::connect(&machine, &Machine::stateChanged, &machine, [this](Machine::State state) {
        events.append(QStringLiteral("changed %1").arg(static_cast<unsigned int>(state)));
    });
}

std::vector<fwup::FirmwareUpdateStateMachine::State> StateSignalLog::changes() const
{
    std::vector<fwup::FirmwareUpdateStateMachine::State> states;
    for (const QString &event : events) {
        if (event.startsWith(QLatin1String("changed ")))
            states.push_back(static_cast<fwup::FirmwareUpdateStateMachine::State>(event.mid(8).toUInt()));
    }
    return states;
}

QString StateSignalLog::lastMessage() const
{
    // Walks backwards so the newest stateEntered wins.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (it->startsWith(QLatin1String("entered "))) {
            const QString rest = it->mid(8);
            const int space = rest.indexOf(QLatin1Char(' '));
            // "entered 11" leaves rest "11" with no space, so an empty message comes back as a
            // null string.
            return space < 0 ? QString() : rest.mid(space + 1);
        }
    }
    return QString();
}

} // namespace quu::test
