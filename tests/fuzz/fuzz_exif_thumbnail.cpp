#include "viewer/ExifThumbnail.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes: no read outside the buffer, and a preview found is a piece of the input that starts
// like a JPEG.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(data, qsizetype(size));
    const QByteArray preview = ExifThumbnail::extract(input);
    if (!preview.isEmpty() && (preview.size() < 4 || quint8(preview[0]) != 0xFF ||
                               quint8(preview[1]) != 0xD8 || input.indexOf(preview) < 0))
        std::abort();
    return 0;
}
