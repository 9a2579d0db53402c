/*
 * Opens a master/slave pseudo-terminal pair. The test acts as the device through the non-blocking
 * master, while the code under test opens the slave path. A raw-mode handle on the slave side is
 * kept so its output can be paused with tcflow. When construction fails, error_ holds the system's
 * message and the descriptor that failed stays -1.
 */
#include "support/links/pseudo_terminal_pair.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace quu::test {

PseudoTerminalPair::PseudoTerminalPair()
{
    // The order is required: grantpt and unlockpt must succeed before the slave side can be
    // opened; any failure stops construction with the errno text.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    char name[128] = {};
    // ptsname_r writes the slave path into the caller's buffer; a name that does not fit is
    // reported as an error.
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    portPath_ = QString::fromLocal8Bit(name);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

    // Raw mode on the port side, so bytes pass unchanged (no echo, no line editing).
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    // On failure master_ stays open, but isValid() is false because slave_ is -1.
    if (slave_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    termios settings{};
    ::tcgetattr(slave_, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(slave_, TCSANOW, &settings);
}

PseudoTerminalPair::~PseudoTerminalPair()
{
    // Output is resumed before closing, so a test that ended while suspended leaves no stopped
    // terminal behind.
    if (slave_ >= 0) {
        ::tcflow(slave_, TCOON);
        ::close(slave_);
    }
    if (master_ >= 0)
        ::close(master_);
}

bool PseudoTerminalPair::send(const QByteArray &bytes)
{
    qsizetype sent = 0;
    // Loops over partial writes and retries after EINTR. Since the master is non-blocking, a full
    // buffer (EAGAIN) or a zero-byte write returns false with only part of the bytes sent.
    while (sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QByteArray PseudoTerminalPair::readAvailable()
{
    QByteArray received;
    char chunk[4096];
    // Reads 4096-byte chunks until the non-blocking read returns 0 or fails (EAGAIN once drained),
    // so it never blocks.
    for (;;) {
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.append(chunk, n);
    }
    return received;
}

QByteArray PseudoTerminalPair::readExactly(int count, int timeoutMs)
{
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    // Can return more than count, because readAvailable drains everything present, or fewer when
    // the time runs out.
    while (received.size() < count) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd readable{master_, POLLIN, 0};
        // A time-out or an interrupted poll goes back to the loop, which stops once no time is
        // left.
        if (::poll(&readable, 1, static_cast<int>(left)) <= 0)
            continue;
        received.append(readAvailable());
    }
    return received;
}

bool PseudoTerminalPair::suspendOutput()
{
    // tcflow on the slave descriptor suspends that terminal's output, so writes from the code
    // under test stop reaching the master.
    return ::tcflow(slave_, TCOOFF) == 0;
}

bool PseudoTerminalPair::resumeOutput()
{
    return ::tcflow(slave_, TCOON) == 0;
}

} // namespace quu::test
