/*
 * Splits a finished PDF into one complete PDF per page by copying byte ranges, without decoding
 * its contents. SplitPdfPages reads the cross-reference table into a map of objects, has the small
 * text readers above it list the references in each dictionary, and then walks those references
 * from the document root once per page to find what that page needs. Objects keep their numbers,
 * so their text is copied unchanged and only the page tree, the table and its offset are written
 * anew. It knows one plain file layout; when a check of that layout fails, the result is an empty
 * list.
 */
#include "platform/print/pdfpages.h"

#include <QByteArrayView>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qz::print {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c)
{
    return isSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}'
        || c == '/' || c == '%';
}

void skipSpace(QByteArrayView s, qsizetype& pos)
{
    while (pos < s.size() && isSpace(s[pos]))
        ++pos;
}

// Reads an unsigned decimal number that must end at a delimiter or the end of the text: "12.5",
// "-3" and a number of more than 15 digits give nothing. The digit limit keeps the value within
// qint64. pos moves past leading space and digits even on failure, so callers that may need to go
// back read with a copy of it.
std::optional<qint64> readNumber(QByteArrayView s, qsizetype& pos)
{
    skipSpace(s, pos);
    const qsizetype start = pos;
    qint64 v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 15)
        v = v * 10 + (s[pos++] - '0');
    if (pos == start || (pos < s.size() && !isDelimiter(s[pos])))
        return std::nullopt;
    return v;
}

// Moves pos past the word only when it stands whole; on failure pos has passed the white space
// alone, so another read can be tried from there.
bool readWord(QByteArrayView s, qsizetype& pos, QByteArrayView word)
{
    skipSpace(s, pos);
    if (!s.sliced(pos).startsWith(word))
        return false;
    const qsizetype after = pos + word.size();
    if (after < s.size() && !isDelimiter(s[after]))
        return false;
    pos = after;
    return true;
}

// Where the name `key` stands as a key in text (not as the start of a longer name), or -1.
qsizetype keyAt(QByteArrayView text, QByteArrayView key)
{
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        const qsizetype after = at + key.size();
        if (after >= text.size() || isDelimiter(text[after]))
            return at;
    }
    return -1;
}

// Object number of the "n g R" that follows key. A direct value, such as a dictionary written in
// place, gives nothing.
std::optional<int> referenceAfter(QByteArrayView text, QByteArrayView key)
{
    qsizetype pos = keyAt(text, key);
    if (pos < 0)
        return std::nullopt;
    pos += key.size();
    const auto num = readNumber(text, pos);
    const auto gen = readNumber(text, pos);
    if (!num || !gen || !readWord(text, pos, "R"))
        return std::nullopt;
    return int(*num);
}

// Every "n g R" of text, strings skipped (a title may say anything).
std::vector<int> referencesIn(QByteArrayView text)
{
    std::vector<int> refs;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Parentheses nest inside a string and a backslash takes the next character out of the
        // count, so "(a \) 3 0 R)" ends at its last parenthesis and yields no reference.
        if (c == '(') {
            int depth = 0;
            for (; i < text.size(); ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            // A dictionary opening is stepped over as two characters, so its second "<" is not
            // taken for the start of a hex string, which would skip the references up to the next
            // ">".
            i += 2;
        } else if (c == '<') {
            i = text.indexOf('>', i);
            if (i < 0)
                break;
            // The character before must be a delimiter, so the digits at the end of a name such as
            // "/F1" start no number.
            ++i;
        } else if (c >= '0' && c <= '9' && (i == 0 || isDelimiter(text[i - 1]))) {
            qsizetype pos = i;
            const auto num = readNumber(text, pos);
            // The look ahead uses its own position: in "90 4 0 R" the 90 is followed by a number
            // but no R, so the scan resumes right after 90 and still finds "4 0 R".
            qsizetype after = pos;
            if (num && readNumber(text, after) && readWord(text, after, "R")) {
                refs.push_back(int(*num));
                i = after;
            } else {
                i = pos > i ? pos : i + 1;
            }
        } else {
            ++i;
        }
    }
    return refs;
}

// The name after key ("/Type /Page" gives "/Page").
QByteArrayView nameAfter(QByteArrayView text, QByteArrayView key)
{
    qsizetype pos = keyAt(text, key);
    if (pos < 0)
        return {};
    pos += key.size();
    skipSpace(text, pos);
    if (pos >= text.size() || text[pos] != '/')
        return {};
    qsizetype end = pos + 1;
    while (end < text.size() && !isDelimiter(text[end]))
        ++end;
    return text.sliced(pos, end - pos);
}

// One object in use, as offsets into the whole document. refs holds the references of the part
// before its stream only; dictEnd is set to the word "stream" itself.
struct Object {
    int num = 0;
    int gen = 0;
    qsizetype begin = 0;
    qsizetype end = 0;   // after its endobj and line end
    qsizetype dictEnd = 0; // where its stream's data begins (end for an object without one)
    std::vector<int> refs;
};

} // namespace

// Gives one document per entry of the page tree's /Kids, in that order, or an empty list when the
// layout is not the expected one.
QList<QByteArray> SplitPdfPages(const QByteArray& pdf)
{
    const QByteArrayView doc(pdf);
    const qsizetype startxref = doc.lastIndexOf(QByteArrayView("startxref"));
    if (startxref < 0)
        return {};
    qsizetype pos = startxref + 9;
    const auto xrefAt = readNumber(doc, pos);
    if (!xrefAt || *xrefAt <= 0 || *xrefAt >= startxref)
        return {};
    // The offset must lead to a table written as text; a cross-reference stream starts with an
    // object header and is refused here.
    pos = *xrefAt;
    if (!readWord(doc, pos, "xref"))
        return {};

    std::map<int, Object> objects;
    // Each turn reads one subsection: its first object number and count, then that many entries.
    // The bound on their sum keeps the object numbers within int.
    while (!readWord(doc, pos, "trailer")) {
        const auto first = readNumber(doc, pos);
        const auto count = readNumber(doc, pos);
        if (!first || !count || *first + *count > 10000000)
            return {};
        for (qint64 k = 0; k < *count; ++k) {
            const auto offset = readNumber(doc, pos);
            const auto gen = readNumber(doc, pos);
            skipSpace(doc, pos);
            if (!offset || !gen || pos >= doc.size())
                return {};
            const char type = doc[pos++];
            if (type == 'n')
                objects[int(*first + k)] = Object{int(*first + k), int(*gen), qsizetype(*offset), 0, 0, {}};
            else if (type != 'f')
                return {};
        }
    }
    const QByteArrayView trailer = doc.sliced(pos, startxref - pos);
    // A file updated in place or encrypted is not one this splitter knows.
    if (keyAt(trailer, "/Prev") >= 0 || keyAt(trailer, "/Encrypt") >= 0 || keyAt(trailer, "/XRefStm") >= 0)
        return {};
    qsizetype sizePos = keyAt(trailer, "/Size");
    if (sizePos < 0)
        return {};
    sizePos += 5;
    const auto size = readNumber(trailer, sizePos);
    const auto root = referenceAfter(trailer, "/Root");
    const auto info = referenceAfter(trailer, "/Info");
    // The new tables list numbers 0 up to /Size - 1, so an object numbered at or above /Size would
    // be copied without an entry to find it by.
    if (!size || !root || objects.empty() || objects.rbegin()->first >= *size)
        return {};

    // Each object runs to the next one (or the table): the writer leaves nothing between them.
    std::vector<Object*> inFileOrder;
    // Pointers into the map stay valid, since no object is added or removed from here on.
    for (auto& [num, object] : objects)
        inFileOrder.push_back(&object);
    std::sort(inFileOrder.begin(), inFileOrder.end(), [](const Object* a, const Object* b) { return a->begin < b->begin; });
    for (size_t k = 0; k < inFileOrder.size(); ++k) {
        Object& o = *inFileOrder[k];
        o.end = k + 1 < inFileOrder.size() ? inFileOrder[k + 1]->begin : qsizetype(*xrefAt);
        if (o.end <= o.begin)
            return {};
        const QByteArrayView text = doc.sliced(o.begin, o.end - o.begin);
        qsizetype at = 0;
        const auto num = readNumber(text, at);
        const auto gen = readNumber(text, at);
        // The table's word is not taken for it: the object's own "n g obj" must match its entry,
        // or the ranges cut from these offsets would be wrong.
        if (!num || *num != o.num || !gen || *gen != o.gen || !readWord(text, at, "obj"))
            return {};
        if (!text.trimmed().endsWith(QByteArrayView("endobj")))
            return {};
        o.dictEnd = o.end;
        // The word counts only after white space or ">" and before a line end, which passes over
        // "endstream" and most uses inside strings.
        for (qsizetype s = text.indexOf(QByteArrayView("stream"), at); s >= 0; s = text.indexOf(QByteArrayView("stream"), s + 1)) {
            const bool keyword = (s == 0 || isSpace(text[s - 1]) || text[s - 1] == '>') && s + 6 < text.size()
                && (text[s + 6] == '\n' || text[s + 6] == '\r');
            if (keyword) {
                o.dictEnd = o.begin + s;
                break;
            }
        }
        // Stream data is left out, as its bytes may look like a reference by chance and would drag
        // in objects no page needs.
        o.refs = referencesIn(doc.sliced(o.begin + at, o.dictEnd - o.begin - at));
    }
    // Throws for a number not in the map, so each caller checks that the object exists first.
    const auto dictOf = [&](int num) { const Object& o = objects.at(num); return doc.sliced(o.begin, o.dictEnd - o.begin); };

    if (!objects.count(*root))
        return {};
    const auto pagesNum = referenceAfter(dictOf(*root), "/Pages");
    if (!pagesNum || !objects.count(*pagesNum))
        return {};
    const Object& pages = objects.at(*pagesNum);
    const QByteArrayView pagesDict = dictOf(*pagesNum);
    const qsizetype kidsKey = keyAt(pagesDict, "/Kids");
    const qsizetype kidsOpen = kidsKey < 0 ? -1 : pagesDict.indexOf('[', kidsKey);
    const qsizetype kidsClose = kidsOpen < 0 ? -1 : pagesDict.indexOf(']', kidsOpen);
    const qsizetype countKey = keyAt(pagesDict, "/Count");
    if (kidsClose < 0 || countKey < kidsClose)
        return {}; // the count is rewritten after the kids: another order is not this writer's
    const std::vector<int> kids = referencesIn(pagesDict.sliced(kidsOpen, kidsClose - kidsOpen + 1));
    for (int kid : kids)
        if (!objects.count(kid) || nameAfter(dictOf(kid), "/Type") != QByteArrayView("/Page"))
            return {}; // a tree of page trees, or not a page at all
    qsizetype countAt = countKey + 6;
    skipSpace(pagesDict, countAt);
    qsizetype countEnd = countAt;
    const auto count = readNumber(pagesDict, countEnd);
    if (kids.empty() || !count || *count != qint64(kids.size()))
        return {};
    const std::set<int> allKids(kids.begin(), kids.end());

    // Whatever stands before the first object, the version line included, opens each page's
    // document unchanged.
    const QByteArrayView header = doc.first(inFileOrder.front()->begin);
    QList<QByteArray> result;
    for (int kid : kids) {
        // keep ends up as the objects reachable from the root and the info dictionary for this
        // page. It also stops the walk on cycles, such as a page's /Parent leading back to the
        // page tree. Objects that pages share, fonts for instance, are copied into each document.
        std::set<int> keep;
        std::vector<int> todo{*root};
        if (info)
            todo.push_back(*info);
        while (!todo.empty()) {
            const int num = todo.back();
            todo.pop_back();
            if (!objects.count(num) || !keep.insert(num).second)
                continue; // a reference to nothing reads as null, as it did in the whole document
            // From the page tree its kids are not followed, or each page would bring in all the
            // others; its other references are, since pages may inherit from it. The one page
            // wanted is put back just below.
            for (int ref : objects.at(num).refs)
                if (num != *pagesNum || !allKids.count(ref))
                    todo.push_back(ref);
            if (num == *pagesNum)
                todo.push_back(kid);
        }

        QByteArray out;
        out.reserve(pdf.size());
        out.append(header);
        std::map<int, qsizetype> offsets;
        for (const Object* o : inFileOrder) {
            if (!keep.count(o->num))
                continue;
            // Noted before the bytes are appended, as the new table needs where the object starts
            // in this document.
            offsets[o->num] = out.size();
            if (o->num != *pagesNum) {
                out.append(doc.sliced(o->begin, o->end - o->begin));
                continue;
            }
            // The page tree of this page alone.
            out.append(doc.sliced(pages.begin, kidsOpen));
            // With "/Kids [ 3 0 R 5 0 R ] /Count 2" and page 5, the pieces join to "/Kids [ 5 0 R
            // ] /Count 1"; the text before, between and after these two values is copied as it
            // stood.
            out.append("[ " + QByteArray::number(kid) + ' ' + QByteArray::number(objects.at(kid).gen) + " R ]");
            out.append(doc.sliced(pages.begin + kidsClose + 1, countAt - kidsClose - 1));
            out.append("1");
            out.append(doc.sliced(pages.begin + countEnd, pages.end - pages.begin - countEnd));
        }
        const qsizetype xref = out.size();
        out.append("xref\n0 " + QByteArray::number(*size) + '\n');
        // Objects left out are free, chained in order from object 0 as the format wants.
        std::vector<int> freeNums{0};
        for (int n = 1; n < *size; ++n)
            if (!offsets.count(n))
                freeNums.push_back(n);
        // freeNums starts with object 0, so the first free entry points at index 1. With /Size 6
        // and objects 1, 2 and 5 kept, the free numbers are 0, 3 and 4: 0 points to 3, 3 to 4, and
        // 4, the last, back to 0.
        size_t nextFree = 1;
        for (int n = 0; n < *size; ++n) {
            if (const auto it = offsets.find(n); it != offsets.end()) {
                // Readers find an entry by multiplying, so each must be exactly 20 bytes: ten
                // digits, a space, five digits, and four characters with the line end. Offset 17
                // becomes "0000000017 00000 n " and a newline.
                out.append(QByteArray::number(it->second).rightJustified(10, '0') + ' '
                           + QByteArray::number(objects.at(n).gen).rightJustified(5, '0') + " n \n");
            } else {
                const int next = nextFree < freeNums.size() ? freeNums[nextFree] : 0;
                ++nextFree;
                out.append(QByteArray::number(next).rightJustified(10, '0') + (n == 0 ? " 65535 f \n" : " 00001 f \n"));
            }
        }
        out.append("trailer");
        // The old trailer still holds, because /Size, /Root and /Info name numbers that have not
        // changed.
        out.append(trailer);
        out.append("startxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
        result.append(std::move(out));
    }
    return result;
}

} // namespace qz::print
