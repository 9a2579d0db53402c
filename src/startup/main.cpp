/*
 * Program entry; passes the arguments to fwup::qMain and returns its result as the exit status.
 */
#include "startup/q_main.h"

int main(int argc, char *argv[])
{
    return fwup::qMain(argc, argv);
}
