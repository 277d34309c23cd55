#include "platform/AppError.h"
#include "platform/AviClip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes: the reader either gives a clip whose frames all have the stated size, or raises its error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const AviClip clip = AviClip::read(QByteArrayView(data, qsizetype(size)));
        if (clip.frames.isEmpty() || clip.frames.size() > AviClip::MaxFrames)
            std::abort();
        for (const QImage& frame : clip.frames) {
            if (frame.size() != clip.size || frame.format() != QImage::Format_RGB32)
                std::abort();
        }
    } catch (const AppError& error) {
        if (error.number() != ErrorNumber::PathFileAccess)
            std::abort();
    }
    return 0;
}
