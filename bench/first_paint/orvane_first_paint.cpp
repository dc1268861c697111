// The application's own start (OrvaneApp::run), ended at its first painted window.
#include "FirstPaint.h"
#include "Shell/MainWindow.h"
#include "Shell/OrvaneApp.h"

int main(int argc, char **argv)
{
    return Orvane::OrvaneApp::run(argc, argv, [](Orvane::MainWindow &window) { new FirstPaint(window); });
}
