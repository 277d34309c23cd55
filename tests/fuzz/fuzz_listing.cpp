#include "remote/ListingParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Any bytes from a server, in both listing forms: no crash, and the listing text keeps its form
// (every line ended by CR LF, no "." or "..", no line breaks inside a name).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    for (ListingFormat format : {ListingFormat::Mlsd, ListingFormat::List}) {
        const QString text = ListingParser::listingText(raw, format);
        if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
            std::abort();
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QString& line = lines[i];
            if (line.isEmpty() || line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')) ||
                line == QLatin1String("./") || line == QLatin1String("../"))
                std::abort();
        }
    }
    return 0;
}
