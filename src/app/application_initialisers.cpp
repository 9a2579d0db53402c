/*
 * Keeps the initialiser list in a function-local static, built on first call, so registrations
 * made from other units' static initialisers find it ready; running visits the initialisers in the
 * order they were added.
 */
#include "app/application_initialisers.h"

namespace fwup {

std::vector<ApplicationInitialiser> &applicationInitialisers()
{
    static std::vector<ApplicationInitialiser> initialisers;
    return initialisers;
}

void addApplicationInitialiser(const ApplicationInitialiser &initialiser)
{
    applicationInitialisers().push_back(initialiser);
}

void runApplicationInitialisers(const std::function<void(const ApplicationInitialiser &)> &visitor)
{
    if (!visitor)
        throw std::bad_function_call();
    for (const ApplicationInitialiser &initialiser : applicationInitialisers())
        visitor(initialiser);
}

} // namespace fwup
