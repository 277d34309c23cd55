#include "app/SubMain.h"

#include <QApplication>

int runCorvala(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
