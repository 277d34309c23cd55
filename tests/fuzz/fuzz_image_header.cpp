#include "viewer/CImageInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes: no read outside the buffer, and the values stay within what the reader can report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CImageInfo info;
    info.ReadImageBytes(QByteArrayView(data, qsizetype(size)));
    const bool known = info.ImageType() >= CImageInfo::NotRecognised && info.ImageType() <= CImageInfo::Bmp;
    const bool sizes = info.Width() >= 0 && info.Height() >= 0;
    const bool emptyWhenUnknown = info.ImageType() != CImageInfo::NotRecognised ||
                                  (info.Width() == 0 && info.Height() == 0 && info.Depth() == 0);
    if (!known || !sizes || !emptyWhenUnknown)
        std::abort();
    return 0;
}
