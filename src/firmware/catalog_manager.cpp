/*
 * Out-of-line virtual destructor, so managers can be deleted through ICatalogManager pointers.
 */
#include "firmware/catalog_manager.h"

namespace fwup {

ICatalogManager::~ICatalogManager() = default;

} // namespace fwup
