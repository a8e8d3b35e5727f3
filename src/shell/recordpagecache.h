// The page cache of a grid bound to a record source: the texts of the records, read a page of
// rows at a time on first use, the least recently used page dropped when the cache is full.
// Pinned pages (a small source read whole) are never dropped. No widgets here.
#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class RecordPageCache {
  public:
    // Rows a page holds; unpinned pages kept at most.
    static constexpr int PageRows = 128;
    static constexpr int MaxPages = 32;

    // Reads count records from first on; nullopt when the source is not available now (nothing is
    // cached then and the next use asks again). A read that failed returns an empty list: the page
    // stays empty rather than being read again on every paint.
    using ReadPage = std::function<std::optional<std::vector<QStringList>>(int first, int count)>;

    // The texts of record rec of a source of recordCount records, nullptr when unavailable.
    const QStringList* record(int rec, int recordCount, const ReadPage& read);
    // Every page held now stays until clear().
    void pinAll();
    void clear();
    int pageCount() const { return int(pages_.size()); }
    bool holdsPage(int index) const;

  private:
    struct Page {
        int index = -1;
        quint64 lastUse = 0;
        bool pinned = false;
        std::vector<QStringList> rows;
    };
    std::vector<Page> pages_;
    quint64 useClock_ = 0;
};
