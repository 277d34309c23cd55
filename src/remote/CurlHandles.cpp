/*
 * Thin wrappers over libcurl: initialisation once per process, a header list that grows without
 * losing what it holds, and URL escaping of path segments.
 */
#include "remote/CurlHandles.h"

#include <mutex>
#include <new>

namespace Curl {

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void StringList::append(const QByteArray& text) {
    curl_slist* grown = curl_slist_append(m_list, text.constData());
    if (!grown)
        throw std::bad_alloc();
    // Replaced only after success, so on failure the list built so far stays owned and freed.
    m_list = grown;
}

QByteArray escapeSegment(const QString& segment) {
    return escapeSegment(segment.toUtf8());
}

QByteArray escapeSegment(const QByteArray& utf8) {
    char* escaped = curl_easy_escape(nullptr, utf8.constData(), int(utf8.size()));
    if (!escaped)
        throw std::bad_alloc();
    QByteArray result(escaped);
    curl_free(escaped);
    return result;
}

} // namespace Curl
