// The least a client can do for a list of requests: one libcurl easy handle, one kept connection,
// each URL of the file (one a line) fetched in turn and its reply checked for the success text.
// What brevomatrix-cli send is measured against as a whole process.
//
//   bench_curl_loop FILE SUCCESS-TEXT
#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

size_t collect(char* data, size_t size, size_t n, void* user)
{
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE SUCCESS-TEXT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    std::string url, reply;
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    int failures = 0;
    while (std::getline(in, url)) {
        reply.clear();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        if (curl_easy_perform(h) != CURLE_OK || reply.find(argv[2]) == std::string::npos)
            ++failures;
    }
    curl_easy_cleanup(h);
    curl_global_cleanup();
    if (failures)
        std::fprintf(stderr, "bench_curl_loop: %d requests failed\n", failures);
    return failures ? 1 : 0;
}
