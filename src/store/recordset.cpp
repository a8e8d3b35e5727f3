// Recordsets and their fields: moving over a source's rows, reading the current one, editing.
#include "database_impl.h"

#include "convert.h"
#include "dialect.h"
#include "fieldvalues.h"
#include "rowwindow.h"
#include "statement.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <utility>

namespace {
// Every IN statement has exactly this many places; a last, short batch repeats its final id to
// fill them.
constexpr int kInChunk = 256;  // ids per "rowid IN (...)" statement

// A column's display text (Convert::DisplayText of its value), made straight from the stored
// bytes for the common forms: a date stored as yyyy-MM-dd (maybe with a time) shows as its first ten
// characters, an amount stored as a number by FormatAmount. Other values take the general way.
QString ReadColumnDisplayText(const FieldDef& f, sqlite3_stmt* st, int c) {
    const int type = sqlite3_column_type(st, c);
    if (type == SQLITE_NULL) return QString();
    if (f.type == FieldType::Date && type == SQLITE_TEXT) {
        const auto* b = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const int n = sqlite3_column_bytes(st, c);
        // The same shape test as in ReadColumnValue; the eight digit positions are checked before
        // use, and a valid date shows as its first ten bytes, without any time.
        if ((n == 10 || (n == 19 && b[10] == ' ')) && b[4] == '-' && b[7] == '-') {
            int y = 0, m = 0, d = 0;
            bool digits = true;
            for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) digits = digits && b[i] >= '0' && b[i] <= '9';
            if (digits) {
                y = (b[0] - '0') * 1000 + (b[1] - '0') * 100 + (b[2] - '0') * 10 + (b[3] - '0');
                m = (b[5] - '0') * 10 + (b[6] - '0');
                d = (b[8] - '0') * 10 + (b[9] - '0');
                if (y >= 100 && QDate::isValid(y, m, d)) return QString::fromLatin1(b, 10);
            }
        }
    } else if (f.type == FieldType::Single && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        return Convert::FormatAmount(sqlite3_column_double(st, c));
    } else if ((f.type == FieldType::Text || f.type == FieldType::Memo) && type == SQLITE_TEXT) {
        return ColumnText(st, c);
    }
    // Everything else, including text stored in a Single column and dates that failed the fast
    // test, takes the full value conversion.
    return Convert::DisplayText(ReadColumnValue(f, st, c));
}

// Whether DecodeUtf8 reads these bytes without falling back to the general decoder: ASCII and
// three-byte sequences only (no surrogates, no overlong forms). Such bytes are their own UTF-8.
bool PlainUtf8(const unsigned char* u, int n) {
    const unsigned char* const end = u + n;
    while (u < end) {
        if (*u < 0x80) {
            ++u;
            continue;
        }
        // The same tests as DecodeUtf8's fast path; a partial sequence near the end fails too,
        // matching DecodeUtf8's ASCII-only tail.
        if (end - u < 3 || (u[0] & 0xF0) != 0xE0 || ((u[1] ^ 0x80) | (u[2] ^ 0x80)) & 0xC0) return false;
        const unsigned v = ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
        if (v < 0x800 || v - 0xD800 < 0x800) return false;
        u += 3;
    }
    return true;
}

// Appends the UTF-8 of ReadColumnDisplayText(f, st, c), straight from the stored bytes where the
// text is the stored text itself.
void AppendColumnDisplayUtf8(const FieldDef& f, sqlite3_stmt* st, int c, std::string& out) {
    const int type = sqlite3_column_type(st, c);
    if (type == SQLITE_NULL) return;
    if (type == SQLITE_TEXT && (f.type == FieldType::Text || f.type == FieldType::Memo)) {
        const auto* b = sqlite3_column_text(st, c);
        const int n = sqlite3_column_bytes(st, c);
        // Bytes that DecodeUtf8 would pass unchanged are copied as they are, with no round trip
        // through QString; any other text is decoded and encoded again below.
        if (PlainUtf8(b, n)) {
            out.append(reinterpret_cast<const char*>(b), size_t(n));
            return;
        }
    } else if (f.type == FieldType::Single && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        const QString t = Convert::FormatAmount(sqlite3_column_double(st, c));
        for (QChar ch : t) out.push_back(char(ch.unicode()));  // digits, sign and point only
        return;
    }
    // toStdString encodes the display text as UTF-8.
    out.append(ReadColumnDisplayText(f, st, c).toStdString());
}
}  // namespace

struct Recordset::Impl {
    // Shared ownership keeps the Database alive for as long as the recordset lives.
    std::shared_ptr<Database> db;
    QString source, table;
    QList<FieldDef> fields;
    QString columns;  // rowid, then every field (a picture as its length)
    // Record order: ids[i] is the rowid of record i; Delete erases an entry and AddNew appends
    // one.
    RowIdList ids;
    int pos = 0;  // -1 before the first record, ids.size() after the last
    // Set by Delete: pos still names the deleted record's place, so Bof and Eof both read false
    // until the next move.
    bool deleted = false;
    bool open = true;
    // Result of the last FindFirst; a failed find leaves the position as it was.
    bool noMatch = false;
    // Adding and Editing keep one buffer slot per field; assigned marks the slots SetValue wrote,
    // the only fields Update writes.
    enum Mode { None, Adding, Editing } mode = None;
    std::vector<QVariant> buffer;
    std::vector<bool> assigned;

    // Rows read around the current one: presented values (a picture as its byte count).
    RowWindow window;
    // Prepared the first time fetch needs them and kept until Close or destruction; columns and
    // table, which they are built from, do not change after opening.
    sqlite3_stmt* rangeStmt = nullptr;
    sqlite3_stmt* inStmt = nullptr;
    // The INSERT of the last AddNew, kept for the next one that assigns the same fields: an import
    // adds thousands of records alike, and preparing the statement anew for each cost more than
    // running it.
    sqlite3_stmt* insertStmt = nullptr;
    std::vector<bool> insertFields;  // the fields insertStmt assigns

    ~Impl() { finalizeStatements(); }
    // sqlite3_finalize accepts a null pointer, so slots never prepared need no test.
    void finalizeStatements() {
        sqlite3_finalize(rangeStmt);
        sqlite3_finalize(inStmt);
        sqlite3_finalize(insertStmt);
        rangeStmt = inStmt = insertStmt = nullptr;
    }

    // The database connection; 3420 once the recordset or its database is closed.
    sqlite3* connection() const {
        if (!open) ThrowEngineError(EngineErr::ObjectClosed);
        return db->d->liveConnection();
    }
    int count() const { return ids.size(); }
    // False right after Delete even when pos is still within the ids.
    bool hasCurrent() const { return !deleted && pos >= 0 && pos < count(); }
    void requireCurrent() const {
        if (!open) ThrowEngineError(EngineErr::ObjectClosed);
        if (!hasCurrent()) ThrowEngineError(EngineErr::NoCurrentRecord);
    }
    void forgetReadRows() { window.clear(); }
    void cancelEdit() {
        mode = None;
        buffer.clear();
        assigned.clear();
    }
    // Every change of position ends an edit and leaves the place of a deleted record.
    void beforeMove() {
        cancelEdit();
        deleted = false;
    }

    // Prepares sql only when the slot is empty; otherwise the cached statement is returned,
    // whatever sql is passed, so a slot must be emptied before another text is prepared into it,
    // as Update does for insertStmt.
    sqlite3_stmt* prepareCached(sqlite3_stmt*& slot, const QString& sql) {
        if (!slot) {
            const QByteArray u = sql.toUtf8();
            const int rc = sqlite3_prepare_v2(connection(), u.constData(), int(u.size()), &slot, nullptr);
            if (rc != SQLITE_OK) {
                // On failure the slot is finalized and left empty, so the next call prepares
                // again.
                sqlite3_finalize(slot);
                slot = nullptr;
                ThrowSqliteError(connection(), rc);
            }
        }
        return slot;
    }

    // Reads the rows whose ids are given; calls f(index into ids, statement) for each row found.
    template <typename F>
    void fetch(const qint64* want, int n, F f) {
        // An empty request reads nothing; the code below needs at least one id.
        if (n <= 0) return;
        // Ids are sorted along with their request index so that each row SQLite returns can be
        // matched by binary search; an id requested twice reaches both indexes.
        std::vector<std::pair<qint64, int>> order(n);
        for (int i = 0; i < n; ++i) order[i] = {want[i], i};
        std::sort(order.begin(), order.end());
        auto visit = [&](sqlite3_stmt* st) {
            // Reset on every way out, so that no read lock outlives the call.
            struct Reset {
                sqlite3_stmt* st;
                ~Reset() {
                    sqlite3_reset(st);
                    sqlite3_clear_bindings(st);
                }
            } reset{st};
            for (;;) {
                const int rc = sqlite3_step(st);
                if (rc == SQLITE_DONE) break;
                if (rc != SQLITE_ROW) {
                    sqlite3_reset(st);
                    ThrowSqliteError(connection(), rc);
                }
                const qint64 id = sqlite3_column_int64(st, 0);
                // INT_MIN sorts before any real index, so lower_bound lands on the first entry for
                // id.
                auto it = std::lower_bound(order.begin(), order.end(), std::make_pair(id, INT_MIN));
                for (; it != order.end() && it->first == id; ++it) f(it->second, st);
            }
        };
        // Dense ids (a span of at most 4n+16, so 100 ids within 416 rowids) are read in one
        // BETWEEN scan, and rows not asked for find no entry; sparse ids go by IN batches.
        const qint64 lo = order.front().first, hi = order.back().first;
        if (hi - lo <= 4LL * n + 16) {
            sqlite3_stmt* st = prepareCached(
                rangeStmt, QStringLiteral("SELECT %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
                               .arg(columns, Dialect::QuoteName(table)));
            sqlite3_bind_int64(st, 1, lo);
            sqlite3_bind_int64(st, 2, hi);
            visit(st);
            return;
        }
        QStringList marks;
        for (int i = 1; i <= kInChunk; ++i) marks << QStringLiteral("?%1").arg(i);
        sqlite3_stmt* st =
            prepareCached(inStmt, QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3)")
                                      .arg(columns, Dialect::QuoteName(table), marks.join(u',')));
        // For 300 ids, the first batch binds 256 and the second binds the rest plus copies of the
        // largest id; IN returns each matching row once per statement, so the copies add no rows.
        for (int start = 0; start < n; start += kInChunk) {
            for (int k = 0; k < kInChunk; ++k)
                sqlite3_bind_int64(st, k + 1, order[std::min(start + k, n - 1)].first);
            visit(st);
        }
    }

    // The values of record `index` (nullptr when the row no longer exists).
    const QVariant* row(int index) {
        // On a miss, a whole run of records around index is fetched into the window, as RowWindow
        // chooses it; rows gone from the table are left unfilled, and window.row gives nullptr for
        // them.
        if (!window.holds(index)) {
            const int cols = int(fields.size());
            const int start = window.runStartFor(index);
            const int n = RowWindow::runLengthFrom(start, count());
            window.beginRun(start, n, cols);
            const auto& fs = std::as_const(fields);
            fetch(ids.data() + start, n, [&](int k, sqlite3_stmt* st) {
                QVariant* v = window.fillRow(k);
                for (int c = 0; c < cols; ++c) {
                    // A picture column holds the length(...) the query selected, or NULL; the
                    // bytes themselves are read only on demand, by readPicture.
                    if (fs[c].type == FieldType::Image) {
                        v[c] = sqlite3_column_type(st, c + 1) == SQLITE_NULL
                                   ? QVariant()
                                   : QVariant(sqlite3_column_int64(st, c + 1));
                    } else {
                        // Column 0 is the rowid, so field c is column c + 1.
                        v[c] = ReadColumnValue(fs[c], st, c + 1);
                    }
                }
            });
            window.finishRun();
        }
        return window.row(index);
    }

    const QVariant* currentRow() {
        requireCurrent();
        const QVariant* r = row(pos);
        // The current record's row no longer exists in the table.
        if (!r) ThrowEngineError(EngineErr::RecordDeleted);
        return r;
    }

    QByteArray readPicture(int c, qint64 id) {
        Statement st(connection(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?1")
                                       .arg(Dialect::QuoteName(fields[c].name), Dialect::QuoteName(table)));
        st.bind({id});
        if (!st.step()) ThrowEngineError(EngineErr::RecordDeleted);
        const int type = sqlite3_column_type(st.get(), 0);
        if (type == SQLITE_NULL) return QByteArray();
        const char* p = static_cast<const char*>(sqlite3_column_blob(st.get(), 0));
        const int len = sqlite3_column_bytes(st.get(), 0);
        // A zero-length blob gives an empty but non-null QByteArray, which stays distinct from a
        // NULL column's null one.
        return len > 0 ? QByteArray(p, len) : QByteArray("");
    }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& source) {
    sqlite3* h = d->liveConnection();
    auto impl = std::make_unique<Recordset::Impl>();
    impl->db = shared_from_this();
    impl->source = source;
    // TranslateSource asks for the fields of the table the source names through the callback and
    // writes that table's name into impl->table.
    const Dialect::Translated tr = Dialect::TranslateSource(
        source,
        [&](const QString& t) {
            impl->fields = TableFields(t);
            return impl->fields;
        },
        &impl->table);
    // The table as the file spells it.
    for (const QString& t : TableDefs())
        if (t.compare(impl->table, Qt::CaseInsensitive) == 0) impl->table = t;
    QStringList cols{QStringLiteral("rowid")};
    for (const FieldDef& f : impl->fields)
        cols << (f.type == FieldType::Image ? QStringLiteral("length(%1)").arg(Dialect::QuoteName(f.name))
                                            : Dialect::QuoteName(f.name));
    impl->columns = cols.join(QStringLiteral(", "));
    {
        Statement st(h, tr.sql);
        // A source whose SQL would write is refused with a syntax error before it runs.
        if (!sqlite3_stmt_readonly(st.get()))
            ThrowEngineError(EngineErr::Syntax, QStringLiteral("只能读取数据"));
        st.bind(tr.params);
        // Every matching rowid is collected up front, so RecordCount is known at once; values are
        // read later, in runs, by row().
        std::vector<qint64> ids;
        while (st.step()) ids.push_back(st.int64(0));
        // Record order is rowid order, whatever path SQLite took to find the ids.
        impl->ids = RowIdList(std::move(ids));
    }
    // pos starts at 0 even with no records; hasCurrent then fails, since 0 is not below a count of
    // 0.
    impl->pos = 0;
    return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
}

int Recordset::RecordCount() const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    return d->count();
}

bool Recordset::Bof() const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    // Right after Delete neither Bof nor Eof holds, even when the last record was the one deleted.
    if (d->deleted) return false;
    // An empty recordset is both Bof and Eof.
    return d->count() == 0 || d->pos < 0;
}

bool Recordset::Eof() const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (d->deleted) return false;
    return d->count() == 0 || d->pos >= d->count();
}

int Recordset::AbsolutePosition() const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    // Before the first record, past the last or at a deleted one's place, the position is -1.
    return d->hasCurrent() ? d->pos : -1;
}

void Recordset::SetAbsolutePosition(int pos) {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (pos < 0 || pos >= d->count()) ThrowEngineError(EngineErr::NoCurrentRecord);
    d->beforeMove();
    d->pos = pos;
}

void Recordset::MoveFirst() {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (d->count() == 0) ThrowEngineError(EngineErr::NoCurrentRecord);
    d->beforeMove();
    d->pos = 0;
}

void Recordset::MoveLast() {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (d->count() == 0) ThrowEngineError(EngineErr::NoCurrentRecord);
    d->beforeMove();
    d->pos = d->count() - 1;
}

void Recordset::MoveNext() {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (d->deleted) {  // the following record now sits at the deleted one's place
        d->beforeMove();
        // After a delete the following ids have shifted down, so staying at pos reaches the next
        // record; min caps pos at count when the last record was deleted, which gives Eof.
        d->pos = std::min(d->pos, d->count());
        return;
    }
    if (Eof()) ThrowEngineError(EngineErr::NoCurrentRecord);
    d->beforeMove();
    ++d->pos;
}

void Recordset::MovePrevious() {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (d->deleted) {
        d->beforeMove();
        // After a delete the previous record is at pos - 1; deleting the first record moves to -1,
        // which is Bof.
        d->pos = std::max(-1, d->pos - 1);
        return;
    }
    if (Bof()) ThrowEngineError(EngineErr::NoCurrentRecord);
    d->beforeMove();
    // From Eof (pos equal to count) this lands on the last record.
    d->pos = std::min(d->pos, d->count()) - 1;
}

void Recordset::FindFirst(const QString& criteria) {
    sqlite3* h = d->connection();
    const Dialect::Translated tr = Dialect::TranslateCondition(criteria, d->fields);
    // The criteria are matched across the whole table and then mapped to record positions: a row
    // outside this recordset gives indexOf -1 and is skipped.
    Statement st(h, QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY rowid")
                        .arg(Dialect::QuoteName(d->table), tr.sql));
    if (!sqlite3_stmt_readonly(st.get())) ThrowEngineError(EngineErr::Syntax);
    st.bind(tr.params);
    int best = -1;
    while (st.step()) {
        const int i = d->ids.indexOf(st.int64(0));
        // The smallest record position wins; when the ids ascend, rowid order is record order, so
        // the first match is already the answer.
        if (i >= 0 && (best < 0 || i < best)) {
            best = i;
            if (d->ids.ascending()) break;
        }
    }
    // Resets the statement in case the loop stopped before SQLITE_DONE.
    sqlite3_reset(st.get());
    // No match sets NoMatch and keeps the current position and any edit in progress.
    if (best < 0) {
        d->noMatch = true;
        return;
    }
    d->beforeMove();
    d->pos = best;
    d->noMatch = false;
}

bool Recordset::NoMatch() const { return d->noMatch; }

void Recordset::AddNew() {
    // Called for its check only: throws once the recordset or its database is closed.
    d->connection();
    d->cancelEdit();
    d->mode = Impl::Adding;
    // Every field starts unassigned, so Update inserts only the fields given a value and the
    // table's defaults fill the rest.
    d->buffer.assign(d->fields.size(), QVariant());
    d->assigned.assign(d->fields.size(), false);
}

void Recordset::Edit() {
    // Editing needs a current record; any edit already in progress is dropped.
    d->requireCurrent();
    d->cancelEdit();
    d->mode = Impl::Editing;
    d->buffer.assign(d->fields.size(), QVariant());
    d->assigned.assign(d->fields.size(), false);
}

void Recordset::Update() {
    sqlite3* h = d->connection();
    if (d->mode == Impl::None) ThrowEngineError(EngineErr::UpdateWithoutEdit);
    d->db->d->checkFile();
    const QString table = Dialect::QuoteName(d->table);
    if (d->mode == Impl::Adding) {
        // The cached INSERT is reused only while the same set of fields is assigned; a different
        // set finalizes it and prepares a new one, its ?1..?k places following field order.
        if (!d->insertStmt || d->insertFields != d->assigned) {
            sqlite3_finalize(d->insertStmt);
            d->insertStmt = nullptr;
            QStringList names, marks;
            for (int i = 0; i < d->fields.size(); ++i) {
                if (!d->assigned[i]) continue;
                names << Dialect::QuoteName(d->fields[i].name);
                marks << QStringLiteral("?%1").arg(names.size());
            }
            // With no field assigned, DEFAULT VALUES inserts a row of defaults.
            const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                      .arg(table, names.join(u','), marks.join(u','));
            d->prepareCached(d->insertStmt, sql);
            d->insertFields = d->assigned;
        }
        sqlite3_stmt* st = d->insertStmt;
        int k = 0;
        // k counts the assigned fields in the order the places were written.
        for (int i = 0; i < d->fields.size(); ++i)
            if (d->assigned[i]) BindValue(st, ++k, d->buffer[i]);
        const int rc = sqlite3_step(st);
        // Reset and unbound on every way out: no statement left running, no copy of a picture kept.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE) ThrowSqliteError(h, rc);
        // The new rowid becomes the last record and the current one; the window is cleared since
        // its runs no longer match the ids.
        const qint64 id = sqlite3_last_insert_rowid(h);
        d->ids.append(id);
        d->forgetReadRows();
        d->cancelEdit();
        d->deleted = false;
        d->pos = d->count() - 1;
        return;
    }
    // Editing needs a current record; with no field assigned no statement runs and the edit simply
    // ends.
    if (!d->hasCurrent()) ThrowEngineError(EngineErr::NoCurrentRecord);
    QStringList names;
    QVariantList values;
    for (int i = 0; i < d->fields.size(); ++i) {
        if (!d->assigned[i]) continue;
        names << Dialect::QuoteName(d->fields[i].name);
        values << d->buffer[i];
    }
    if (!names.isEmpty()) {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i) sets << QStringLiteral("%1=?%2").arg(names[i]).arg(i + 1);
        Statement st(h, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                            .arg(table, sets.join(u','))
                            .arg(names.size() + 1));
        // The rowid fills the last place, ?n+1 after the n SET values.
        values << d->ids[d->pos];
        st.bind(values);
        st.run();
        // No changed row means the record's row no longer exists.
        if (sqlite3_changes(h) == 0) ThrowEngineError(EngineErr::RecordDeleted);
        d->forgetReadRows();
    }
    d->cancelEdit();
}

void Recordset::CancelUpdate() {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (d->mode == Impl::None) ThrowEngineError(EngineErr::UpdateWithoutEdit);
    d->cancelEdit();
}

bool Recordset::EditMode() const { return d->open && d->mode != Impl::None; }

void Recordset::Delete() {
    sqlite3* h = d->connection();
    d->requireCurrent();
    d->db->d->checkFile();
    d->cancelEdit();
    Statement st(h, QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(Dialect::QuoteName(d->table)));
    st.bind({d->ids[d->pos]});
    st.run();
    // Erasing the id shifts every following record down by one; pos stays, and deleted marks it as
    // a gap until the next move.
    d->ids.erase(d->pos);
    d->forgetReadRows();
    d->deleted = true;
}

void Recordset::Close() {
    // Closing twice does nothing; afterwards every call that tests open throws ObjectClosed, and
    // the cached statements are finalized now rather than at destruction.
    if (!d->open) return;
    d->cancelEdit();
    d->forgetReadRows();
    d->finalizeStatements();
    d->open = false;
}

bool Recordset::IsOpen() const { return d->open; }

int Recordset::FieldCount() const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    return int(d->fields.size());
}

QList<FieldDef> Recordset::FieldDefs() const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    return d->fields;
}

Field Recordset::Fields(int index) {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (index < 0 || index >= d->fields.size())
        ThrowEngineError(EngineErr::NoSuchField, QString::number(index));
    return Field(this, index);
}

Field Recordset::Fields(const QString& name) {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    const int i = FieldIndex(name);
    if (i < 0) ThrowEngineError(EngineErr::NoSuchField, name);
    return Field(this, i);
}

// Exact, case-sensitive comparison of names; the first match wins and -1 means none.
int Recordset::FieldIndex(const QString& name) const {
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].name == name) return i;
    return -1;
}

std::vector<QStringList> Recordset::ReadRowTexts(int first, int count) const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    // The range is clamped to the records; a negative count, or a first past the end, gives an
    // empty result.
    first = std::max(0, first);
    const int last = std::min(d->count(), first + std::max(0, count));
    std::vector<QStringList> out;
    if (last <= first) return out;
    const int n = last - first;
    const int cols = int(d->fields.size());
    // Rows are sized in advance with empty strings, so records gone from the table and picture
    // columns stay empty.
    out.assign(n, QStringList());
    for (auto& r : out) r.resize(cols);
    d->fetch(d->ids.data() + first, n, [&](int k, sqlite3_stmt* st) {
        QStringList& r = out[k];
        for (int c = 0; c < cols; ++c) {
            if (d->fields[c].type == FieldType::Image) continue;
            r[c] = ReadColumnDisplayText(d->fields[c], st, c + 1);
        }
    });
    return out;
}

void Recordset::AppendRowTextsUtf8(int first, int count, const std::vector<bool>& skip,
                                   RowTextsUtf8* out) const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    first = std::max(0, first);
    const int last = std::min(d->count(), first + std::max(0, count));
    if (last <= first) return;
    const int n = last - first;
    const int cols = int(d->fields.size());
    // rowAt_ gets one entry per requested record, the index of its first entry in starts_; each
    // row adds cols + 1 starts, so field c spans starts_[r+c] to starts_[r+c+1], its terminating
    // zero included.
    const size_t base = out->rowAt_.size();
    out->rowAt_.resize(base + size_t(n), 0);
    std::vector<bool> read(size_t(n), false);
    auto addRow = [&](int k, sqlite3_stmt* st) {
        std::string& b = out->bytes_;
        if (b.size() > 0xF0000000u) ThrowEngineError(EngineErr::Generic);  // offsets are 32-bit
        out->rowAt_[base + size_t(k)] = quint32(out->starts_.size());
        for (int c = 0; c < cols; ++c) {
            out->starts_.push_back(quint32(b.size()));
            const FieldDef& f = d->fields[c];
            // Pictures and skipped fields add only their terminating zero.
            if (f.type != FieldType::Image && !(c < int(skip.size()) && skip[size_t(c)]))
                AppendColumnDisplayUtf8(f, st, c + 1, b);
            b.push_back('\0');
        }
        out->starts_.push_back(quint32(b.size()));
    };
    d->fetch(d->ids.data() + first, n, [&](int k, sqlite3_stmt* st) {
        // An id repeated across IN batches can be visited more than once; only the first visit
        // writes the row.
        if (read[size_t(k)]) return;
        read[size_t(k)] = true;
        addRow(k, st);
    });
    // Records no longer in the table give empty texts, as in ReadRowTexts.
    for (int k = 0; k < n; ++k) {
        if (read[size_t(k)]) continue;
        out->rowAt_[base + size_t(k)] = quint32(out->starts_.size());
        // The same layout as addRow: cols empty texts, each a single zero byte, then the closing
        // start.
        for (int c = 0; c <= cols; ++c) {
            out->starts_.push_back(quint32(out->bytes_.size()));
            if (c < cols) out->bytes_.push_back('\0');
        }
    }
}

std::vector<QString> Recordset::ReadFieldTexts(int field) const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (field < 0 || field >= int(d->fields.size())) ThrowEngineError(EngineErr::NoSuchField);
    const FieldDef& f = d->fields[field];
    const int n = d->count();
    std::vector<QString> out(n);
    // A picture field gives all empty texts without any read.
    if (n == 0 || f.type == FieldType::Image) return out;
    // Records by row id: the rows come in rowid order and each is handed to its position(s).
    std::vector<std::pair<qint64, int>> order(n);
    for (int i = 0; i < n; ++i) order[i] = {d->ids[i], i};
    std::sort(order.begin(), order.end());
    size_t k = 0;
    // Rows arrive in ascending rowid, so k only moves forward through the sorted ids; a rowid not
    // requested is passed over, and one requested several times fills every position that holds
    // it.
    auto take = [&](sqlite3_stmt* st) {
        const qint64 id = sqlite3_column_int64(st, 0);
        while (k < order.size() && order[k].first < id) ++k;
        if (k < order.size() && order[k].first == id) {
            const QString text = ReadColumnDisplayText(f, st, 1);
            for (; k < order.size() && order[k].first == id; ++k) out[order[k].second] = text;
        }
    };
    const QString column = Dialect::QuoteName(f.name), table = Dialect::QuoteName(d->table);
    const qint64 lo = order.front().first, hi = order.back().first;
    // Dense ids: one range scan. Sparse ones (a query's few matches over a large table): the rows
    // themselves, in batches of ids, so that the work follows the record count, not the id span.
    if (hi - lo <= 4LL * n + 16) {
        Statement st(d->connection(),
                     QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
                         .arg(column, table));
        // The dense scan stops early once every requested id has been handed out.
        sqlite3_bind_int64(st.get(), 1, lo);
        sqlite3_bind_int64(st.get(), 2, hi);
        while (k < order.size() && st.step()) take(st.get());
        return out;
    }
    // The distinct ids in ascending order, kInChunk per statement (the last batch repeats its last
    // id to fill the statement's places).
    std::vector<qint64> distinct;
    distinct.reserve(order.size());
    for (const auto& o : order)
        if (distinct.empty() || distinct.back() != o.first) distinct.push_back(o.first);
    QStringList marks;
    for (int i = 1; i <= kInChunk; ++i) marks << QStringLiteral("?%1").arg(i);
    Statement st(d->connection(),
                 QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3) ORDER BY rowid")
                     .arg(column, table, marks.join(u',')));
    const int m = int(distinct.size());
    // Each batch is reset before its places are bound again; distinct ids keep batches from
    // sharing a row, and the filler copies of the last id match it only once.
    for (int start = 0; start < m; start += kInChunk) {
        for (int j = 0; j < kInChunk; ++j)
            sqlite3_bind_int64(st.get(), j + 1, distinct[size_t(std::min(start + j, m - 1))]);
        while (st.step()) take(st.get());
        sqlite3_reset(st.get());
    }
    return out;
}

qint64 Recordset::RowId(int index) const {
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (index < 0 || index >= d->count()) ThrowEngineError(EngineErr::NoCurrentRecord);
    return d->ids[index];
}

const QString& Recordset::Source() const { return d->source; }
std::shared_ptr<Database> Recordset::database() const { return d->db; }

// ---------------------------------------------------------------------------------------------
// Field

QString Field::Name() const { return rs_->d->fields[index_].name; }
FieldType Field::Type() const { return rs_->d->fields[index_].type; }
int Field::DefinedSize() const {
    const FieldDef& f = rs_->d->fields[index_];
    // Only Text fields report a defined size; every other type gives 0.
    return f.type == FieldType::Text ? f.size : 0;
}

QVariant Field::Value() const {
    auto& d = rs_->d;
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    const FieldDef& f = d->fields[index_];
    // During an edit an assigned field reads back its buffered value; an unassigned one reads the
    // stored row, except after AddNew, where it is empty.
    if (d->mode != Recordset::Impl::None && d->assigned[index_])
        return BufferValueAsRead(f, d->buffer[index_]);
    if (d->mode == Recordset::Impl::Adding) return QVariant();
    const QVariant& v = d->currentRow()[index_];
    // The window holds only a picture's length, so the bytes are read now, for the current rowid.
    if (f.type == FieldType::Image && v.isValid()) return d->readPicture(index_, d->ids[d->pos]);
    return v;
}

void Field::SetValue(const QVariant& v) {
    auto& d = rs_->d;
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    if (d->mode == Recordset::Impl::None) ThrowEngineError(EngineErr::UpdateWithoutEdit);
    // Conversion happens at assignment, so a bad value throws here rather than at Update, and the
    // field stays unassigned.
    d->buffer[index_] = ToStoredForm(d->fields[index_], v);
    d->assigned[index_] = true;
}

qint64 Field::FieldSize() const {
    auto& d = rs_->d;
    if (!d->open) ThrowEngineError(EngineErr::ObjectClosed);
    const FieldDef& f = d->fields[index_];
    QVariant v;
    if (d->mode != Recordset::Impl::None && d->assigned[index_]) {
        v = d->buffer[index_];
    } else if (d->mode == Recordset::Impl::Adding) {
        return 0;
    } else {
        v = d->currentRow()[index_];
        // A stored picture's size is the length the window already read, without loading the
        // bytes.
        if (f.type == FieldType::Image) return v.isValid() ? v.toLongLong() : 0;
    }
    if (!v.isValid()) return 0;
    // Byte arrays count their bytes, texts their UTF-8 bytes and dates their stored text; every
    // other type, numbers and Bool included, counts 8.
    switch (v.metaType().id()) {
        case QMetaType::QByteArray:
            return v.toByteArray().size();
        case QMetaType::QString:
            return v.toString().toUtf8().size();
        case QMetaType::QDate:
            return Convert::FormatDate(v.toDate()).toUtf8().size();
        default:
            return 8;
    }
}
