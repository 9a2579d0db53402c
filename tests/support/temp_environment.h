#pragma once

#include <QString>

namespace quu::test {

// Points HOME and the XDG folders of this process at a fresh temporary folder,
// so no test reads or writes the real user's settings, logs or catalog.
// Returns the folder; it is removed when the process exits.
QString isolateUserFolders();

// The temporary home folder made by isolateUserFolders().
QString temporaryHome();

} // namespace quu::test
