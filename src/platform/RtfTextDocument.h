#pragma once

#include "platform/RtfReader.h"

class QTextDocument;

// Replaces the text of a document with what a rich text file holds, formats included.
void fillFromRtf(QTextDocument& target, const RtfDocument& rtf);
