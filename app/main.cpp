/*
 * Passes the arguments unchanged to ambrelMain and returns its exit status.
 */
#include "AmbrelMain.h"

int main(int argc, char** argv)
{
    return ambrelMain(argc, argv);
}
