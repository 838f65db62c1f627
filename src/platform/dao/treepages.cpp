#include "treepages.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace qz::dao {

namespace {

constexpr int MaxDepth = 40; // far deeper than any tree of a file of a few gigabytes
// The engine keeps no value longer than this; a longer payload is no payload it wrote.
constexpr qint64 MaxPayload = qint64(1) << 30;
// The engine's smallest room on a page for its trees.
constexpr int LeastUsable = 480;
constexpr qint64 FirstRowid = std::numeric_limits<qint64>::min();
constexpr qint64 LastRowid = std::numeric_limits<qint64>::max();
const QByteArray FileHeader("SQLite format 3\0", 16);

// b-tree page kinds
constexpr quint8 IndexInterior = 0x02;
constexpr quint8 TableInterior = 0x05;
constexpr quint8 IndexLeaf = 0x0a;
constexpr quint8 TableLeafPage = 0x0d;

quint32 big32(const QByteArray& b, qsizetype at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8)
           | quint32(quint8(b[at + 3]));
}

int big16(const QByteArray& b, qsizetype at)
{
    return (int(quint8(b[at])) << 8) | int(quint8(b[at + 1]));
}

// A varint of the file format at *at, not reading past end (nor past the bytes); false when it
// does not fit.
bool varint(const QByteArray& b, qsizetype* at, qsizetype end, qint64* value)
{
    end = std::min(end, b.size());
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (*at < 0 || *at >= end)
            return false;
        const quint8 c = quint8(b[(*at)++]);
        if (i == 8) {
            v = (v << 8) | c;
            break;
        }
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    *value = qint64(v);
    return true;
}

int headerOffset(qint64 page)
{
    return page == 1 ? 100 : 0;
}

// The length of a value of that serial type; -1 for a type no record holds.
qint64 valueLength(qint64 type)
{
    static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 0 || type == 10 || type == 11)
        return -1;
    return type < 10 ? fixed[type] : (type - 12) / 2;
}

quint8 kindOf(qint64 type)
{
    if (type == 0)
        return StoredNull;
    if (type == 7)
        return StoredReal;
    if (type < 12)
        return StoredInteger;
    return type % 2 == 0 ? StoredBlob : StoredText;
}

// The fields of a record one after the other, each value's place checked against the record's
// end before the next is read.
class RecordFields {
public:
    explicit RecordFields(const QByteArray& r)
        : m_r(r)
    {
        qint64 size = 0;
        m_ok = varint(r, &m_at, r.size(), &size) && size >= m_at && size <= r.size();
        m_headerEnd = m_ok ? size : 0;
        m_data = m_headerEnd;
    }
    // The next field's type, and where its value lies; false at the header's end or where the
    // record is malformed (ok() then false).
    bool next(qint64* type, qint64* offset, qint64* length)
    {
        if (!m_ok || m_at >= m_headerEnd)
            return false;
        qint64 t = 0;
        if (!varint(m_r, &m_at, m_headerEnd, &t)) {
            m_ok = false;
            return false;
        }
        const qint64 n = valueLength(t);
        if (n < 0 || n > m_r.size() - m_data) {
            m_ok = false;
            return false;
        }
        *type = t;
        *offset = m_data;
        *length = n;
        m_data += n;
        return true;
    }
    bool ok() const { return m_ok; }
    // The fields the header can hold: each takes a byte of it at least.
    qsizetype mostFields() const { return m_headerEnd - m_at; }
    // Where the values read so far end.
    qint64 end() const { return m_data; }

private:
    const QByteArray& m_r;
    qsizetype m_at = 0;
    qint64 m_headerEnd = 0;
    qint64 m_data = 0;
    bool m_ok = false;
};

qint64 integerValue(const QByteArray& r, qint64 type, qint64 offset, qint64 length)
{
    if (type == 8 || type == 9)
        return type - 8;
    if (length == 0)
        return 0;
    quint64 v = (quint8(r[offset]) & 0x80) ? ~quint64(0) : 0; // sign-extended, big-endian
    for (qint64 i = 0; i < length; ++i)
        v = (v << 8) | quint8(r[offset + i]);
    return qint64(v);
}

// The room a cell's payload takes on its own page; the rest continues on pages of its own.
qint64 localSize(qint64 size, bool table, qint64 usable)
{
    const qint64 most = table ? usable - 35 : ((usable - 12) * 64 / 255) - 23;
    if (size <= most)
        return size;
    const qint64 least = ((usable - 12) * 32 / 255) - 23;
    const qint64 k = least + ((size - least) % (usable - 4));
    return k <= most ? k : least;
}

// A page of a tree whose header and cells were checked: its cells lie past its pointer array,
// within the page, and apart from each other.
struct TreePage {
    QByteArray bytes;
    quint8 kind = 0;
    int header = 0;         // where its header starts (100 on page 1)
    QList<int> cells;       // where each cell starts, in order
    // Of a leaf of a table read cell by cell, per cell: Apart, Broken (it lies outside the page
    // or over another: its pointer was changed) or Again (a second pointer to a cell another
    // pointer reaches: the same row, read once); empty when every cell lies apart.
    enum : quint8 { Apart, Broken, Again };
    QList<quint8> broken;
    bool interior() const { return kind == TableInterior || kind == IndexInterior; }
    qint64 rightChild() const { return big32(bytes, header + 8); }
};

// Where the cell at at of a page of that kind ends, or -1 when it reaches past usable (its
// header's varints included).
qint64 cellEnd(const QByteArray& p, qsizetype at, quint8 kind, qint64 usable)
{
    qsizetype pos = at;
    if (kind == TableInterior || kind == IndexInterior) {
        if (usable - pos < 4)
            return -1;
        pos += 4;
    }
    qint64 size = 0;
    if (!varint(p, &pos, usable, &size))
        return -1;
    if (kind == TableInterior)
        return pos; // the key is all it holds
    if (kind == TableLeafPage) {
        qint64 rowid = 0;
        if (!varint(p, &pos, usable, &rowid))
            return -1;
    }
    if (size < 0 || size > MaxPayload)
        return -1;
    const qint64 local = localSize(size, kind == TableLeafPage, usable);
    const qint64 end = pos + local + (local < size ? 4 : 0);
    return end <= usable ? end : -1;
}

} // namespace

std::unique_ptr<TreePages> TreePages::fromHeader(const QByteArray& first, int pageSize, qint64 pagesHeld,
                                                 PageSource source)
{
    if (pageSize < 512 || first.size() != pageSize || !first.startsWith(FileHeader) || pagesHeld < 1)
        return nullptr;
    const int said = big16(first, 16) == 1 ? 65536 : big16(first, 16);
    const int usable = pageSize - quint8(first[20]);
    const quint32 encoding = big32(first, 56);
    if (said != pageSize || usable < LeastUsable || encoding < 1 || encoding > 3)
        return nullptr;
    std::unique_ptr<TreePages> pages(new TreePages);
    pages->m_pageSize = pageSize;
    pages->m_usable = usable;
    pages->m_pagesHeld = pagesHeld;
    // The header's count holds only while the change counter beside it agrees.
    pages->m_pagesSaid = big32(first, 24) == big32(first, 92) && big32(first, 28) > 0 ? big32(first, 28) : pagesHeld;
    pages->m_encoding = int(encoding);
    pages->m_firstTrunk = big32(first, 32);
    pages->m_pointerMaps = big32(first, 52) != 0;
    pages->m_source = std::move(source);
    return pages;
}

QByteArray TreePages::page(qint64 number) const
{
    if (number < 1 || number > m_pagesHeld || !m_source)
        return {};
    QByteArray p = m_source(number);
    return p.size() == m_pageSize ? p : QByteArray();
}

bool TreePages::record(const QByteArray& r, QVariantList* values, bool exact) const
{
    RecordFields fields(r);
    values->reserve(values->size() + std::min<qsizetype>(fields.mostFields(), 128)); // a crafted header may claim more
    qint64 type = 0, offset = 0, length = 0;
    while (fields.next(&type, &offset, &length)) {
        const quint8 kind = kindOf(type);
        if (kind == StoredNull) {
            values->append(QVariant());
        } else if (kind == StoredInteger) {
            values->append(integerValue(r, type, offset, length));
        } else if (kind == StoredReal) {
            quint64 bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = (bits << 8) | quint8(r[offset + i]);
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            values->append(d);
        } else if (kind == StoredBlob) {
            values->append(QByteArray(r.constData() + offset, length));
        } else if (m_encoding == 1) {
            values->append(QString::fromUtf8(r.constData() + offset, length));
        } else {
            QStringDecoder decode(m_encoding == 2 ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                                  QStringDecoder::Flag::Stateless);
            values->append(QString(decode(QByteArrayView(r.constData() + offset, length & ~qint64(1)))));
        }
    }
    return fields.ok() && (!exact || fields.end() == r.size());
}

namespace {

// Whether the bytes are text in UTF-8 (no byte out of place, no longer form than needed, no
// surrogate, nothing past U+10FFFF): what the program writes, and what a text can be decoded from
// and written again unchanged.
bool validUtf8(const char* text, qint64 length)
{
    const auto* s = reinterpret_cast<const quint8*>(text);
    for (qint64 i = 0; i < length;) {
        const quint8 c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The bytes that follow a lead byte, the least code point that needs them, its own bits.
        const int more = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 0;
        if (more == 0)
            return false;
        const quint32 least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        quint32 code = c & (0x7f >> (more + 1));
        if (more > length - i - 1)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += more + 1;
    }
    return true;
}

// Whether a record is one of a table of that shape: its header and values add up to the whole
// payload, it has as many fields as some version of the table, and each value is of a kind its
// column holds (a text one that decodes as it is stored).
bool holdsShape(const QByteArray& r, const RecordShape& shape, bool utf8)
{
    RecordFields fields(r);
    qint64 type = 0, offset = 0, length = 0;
    int n = 0;
    while (fields.next(&type, &offset, &length)) {
        if (n >= shape.most)
            return false;
        const quint8 kind = kindOf(type);
        if (n == shape.rowidColumn ? kind != StoredNull : n < shape.holds.size() && !(shape.holds.at(n) & kind))
            return false;
        if (kind == StoredText && utf8 && !validUtf8(r.constData() + offset, length))
            return false;
        ++n;
    }
    return fields.ok() && fields.end() == r.size() && n >= shape.fewest;
}

// The row id at the end of an index entry; false when the entry is malformed or ends otherwise.
bool lastInteger(const QByteArray& r, qint64* value)
{
    RecordFields fields(r);
    qint64 type = -1, offset = 0, length = 0, t = 0, o = 0, l = 0;
    while (fields.next(&t, &o, &l)) {
        type = t;
        offset = o;
        length = l;
    }
    if (!fields.ok() || kindOf(type) != StoredInteger || type < 0)
        return false;
    *value = integerValue(r, type, offset, length);
    return true;
}

} // namespace

struct TreePages::Walk {
    const TreePages& pages;
    QSet<qint64> seen;     // tree pages met
    QSet<qint64> overflow; // further pages of long rows met
    // Pages that are not this walk's to take (those of other trees): met, they do not read.
    const std::vector<bool>* taken = nullptr;
    qint64 firstBad = 0;
    std::function<bool(qint64)> wanted;
    const RecordShape* shape = nullptr;

    explicit Walk(const TreePages& p)
        : pages(p)
    {
    }

    void bad(qint64 page)
    {
        if (!firstBad)
            firstBad = page;
    }
    bool isTaken(qint64 number) const
    {
        return taken && number >= 0 && quint64(number) < taken->size() && (*taken)[size_t(number)];
    }
    // The page as a tree page of one of the kinds asked for; none when it does not read, is
    // another kind, was met before (a loop, or a page two parts claim), lies too deep, or fails a
    // check of its header or cells.
    // byCell: a leaf of a table whose header reads is read even where some cells lie outside
    // it or over one another (TreePage::broken): a pointer changed behind a valid checksum takes
    // the cells it touches, not the rows of the whole page.
    std::optional<TreePage> treePage(qint64 number, int depth, quint8 interior, quint8 leaf, bool byCell = false)
    {
        if (depth > MaxDepth || seen.contains(number) || overflow.contains(number) || isTaken(number))
            return std::nullopt;
        seen.insert(number);
        return check(number, pages.page(number), interior, leaf, byCell);
    }
    std::optional<TreePage> check(qint64 number, const QByteArray& p, quint8 interior, quint8 leaf, bool byCell = false) const
    {
        if (p.isEmpty())
            return std::nullopt;
        TreePage t;
        t.header = headerOffset(number);
        t.kind = quint8(p[t.header]);
        if (t.kind != interior && t.kind != leaf)
            return std::nullopt;
        const qint64 usable = pages.m_usable;
        const int count = big16(p, t.header + 3);
        const qint64 pointers = t.header + (t.interior() ? 12 : 8);
        if (pointers + 2 * qint64(count) > usable)
            return std::nullopt;
        byCell = byCell && t.kind == TableLeafPage;
        // Each cell's extent and its place in the pointer array.
        std::vector<std::tuple<qint64, qint64, int>> extents;
        extents.reserve(size_t(count));
        t.cells.reserve(count);
        QList<quint8> broken(byCell ? count : 0, TreePage::Apart);
        for (int i = 0; i < count; ++i) {
            const int at = big16(p, pointers + 2 * i);
            const qint64 end = at < pointers + 2 * count || at >= usable ? -1 : cellEnd(p, at, t.kind, usable);
            if (end < 0) {
                if (!byCell)
                    return std::nullopt;
                broken[i] = TreePage::Broken;
            } else {
                extents.emplace_back(at, end, i);
            }
            t.cells.append(at);
        }
        std::sort(extents.begin(), extents.end());
        size_t furthest = 0; // of the cells before, the one that reaches furthest
        for (size_t i = 1; i < extents.size(); ++i) {
            const auto& [at, end, n] = extents[i];
            const auto& [before, reach, m] = extents[furthest];
            if (at < reach) {
                if (!byCell)
                    return std::nullopt; // cells over one another
                if (at == before && end == reach) {
                    // Two pointers to one cell: the row is whole, read once.
                    broken[n] = TreePage::Again;
                    continue;
                }
                // Which of the two was moved nobody can tell: neither reads.
                broken[n] = TreePage::Broken;
                if (broken[m] == TreePage::Apart)
                    broken[m] = TreePage::Broken;
            }
            if (end > reach)
                furthest = i;
        }
        if (std::any_of(broken.begin(), broken.end(), [](quint8 b) { return b != TreePage::Apart; }))
            t.broken = std::move(broken);
        t.bytes = p;
        return t;
    }

    // The payload of the cell whose payload (of size bytes) starts at at: its local part and the
    // pages it continues on, each read at most once a walk and no more of them than the size
    // needs; false when one of those does not read. out may be null: whether it reads is all.
    // borrow: out may point into page, for a caller done with it before it lets go of the page.
    bool payload(const QByteArray& page, qint64 at, qint64 size, bool table, QByteArray* out, bool borrow = false)
    {
        const qint64 u = pages.m_usable;
        if (size < 0 || size > MaxPayload)
            return false;
        const qint64 local = localSize(size, table, u);
        const bool continues = local < size;
        if (at < 0 || at + local + (continues ? 4 : 0) > u)
            return false;
        if (!continues) {
            // Borrowed where the caller is done with it before it lets go of the page.
            if (out)
                *out = borrow ? QByteArray::fromRawData(page.constData() + at, local) : page.mid(at, local);
            return true;
        }
        if (out)
            *out = page.mid(at, local);
        qint64 next = big32(page, at + local);
        qint64 left = size - local;
        const qint64 needed = (left + u - 5) / (u - 4);
        if (needed > pages.m_pagesHeld)
            return false;
        for (qint64 i = 0; i < needed; ++i) {
            if (seen.contains(next) || overflow.contains(next) || isTaken(next))
                return false;
            overflow.insert(next);
            const QByteArray p = pages.page(next);
            if (p.isEmpty())
                return false;
            const qint64 take = std::min<qint64>(left, u - 4);
            if (out)
                out->append(p.constData() + 4, take);
            left -= take;
            next = big32(p, 0);
        }
        return true;
    }

    // Whether the page a pointer leads to, which this walk cannot take, is at fault itself: it
    // lies within the file and does not read as a page of any tree (not as one of an index
    // either). A page met before, or one past the file's end, is not.
    bool failsItself(qint64 number) const
    {
        if (number < 1 || number > pages.m_pagesHeld)
            return false;
        const QByteArray p = pages.page(number);
        return p.isEmpty() || !check(number, p, IndexInterior, IndexLeaf);
    }

    void table(qint64 number, qint64 first, qint64 last, int depth, QList<TableLeaf>* out)
    {
        if (first > last)
            return;
        const bool elsewhere = depth > MaxDepth || seen.contains(number) || overflow.contains(number) || isTaken(number);
        const std::optional<TreePage> t = treePage(number, depth, TableInterior, TableLeafPage, true);
        if (!t) {
            bad(number);
            out->append({number, first, last, false, {}, depth, !elsewhere && failsItself(number)});
            return;
        }
        const QByteArray& p = t->bytes;
        if (t->kind == TableLeafPage) {
            TableLeaf leaf{number, first, last, true, {}, depth};
            bool own = false; // some cell is a row of this table within the leaf's bounds
            leaf.rows.reserve(t->cells.size());
            for (int i = 0; i < t->cells.size(); ++i) {
                if (!t->broken.isEmpty() && t->broken.at(i) == TreePage::Again)
                    continue;
                if (!t->broken.isEmpty() && t->broken.at(i) == TreePage::Broken) {
                    // Its row id, where one reads within the page, tells the rows around it
                    // from it; its payload is not read.
                    bad(number);
                    qsizetype at = t->cells.at(i);
                    qint64 size = 0, rowid = 0;
                    if (at < pages.m_usable && varint(p, &at, pages.m_usable, &size) && varint(p, &at, pages.m_usable, &rowid)
                        && rowid >= first && rowid <= last)
                        leaf.rows.append({rowid, false});
                    continue;
                }
                qsizetype at = t->cells.at(i);
                qint64 size = 0, rowid = 0;
                varint(p, &at, pages.m_usable, &size); // checked with the page
                varint(p, &at, pages.m_usable, &rowid);
                if (rowid < first || rowid > last)
                    continue;
                QByteArray content;
                bool whole = payload(p, at, size, true, shape ? &content : nullptr, true);
                // A row whose further pages do not read is still a row of this leaf.
                own = own || !whole;
                if (whole && shape)
                    whole = holdsShape(content, *shape, pages.m_encoding == 1);
                own = own || whole;
                if (!whole)
                    bad(number);
                leaf.rows.append({rowid, whole});
            }
            leaf.foreign = !own && !t->cells.isEmpty() && t->broken.isEmpty();
            // No child here: where a pointer of its own leads to it (a right-hand sibling the
            // changed pointer met first), it is read there.
            if (leaf.foreign)
                seen.remove(number);
            out->append(leaf);
            return;
        }
        qint64 from = first;
        for (const int cell : t->cells) {
            qsizetype at = cell + 4;
            qint64 key = 0;
            varint(p, &at, pages.m_usable, &key);
            if (key < from)
                continue; // keys out of order: the part between goes to the next child
            table(big32(p, cell), from, std::min(key, last), depth + 1, out);
            if (key >= last)
                return;
            from = key + 1;
        }
        table(t->rightChild(), from, last, depth + 1, out);
    }

    void index(qint64 number, int depth, QList<IndexEntry>* out)
    {
        const std::optional<TreePage> t = treePage(number, depth, IndexInterior, IndexLeaf);
        if (!t) {
            bad(number);
            return;
        }
        const QByteArray& p = t->bytes;
        const bool interior = t->interior();
        for (const int cell : t->cells) {
            qsizetype at = cell;
            if (interior) {
                index(big32(p, at), depth + 1, out);
                at += 4;
            }
            qint64 size = 0;
            varint(p, &at, pages.m_usable, &size); // checked with the page
            QByteArray content;
            if (!payload(p, at, size, false, out ? &content : nullptr, true)) {
                bad(number);
                continue;
            }
            if (!out)
                continue;
            qint64 rowid = 0;
            if (wanted && (!lastInteger(content, &rowid) || !wanted(rowid)))
                continue;
            IndexEntry entry;
            if (!pages.record(content, &entry.values) || entry.values.isEmpty()
                || entry.values.last().typeId() != QMetaType::LongLong)
                continue;
            entry.rowid = entry.values.takeLast().toLongLong();
            out->append(entry);
        }
        if (interior)
            index(t->rightChild(), depth + 1, out);
    }

    // Every page of the tree at number, of a table or an index, and the further pages of its
    // long rows, met (seen, overflow), nothing else read of it.
    void any(qint64 number)
    {
        const QByteArray p = pages.page(number);
        const quint8 kind = p.isEmpty() ? 0 : quint8(p[headerOffset(number)]);
        if (kind == IndexInterior || kind == IndexLeaf) {
            index(number, 0, nullptr);
        } else {
            QList<TableLeaf> ignored;
            table(number, FirstRowid, LastRowid, 0, &ignored);
        }
    }
};

QList<TableLeaf> TreePages::tableLeaves(qint64 root, const RecordShape* shape) const
{
    Walk walk(*this);
    walk.shape = shape;
    QList<TableLeaf> out;
    walk.table(root, FirstRowid, LastRowid, 0, &out);
    return out;
}

QList<IndexEntry> TreePages::indexEntries(qint64 root, bool* whole, const std::function<bool(qint64)>& wanted) const
{
    Walk walk(*this);
    walk.wanted = wanted;
    QList<IndexEntry> out;
    walk.index(root, 0, &out);
    if (whole)
        *whole = walk.firstBad == 0;
    return out;
}

qint64 TreePages::firstUnreadable(qint64 root) const
{
    Walk walk(*this);
    QList<TableLeaf> leaves;
    walk.table(root, FirstRowid, LastRowid, 0, &leaves);
    return walk.firstBad;
}

QSet<qint64> TreePages::pagesOf(qint64 root) const
{
    Walk walk(*this);
    walk.any(root);
    return walk.seen + walk.overflow;
}

namespace {

// What the readable trees tell of one table asked about.
struct Asked {
    std::vector<std::pair<qint64, qint64>> unread; // the row ids of each part that does not read, in order
    std::vector<qint64> rowids;                    // the row ids on its pages that read, in order
    bool within(qint64 first, qint64 last) const
    {
        auto it = std::upper_bound(unread.begin(), unread.end(), std::make_pair(first, LastRowid));
        if (it == unread.begin())
            return false;
        --it;
        return it->first <= first && last <= it->second;
    }
    bool inUnread(qint64 rowid) const { return within(rowid, rowid); }
    bool onReadable(qint64 rowid) const { return std::binary_search(rowids.begin(), rowids.end(), rowid); }
};

// A cell of a loose leaf: its row id and, where its payload reads, the payload.
struct LooseCell {
    qint64 rowid = 0;
    bool reads = false;
    QByteArray payload;
};

} // namespace

QList<LooseLeaf> TreePages::looseLeaves(const QList<qint64>& trees, const QList<LooseTable>& tables) const
{
    const qint64 last = std::min(m_pagesSaid, m_pagesHeld);
    std::vector<bool> taken(size_t(m_pagesHeld) + 1, false);
    const auto take = [&](qint64 n) {
        if (n >= 1 && n <= m_pagesHeld)
            taken[size_t(n)] = true;
    };
    take(1);
    // Pages no tree holds: the pointer maps of a file that keeps them, and the page of the
    // engine's locks.
    if (m_pointerMaps)
        for (qint64 n = 2; n <= m_pagesHeld; n += m_usable / 5 + 1)
            take(n);
    take((qint64(1) << 30) / m_pageSize + 1);

    // Every readable tree: the pages it reaches and the further pages of its long rows. The trees
    // of the tables asked about first: where none left rows unreached, no leaf can fit.
    std::vector<Asked> asked(size_t(tables.size()));
    QSet<qint64> walked;
    QList<qint64> ordered;
    for (const LooseTable& t : tables)
        ordered << t.root;
    ordered << trees;
    for (const qint64 root : std::as_const(ordered)) {
        if (walked.size() == tables.size() && !walked.contains(root)
            && std::all_of(asked.begin(), asked.end(), [](const Asked& a) { return a.unread.empty(); }))
            return {};
        if (walked.contains(root))
            continue;
        walked.insert(root);
        Walk walk(*this);
        QList<int> of;
        for (int i = 0; i < tables.size(); ++i)
            if (tables.at(i).root == root)
                of << i;
        if (of.isEmpty()) {
            walk.any(root);
        } else {
            // Read as that table's records: a leaf of another table a pointer now leads to holds none.
            walk.shape = &tables.at(of.first()).shape;
            QList<TableLeaf> leaves;
            walk.table(root, FirstRowid, LastRowid, 0, &leaves);
            // The depth the tree's own leaves lie at, as most of those that read tell (all lie at
            // one in a tree the engine wrote); -1 where none reads.
            QHash<int, int> atDepth;
            for (const TableLeaf& l : leaves)
                if (l.reads && !l.foreign)
                    ++atDepth[l.depth];
            int leafDepth = -1;
            for (auto d = atDepth.constBegin(); d != atDepth.constEnd(); ++d)
                if (leafDepth < 0 || d.value() > atDepth.value(leafDepth))
                    leafDepth = d.key();
            Asked a;
            for (const TableLeaf& l : leaves) {
                // What a leaf that fails itself held is gone with it; what an inner page that does
                // not read, or a pointer that leads elsewhere, left unreached lies on pages of its
                // own, which no tree reaches now.
                const bool ownLeafFails = !l.reads && l.failsItself && l.depth >= 1 && l.depth == leafDepth;
                if ((!l.reads && !ownLeafFails) || (l.reads && l.foreign))
                    a.unread.emplace_back(l.first, l.last);
                if (!l.foreign)
                    for (const auto& row : l.rows)
                        a.rowids.push_back(row.first);
            }
            std::sort(a.rowids.begin(), a.rowids.end());
            for (const int i : of)
                asked[size_t(i)] = a;
        }
        for (const qint64 n : std::as_const(walk.seen))
            take(n);
        for (const qint64 n : std::as_const(walk.overflow))
            take(n);
    }
    // The list of free pages as far as it reads: past a trunk that does not, its pages are
    // unknown.
    QSet<qint64> trunks;
    for (qint64 trunk = m_firstTrunk; trunk >= 1 && trunk <= m_pagesHeld && !trunks.contains(trunk);) {
        trunks.insert(trunk);
        const QByteArray p = page(trunk);
        if (p.isEmpty())
            break;
        take(trunk);
        const qint64 count = big32(p, 4);
        if (count > m_usable / 4 - 2)
            break;
        for (qint64 i = 0; i < count; ++i)
            take(big32(p, 8 + 4 * i));
        trunk = big32(p, 0);
    }

    // The table pages no readable tree reaches, inner pages first.
    Walk loose(*this);
    loose.taken = &taken;
    QList<qint64> inner, leaves;
    std::vector<bool> isLeaf(size_t(m_pagesHeld) + 1, false);
    for (qint64 n = 2; n <= last; ++n) {
        if (taken[size_t(n)])
            continue;
        const QByteArray p = page(n);
        if (p.isEmpty())
            continue;
        if (quint8(p[0]) == TableInterior && loose.check(n, p, TableInterior, TableInterior)) {
            inner << n;
        } else if (quint8(p[0]) == TableLeafPage) {
            leaves << n;
            isLeaf[size_t(n)] = true;
        }
    }
    // The row ids each inner page gives the leaves below it: a leaf must hold rows only of those.
    QHash<qint64, std::pair<qint64, qint64>> given;
    const auto give = [&](qint64 leaf, qint64 first, qint64 lastRow) {
        const auto it = given.find(leaf);
        if (it == given.end())
            given.insert(leaf, {first, lastRow});
        else
            *it = {std::max(it->first, first), std::min(it->second, lastRow)}; // empty when they disagree
    };
    std::function<void(qint64, qint64, qint64, int)> below = [&](qint64 number, qint64 first, qint64 lastRow, int depth) {
        if (number >= 1 && number <= m_pagesHeld && isLeaf[size_t(number)]) {
            give(number, first, lastRow);
            return;
        }
        const std::optional<TreePage> t = loose.treePage(number, depth, TableInterior, TableInterior);
        if (!t || first > lastRow)
            return;
        qint64 from = first;
        for (const int cell : t->cells) {
            qsizetype at = cell + 4;
            qint64 key = 0;
            varint(t->bytes, &at, m_usable, &key);
            if (key < from)
                continue;
            below(big32(t->bytes, cell), from, std::min(key, lastRow), depth + 1);
            if (key >= lastRow)
                return;
            from = key + 1;
        }
        below(t->rightChild(), from, lastRow, depth + 1);
    };
    // From the inner pages no other inner page leads to, then from any left (a loop of them).
    QSet<qint64> led;
    for (const qint64 n : std::as_const(inner)) {
        const std::optional<TreePage> t = loose.check(n, page(n), TableInterior, TableInterior);
        if (!t)
            continue;
        for (const int cell : t->cells)
            led.insert(big32(t->bytes, cell));
        led.insert(t->rightChild());
    }
    for (const bool tops : {true, false})
        for (const qint64 n : std::as_const(inner))
            if (!loose.seen.contains(n) && (!tops || !led.contains(n)))
                below(n, FirstRowid, LastRowid, 0);

    // Each leaf, against each table asked about.
    QList<LooseLeaf> out;
    QList<QList<LooseCell>> cellsOf;
    std::vector<QHash<qint64, int>> offered(size_t(tables.size())); // row id: the pages that offer it
    for (const qint64 n : std::as_const(leaves)) {
        const std::optional<TreePage> t = loose.treePage(n, 0, TableLeafPage, TableLeafPage);
        if (!t || t->cells.isEmpty())
            continue;
        QList<LooseCell> cells;
        qint64 lo = LastRowid, hi = FirstRowid;
        for (const int cell : t->cells) {
            qsizetype at = cell;
            qint64 size = 0;
            LooseCell c;
            varint(t->bytes, &at, m_usable, &size); // checked with the page
            varint(t->bytes, &at, m_usable, &c.rowid);
            c.reads = loose.payload(t->bytes, at, size, true, &c.payload);
            lo = std::min(lo, c.rowid);
            hi = std::max(hi, c.rowid);
            cells << c;
        }
        const auto range = given.constFind(n);
        const bool inRange = range == given.constEnd() || (range->first <= lo && hi <= range->second);
        LooseLeaf leaf;
        leaf.page = n;
        for (int i = 0; i < tables.size(); ++i) {
            const Asked& a = asked[size_t(i)];
            if (a.unread.empty())
                continue;
            bool all = inRange && a.within(lo, hi);
            for (const LooseCell& c : std::as_const(cells)) {
                const bool holds = c.reads && holdsShape(c.payload, tables.at(i).shape, m_encoding == 1);
                if ((holds || !c.reads) && a.inUnread(c.rowid))
                    ++offered[size_t(i)][c.rowid];
                all = all && holds && !a.onReadable(c.rowid);
            }
            if (all)
                leaf.fits << i;
        }
        if (leaf.fits.isEmpty())
            continue;
        out << leaf;
        cellsOf << cells;
    }
    for (int k = 0; k < out.size(); ++k) {
        LooseLeaf& leaf = out[k];
        for (const LooseCell& c : std::as_const(cellsOf.at(k))) {
            LooseRow row;
            row.rowid = c.rowid;
            record(c.payload, &row.values, true);
            for (const int i : std::as_const(leaf.fits))
                row.contested = row.contested || offered[size_t(i)].value(c.rowid) > 1;
            leaf.rows << row;
        }
    }
    return out;
}

} // namespace qz::dao
