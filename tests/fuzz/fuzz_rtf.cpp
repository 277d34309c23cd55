#include "platform/AppError.h"
#include "platform/RtfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes read as rich text: the file's text or error 321, never a crash or a hang; text holds no
// control characters but tabs and line separators, no unpaired surrogate, and sizes stay in range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Most inputs should get past the header check.
    bytes.prepend("{\\rtf1 ");
    try {
        const RtfDocument doc = Rtf::read(bytes);
        for (const RtfParagraph& paragraph : doc.paragraphs) {
            for (const RtfRun& run : paragraph.runs) {
                if (run.format.halfPoints < 0 || run.format.halfPoints > Rtf::kMaxHalfPoints)
                    std::abort();
                const QString& text = run.text;
                for (qsizetype i = 0; i < text.size(); ++i) {
                    const QChar c = text[i];
                    if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
                        std::abort();
                    if (c.isHighSurrogate()) {
                        if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                            std::abort();
                        ++i;
                    } else if (c.isLowSurrogate()) {
                        std::abort();
                    }
                }
            }
        }
    } catch (const AppError& error) {
        if (error.number() != ErrorNumber::InvalidFileFormat)
            std::abort();
    }
    return 0;
}
