#pragma once

#include "qysw/protocol/endpoint.h"

#include <QSerialPort>

namespace fwup {

// Endpoint over a serial port it owns. Whoever makes it configures and opens
// the port; the first failure closes the port for good.
class SerialPortEndpoint : public qysw::corble::Endpoint
{
public:
    SerialPortEndpoint();
    ~SerialPortEndpoint() override;

    SerialPortEndpoint(const SerialPortEndpoint &) = delete;
    SerialPortEndpoint &operator=(const SerialPortEndpoint &) = delete;

    // The port, to configure and open.
    QSerialPort &port() { return port_; }

    // Writes tx's bytes and waits up to kWriteWaitMs for them to leave; only
    // then are they consumed. A failed write or wait reports (ENDPOINT, 5) and
    // closes the port. A closed port drops tx's bytes.
    void write(qysw::corble::Notifier &notifier, qysw::corble::Buffer &tx) override;

    // Appends what the port has received to rx. A failed read reports
    // (ENDPOINT, 5) and closes the port.
    void read(qysw::corble::Notifier &notifier, qysw::corble::Buffer &rx) override;

    // The one blocking wait of the device link: how long a write may take to leave.
    static constexpr int kWriteWaitMs = 10;

private:
    QSerialPort port_;
};

} // namespace fwup
