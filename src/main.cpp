#include "app/SubMain.h"

// Returns runCorvala's result as the exit status.
int main(int argc, char** argv) {
    return runCorvala(argc, argv);
}
