#pragma once

#include <QString>

// What `corvala --self-test` checks beside showing its main window: that the read-only resources the
// windows load later (the help file, the progress clips) are found and readable, so that a test of an
// installed or moved program shows it reaches nothing in the source or build tree.
namespace SelfTest {

struct Outcome {
    bool ok = false;
    QString text; // one line for the output: where the resources were found, or what is wrong
};

Outcome checkResources();

} // namespace SelfTest
