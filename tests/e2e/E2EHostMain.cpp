// The ambrel program with the test plugins added, so that pages can drive
// the bridge through actions the shipped program does not offer.
#include "AmbrelMain.h"
#include "support/TestPlugins.h"

int main(int argc, char** argv)
{
    registerTestPlugins();
    return ambrelMain(argc, argv);
}
