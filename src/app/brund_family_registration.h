#pragma once

#include "app/application_configuration.h"
#include "qysw/qybv3/qyb_block_header.h"
#include "update/toskar_component_updater.h"

#include <QDir>
#include <QString>

namespace fwup {

// The settings key holding one firmware block key of the Brund family, as 64
// hexadecimal digits (32 bytes): "qyb_block_keys/primary/BRUNDA01" and so on,
// for the primary and the secondary set and each of the four block ids.
QString brundBlockKeySettingKey(bool primaryKeySet, const qysw::qybv3::BlockId &blockId);

// Registers the Brund accessory family into the global registries, in this
// order: the HID locator of the accessories, the identifier of system type 9
// (index file "brund_index.json" in dataDir), the updaters of models 1 and 2,
// the password generator, the firmware file parsers and then the image
// extractors of model 1 and model 2, the firmware version checkers of both
// system types (newest supported 3.7.1), the HID connection factory and the
// family's catalog manager.
//
// The block keys of the set primaryKeySet chooses are read from the settings
// here and copied into each parser and extractor; they are never logged. A key
// that is missing or malformed is logged as one warning naming its setting;
// that model's parser and extractor are registered all the same and open none
// of its packages. updaterTimings are the updaters' waits: the program keeps
// the defaults, tests scale them down.
void registerBrundFamily(const QDir &dataDir, bool primaryKeySet,
                         const ToskarComponentUpdaterTimings &updaterTimings = {});

// The family's application initialiser: registerBrundFamily with the data
// folder and key-set flag of the configuration; the update server is not used.
void initialiseBrundFamily(const ApplicationConfiguration &configuration);

// Adds initialiseBrundFamily to the initialiser list; touches no registry. The
// family's unit calls it from a static initialiser, so the library holding it
// must be linked whole.
void brundFamilyStaticInit();

} // namespace fwup
