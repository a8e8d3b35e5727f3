/*
 * Serves record texts from pages of PageRows rows, calling the ReadPage callback for a page the
 * first time one of its records is asked for. Each use stamps the page from a rising counter. A
 * new page evicts the least recently stamped unpinned page once the unpinned pages reach MaxPages.
 */
#include "recordpagecache.h"

#include <algorithm>

const QStringList* RecordPageCache::record(int rec, int recordCount, const ReadPage& read) {
    if (rec < 0 || rec >= recordCount) return nullptr;
    // For example, rec 300 is on page 2 at offset 44.
    const int page = rec / PageRows;
    const int offset = rec - page * PageRows;
    for (Page& p : pages_) {
        if (p.index == page) {
            p.lastUse = ++useClock_;
            // A page that came back short, such as the empty list of a failed read, yields nullptr
            // for offsets past its rows.
            return offset < int(p.rows.size()) ? &p.rows[offset] : nullptr;
        }
    }
    const int first = page * PageRows;
    // The last page asks only for the rows that remain: with 300 records, page 2 reads 44 from
    // 256.
    std::optional<std::vector<QStringList>> rows = read(first, std::min(PageRows, recordCount - first));
    if (!rows) return nullptr;
    Page fresh;
    fresh.index = page;
    fresh.lastUse = ++useClock_;
    fresh.rows = std::move(*rows);
    // Full: the least recently used unpinned page makes room.
    int unpinned = 0;
    for (const Page& p : pages_) unpinned += p.pinned ? 0 : 1;
    // Pinned pages are not counted here and are never chosen for eviction.
    if (unpinned >= MaxPages) {
        auto victim = pages_.end();
        for (auto it = pages_.begin(); it != pages_.end(); ++it)
            if (!it->pinned && (victim == pages_.end() || it->lastUse < victim->lastUse)) victim = it;
        if (victim != pages_.end()) pages_.erase(victim);
    }
    pages_.push_back(std::move(fresh));
    // The reference is taken after push_back, which may move the vector's elements.
    const Page& p = pages_.back();
    return offset < int(p.rows.size()) ? &p.rows[offset] : nullptr;
}

void RecordPageCache::pinAll() {
    for (Page& p : pages_) p.pinned = true;
}

void RecordPageCache::clear() { pages_.clear(); }

bool RecordPageCache::holdsPage(int index) const {
    return std::any_of(pages_.begin(), pages_.end(), [index](const Page& p) { return p.index == index; });
}
