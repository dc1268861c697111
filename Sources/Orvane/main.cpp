#include "Shell/OrvaneApp.h"
#include "Storage/UserDefaults.h"

int main(int argc, char **argv)
{
    const int status = Orvane::OrvaneApp::run(argc, argv);
    // The application object saved what was pending as it went; a change made after that (by an
    // object that outlived it) is saved here, before the program's statics go.
    Orvane::UserDefaults::finishSaving();
    return status;
}
