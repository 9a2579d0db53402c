#pragma once

#include <QByteArray>
#include <QString>

namespace quu::test {

// A pseudo-terminal pair standing in for a serial cable: the code under test
// opens portPath() with QSerialPort, the test plays the device on the other
// side. The fixture keeps its own handle on the port side too, in raw mode, so
// it can stop the port's output (writes then make no progress).
class PseudoTerminalPair
{
public:
    PseudoTerminalPair();
    ~PseudoTerminalPair();

    PseudoTerminalPair(const PseudoTerminalPair &) = delete;
    PseudoTerminalPair &operator=(const PseudoTerminalPair &) = delete;

    // False when the system gave no pseudo-terminal; errorText() says why.
    bool isValid() const { return master_ >= 0 && slave_ >= 0; }
    QString errorText() const { return error_; }

    // The device path of the port side, for QSerialPort::setPortName.
    QString portPath() const { return portPath_; }

    // Device side: sends bytes to the port. False if they could not all be sent.
    bool send(const QByteArray &bytes);

    // Device side: what the port has written so far, without waiting.
    QByteArray readAvailable();

    // Device side: reads until `count` bytes arrived or timeoutMs passed.
    QByteArray readExactly(int count, int timeoutMs);

    // Stops (resumes) the port side's output, as flow control would: writes to
    // the port are then accepted by nobody.
    bool suspendOutput();
    bool resumeOutput();

private:
    int master_ = -1;
    int slave_ = -1;
    QString portPath_;
    QString error_;
};

} // namespace quu::test
