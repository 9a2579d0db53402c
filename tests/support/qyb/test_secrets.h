#pragma once

// TEST-ONLY secrets: labelled values used by tests alone; no package or device
// of the maker uses them. The golden package script uses the same values.

#include <QByteArray>

namespace quu::test::qyb {

// A 32-byte block key for tests.
QByteArray testBlockKey();
// The 44-character generator prefix and 21-character suffix for blockId in
// tests, e.g. "TEST-ONLY-PREFIX-BRUNDA01..." and "TEST-SUFFIX-BRUNDA01.".
QByteArray testPrefix(const QByteArray &blockId);
QByteArray testSuffix(const QByteArray &blockId);

// Writes the test prefix and suffix of blockId into the settings keys the
// package library's generator factory reads.
void installTestAuthSecrets(const QByteArray &blockId);
// Writes the given texts instead (an empty text removes the setting).
void installAuthSecrets(const QByteArray &blockId, const QByteArray &prefix, const QByteArray &suffix);

} // namespace quu::test::qyb
