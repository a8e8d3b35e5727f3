// Fuzzes the store's Like matcher against the plain reference matcher.
// Input: pattern, a zero byte, text (both UTF-8; without a zero byte the input is the pattern and the
// text is the pattern itself, which exercises the literal paths).
#include "dialect.h"
#include "likeref.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const char* p = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(p, 0, size);
    const size_t plen = zero ? static_cast<const char*>(zero) - p : size;
    const QString pattern = QString::fromUtf8(p, static_cast<qsizetype>(plen));
    const QString text =
        zero ? QString::fromUtf8(p + plen + 1, static_cast<qsizetype>(size - plen - 1)) : pattern;
    const bool got = Dialect::LikeMatch(text, pattern);
    const bool want = LikeRef::Match(text, pattern);
    if (got != want) {
        std::fprintf(stderr, "Like mismatch: text \"%s\" pattern \"%s\": matcher %d, reference %d\n",
                     text.toUtf8().constData(), pattern.toUtf8().constData(), got, want);
        std::abort();
    }
    return 0;
}
