#pragma once

#include "qysw/protocol/notifier.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qysw::corble {

// Growable byte buffer with a committed region: bytes pass through it between
// an endpoint, a codec and a connection.
class Buffer
{
public:
    virtual ~Buffer() = default;

    // Number of committed bytes.
    virtual std::uint32_t size() const = 0;

    // First stored byte; the committed bytes start here. Null while nothing
    // was ever stored.
    virtual unsigned char *data() = 0;
    virtual const unsigned char *data() const = 0;

    // Removes n committed bytes from the front. Asking for more than size()
    // reports (BUFFER, 2) and removes every committed byte.
    virtual void consume(Notifier &notifier, std::uint32_t n) = 0;

    // Drops everything, committed and prepared.
    virtual void clear() = 0;

    // How many more bytes may still be committed.
    virtual std::uint32_t freeSpace() const = 0;

    // Room for n more bytes right after the committed ones. The returned
    // pointer stays valid until the next prepare, consume or clear.
    virtual unsigned char *prepare(Notifier &notifier, std::uint32_t n) = 0;

    // Makes n prepared bytes part of the committed region and returns the new
    // committed count. Committing more than was prepared reports (BUFFER, 0)
    // and commits only what was prepared.
    virtual std::uint32_t commit(Notifier &notifier, std::uint32_t n) = 0;
};

// The one Buffer implementation, over a std::vector of bytes.
template <class Allocator = std::allocator<unsigned char>>
class BasicStdVectorBuffer : public Buffer
{
public:
    // Largest number of bytes the buffer will hold committed.
    static constexpr std::uint32_t kMaxSizeBytes = 0x7FFFFFFFu;

    // Buffer-category error codes.
    static constexpr std::uint8_t kErrorCommitBeyondPrepared = 0;
    static constexpr std::uint8_t kErrorConsumeBeyondSize = 2;

    std::uint32_t size() const override { return committed_; }

    unsigned char *data() override { return storage_.empty() && storage_.capacity() == 0 ? nullptr : storage_.data(); }
    const unsigned char *data() const override
    {
        return storage_.empty() && storage_.capacity() == 0 ? nullptr : storage_.data();
    }

    void consume(Notifier &notifier, std::uint32_t n) override
    {
        if (n > committed_) {
            notifier.notifyError(Notifier::BUFFER, kErrorConsumeBeyondSize);
            n = committed_;
        }
        storage_.erase(storage_.begin(), storage_.begin() + n);
        committed_ -= n;
    }

    void clear() override
    {
        storage_.clear();
        committed_ = 0;
    }

    std::uint32_t freeSpace() const override { return kMaxSizeBytes - committed_; }

    unsigned char *prepare(Notifier & /*notifier*/, std::uint32_t n) override
    {
        const std::size_t wanted = std::size_t{committed_} + n;
        if (storage_.size() < wanted)
            storage_.resize(wanted, 0);
        if (storage_.capacity() == 0)
            storage_.reserve(1); // a prepare of 0 bytes still yields a real pointer
        return storage_.data() + committed_;
    }

    std::uint32_t commit(Notifier &notifier, std::uint32_t n) override
    {
        const std::size_t wanted = std::size_t{committed_} + n;
        if (wanted > storage_.size()) {
            notifier.notifyError(Notifier::BUFFER, kErrorCommitBeyondPrepared);
            committed_ = static_cast<std::uint32_t>(storage_.size());
        } else {
            committed_ = static_cast<std::uint32_t>(wanted);
        }
        return committed_;
    }

private:
    std::vector<unsigned char, Allocator> storage_;
    std::uint32_t committed_ = 0;
};

extern template class BasicStdVectorBuffer<std::allocator<unsigned char>>;

using StdVectorBuffer = BasicStdVectorBuffer<std::allocator<unsigned char>>;

} // namespace qysw::corble
