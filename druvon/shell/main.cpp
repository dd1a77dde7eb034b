/*
 * Runs the event loop only after InitInstance succeeds, then passes its exit code through
 * ExitInstance.
 */
#include "tesvik_app.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    CTesvikApp app;
    // The arguments exclude the program name. A failed start exits with 1.
    if (!app.InitInstance(qapp.arguments().mid(1)))
        return 1;
    return app.ExitInstance(qapp.exec());
}
