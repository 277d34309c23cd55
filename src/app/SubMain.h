#pragma once

// The program's start: command line, splash window, platform check, temporary directory, main window.
int runCorvala(int argc, char** argv);
