#include "Shell/OrvaneApp.h"

int main(int argc, char **argv)
{
    return Orvane::OrvaneApp::run(argc, argv);
}
