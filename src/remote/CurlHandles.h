#pragma once

#include <QByteArray>
#include <QString>
#include <curl/curl.h>
#include <memory>

// Owners of libcurl's handles, so that every path out of a function releases them.
namespace Curl {

// Initialises libcurl once for the process.
void initialise();

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

// A curl_slist that frees itself.
class StringList {
public:
    StringList() = default;
    ~StringList() { curl_slist_free_all(m_list); }
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    void append(const QByteArray& text);
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// One path segment escaped for an ftp:// URL (UTF-8, every reserved byte as %XX).
QByteArray escapeSegment(const QString& segment);
// The same for a segment's bytes as the server sent them.
QByteArray escapeSegment(const QByteArray& bytes);

} // namespace Curl
