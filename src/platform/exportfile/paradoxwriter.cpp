// One Paradox table by pxlib, marked as code page 936. pxlib's own recoding loses
// Chinese text, so it stays off and the writer hands it GBK bytes itself.
//   文本型 A(length, at most 255 bytes), 整数型 S, 长整型 I, 单精度型 and 双精度型 N,
//   货贝型 $, 是否型 L, 日期时间型 D (the day; Paradox 3 and 4 have no time stamps).
// Names are cut to 25 bytes on a character and made unique by a digit.
//
// pxlib moves its file position around every byte it writes (a new data block is written
// a byte at a time, and the header again after every record), and on a plain FILE each of
// those moves is a system call: tens of millions for a long list. The library writes
// through a stream of our own instead, which keeps the parts of the file in use in memory
// and writes them out a chunk at a time.

#include "gbkcodec.h"
#include "tablewriter.h"

// pxlib's header declares its C functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>

namespace qz::exportfile {

namespace {

constexpr int TooLong = 3163;
constexpr int NameBytes = 25;
constexpr int TableNameBytes = 79;
constexpr long SdnOfDayZero = 1721425; // the serial day number of 1 January of year 0

struct ParadoxError
{
    QString text;
};

void RecordError(pxdoc_t *, int type, const char *message, void *data)
{
    auto *error = static_cast<ParadoxError *>(data);
    if (type != PX_Warning && error->text.isEmpty())
        error->text = QString::fromLocal8Bit(message);
}

// A file seen through a few chunks held in memory: reads and writes touch the chunks, the
// least recently used dirty chunk goes to disk when the cache is full, and close() writes
// the rest. Offered to pxlib as a FILE (fopencookie), so the library needs no change.
class ChunkedFile
{
public:
    static constexpr qint64 ChunkBytes = 256 * 1024;
    static constexpr int CachedChunks = 8;

    explicit ChunkedFile(int fd) : m_fd(fd) {}
    ~ChunkedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    FILE *open()
    {
        cookie_io_functions_t io{};
        io.read = [](void *c, char *buf, size_t n) -> ssize_t { return static_cast<ChunkedFile *>(c)->read(buf, n); };
        io.write = [](void *c, const char *buf, size_t n) -> ssize_t {
            return static_cast<ChunkedFile *>(c)->write(buf, n);
        };
        io.seek = [](void *c, off64_t *offset, int whence) -> int {
            return static_cast<ChunkedFile *>(c)->seek(offset, whence);
        };
        io.close = [](void *c) -> int { return static_cast<ChunkedFile *>(c)->flush() ? 0 : -1; };
        return fopencookie(this, "w+", io);
    }

    // The first failure to write or read the file (0: none).
    int error() const { return m_errno; }

private:
    struct Chunk
    {
        qint64 index;
        QByteArray bytes;
        bool dirty = false;
    };

    Chunk *chunk(qint64 index)
    {
        for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it) {
            if (it->index == index) {
                m_chunks.splice(m_chunks.begin(), m_chunks, it);
                return &m_chunks.front();
            }
        }
        if (int(m_chunks.size()) >= CachedChunks) {
            if (!writeOut(m_chunks.back()))
                return nullptr;
            m_chunks.pop_back();
        }
        Chunk c{index, QByteArray(ChunkBytes, '\0')};
        const qint64 start = index * ChunkBytes;
        if (start < m_onDisk) {
            const qint64 want = qMin(ChunkBytes, m_onDisk - start);
            qint64 got = 0;
            while (got < want) {
                const ssize_t r = ::pread(m_fd, c.bytes.data() + got, size_t(want - got), off_t(start + got));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0)
                    return fail(r < 0 ? errno : EIO), nullptr;
                got += r;
            }
        }
        m_chunks.push_front(std::move(c));
        return &m_chunks.front();
    }

    bool writeOut(Chunk &c)
    {
        if (!c.dirty)
            return true;
        const qint64 start = c.index * ChunkBytes;
        const qint64 length = qMin(ChunkBytes, m_size - start);
        qint64 done = 0;
        while (done < length) {
            const ssize_t w = ::pwrite(m_fd, c.bytes.constData() + done, size_t(length - done), off_t(start + done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return fail(w < 0 ? errno : EIO);
            done += w;
        }
        c.dirty = false;
        m_onDisk = qMax(m_onDisk, start + length);
        return true;
    }

    bool fail(int number)
    {
        if (!m_errno)
            m_errno = number ? number : EIO;
        errno = m_errno;
        return false;
    }

    ssize_t read(char *buf, size_t n)
    {
        size_t done = 0;
        while (done < n && m_pos < m_size) {
            Chunk *c = chunk(m_pos / ChunkBytes);
            if (!c)
                return -1;
            const qint64 at = m_pos % ChunkBytes;
            const qint64 take = std::min({qint64(n - done), ChunkBytes - at, m_size - m_pos});
            std::memcpy(buf + done, c->bytes.constData() + at, size_t(take));
            done += size_t(take);
            m_pos += take;
        }
        return ssize_t(done);
    }

    ssize_t write(const char *buf, size_t n)
    {
        size_t done = 0;
        while (done < n) {
            Chunk *c = chunk(m_pos / ChunkBytes);
            if (!c)
                return done ? ssize_t(done) : -1;
            const qint64 at = m_pos % ChunkBytes;
            const qint64 put = qMin(qint64(n - done), ChunkBytes - at);
            std::memcpy(c->bytes.data() + at, buf + done, size_t(put));
            c->dirty = true;
            done += size_t(put);
            m_pos += put;
            m_size = qMax(m_size, m_pos);
        }
        return ssize_t(n);
    }

    int seek(off64_t *offset, int whence)
    {
        qint64 to = *offset;
        if (whence == SEEK_CUR)
            to += m_pos;
        else if (whence == SEEK_END)
            to += m_size;
        if (to < 0) {
            errno = EINVAL;
            return -1;
        }
        m_pos = to;
        *offset = to;
        return 0;
    }

    bool flush()
    {
        bool ok = !m_errno;
        for (Chunk &c : m_chunks)
            ok = writeOut(c) && ok;
        return ok;
    }

    int m_fd;
    std::list<Chunk> m_chunks; // most recently used first
    qint64 m_pos = 0, m_size = 0, m_onDisk = 0;
    int m_errno = 0;
};

struct Layout
{
    char type;
    int length;
};

Layout LayoutOf(const ExportField &f)
{
    switch (f.type) {
    case FieldType::Text: return {pxfAlpha, qMin(f.length, 255)};
    case FieldType::Integer: return {pxfShort, 2};
    case FieldType::Long: return {pxfLong, 4};
    case FieldType::Single:
    case FieldType::Double: return {pxfNumber, 8};
    case FieldType::Currency: return {pxfCurrency, 8};
    case FieldType::Boolean: return {pxfLogical, 1};
    case FieldType::DateTime: return {pxfDate, 4};
    }
    return {pxfAlpha, qMin(f.length, 255)};
}

class ParadoxWriter final : public TableWriter
{
public:
    ~ParadoxWriter() override { abandon(); }

    void open(const QString &path, const QString &tableName, const QList<ExportField> &fields) override
    {
        static std::once_flag booted;
        std::call_once(booted, [] { PX_boot(); });

        m_fields = fields;
        const QList<QByteArray> names = ShortFieldNames(fields, NameBytes);
        m_doc = PX_new3(RecordError, nullptr, nullptr, nullptr, &m_error);
        if (!m_doc)
            throw failure();
        auto *defs = static_cast<pxfield_t *>(m_doc->malloc(m_doc, sizeof(pxfield_t) * fields.size(), "fields"));
        if (!defs)
            throw failure();
        int offset = 0;
        for (int k = 0; k < fields.size(); ++k) {
            const Layout l = LayoutOf(fields.at(k));
            defs[k].px_fname = PX_strdup(m_doc, names.at(k).constData());
            defs[k].px_ftype = l.type;
            defs[k].px_flen = l.length;
            defs[k].px_fdc = 0;
            m_offsets.append(offset);
            m_lengths.append(l.length);
            offset += l.length;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            m_error.text = QString::fromLocal8Bit(std::strerror(errno));
            throw failure();
        }
        m_file = std::make_unique<ChunkedFile>(fd);
        m_fp = m_file->open();
        if (!m_fp)
            throw failure();
        // From here the definitions belong to the document.
        if (PX_create_fp(m_doc, defs, int(fields.size()), m_fp, pxfFileTypNonIndexDB) < 0)
            throw failure();
        m_created = true;
        PX_set_value(m_doc, "codepage", 936);
        QByteArray table = m_gbk.truncated(tableName, TableNameBytes);
        if (table.isEmpty())
            table = "table";
        PX_set_tablename(m_doc, table.constData());
        m_record.resize(offset);
    }

    void writeRow(const QList<CellValue> &values, qint64 rowNumber) override
    {
        std::memset(m_record.data(), 0, m_record.size()); // all zero: every field Null
        for (int k = 0; k < values.size(); ++k) {
            const CellValue &v = values.at(k);
            char *at = m_record.data() + m_offsets.at(k);
            const int length = m_lengths.at(k);
            switch (v.kind) {
            case CellValue::Kind::Null: break;
            case CellValue::Kind::Text: {
                m_bytes.clear();
                const qsizetype bad = m_gbk.encode(v.text, m_bytes);
                if (bad >= 0)
                    throw GbkFailure(v.text, bad, rowNumber, k, m_fields.at(k).name);
                if (m_bytes.size() > length)
                    throw ExportFailure{EngineMessage(TooLong), TooLong, rowNumber, k};
                if (!m_bytes.isEmpty())
                    PX_put_data_alpha(m_doc, at, length, m_bytes.data());
                break;
            }
            case CellValue::Kind::Integer:
                if (m_fields.at(k).type == FieldType::Integer)
                    PX_put_data_short(m_doc, at, length, short(v.integer));
                else
                    PX_put_data_long(m_doc, at, length, int(v.integer));
                break;
            case CellValue::Kind::Number: PX_put_data_double(m_doc, at, length, v.number); break;
            case CellValue::Kind::Boolean: PX_put_data_byte(m_doc, at, length, v.boolean ? 1 : 0); break;
            case CellValue::Kind::DateTime:
                PX_put_data_long(m_doc, at, length,
                                 int(PX_GregorianToSdn(v.date.year(), v.date.month(), v.date.day()) - SdnOfDayZero));
                break;
            }
        }
        if (PX_put_record(m_doc, m_record.data()) < 0 || !m_error.text.isEmpty())
            throw failure();
    }

    void finish() override
    {
        pxdoc_t *doc = m_doc;
        m_doc = nullptr;
        PX_close(doc);
        PX_delete(doc);
        const bool closed = std::fclose(m_fp) == 0;
        m_fp = nullptr;
        if (m_error.text.isEmpty() && (!closed || m_file->error()))
            m_error.text = QString::fromLocal8Bit(std::strerror(m_file->error() ? m_file->error() : errno));
        m_file.reset();
        if (!m_error.text.isEmpty())
            throw failure();
    }

    void abandon() override
    {
        if (m_doc) {
            if (m_created)
                PX_close(m_doc);
            PX_delete(m_doc);
            m_doc = nullptr;
        }
        if (m_fp) {
            // The file is removed after a failure: what its last chunks held no longer matters.
            std::fclose(m_fp);
            m_fp = nullptr;
        }
        m_file.reset();
    }

private:
    ExportFailure failure() const
    {
        const QString detail = m_error.text.isEmpty() ? QStringLiteral("磁盘已满或不能写入。") : m_error.text;
        return ExportFailure{QStringLiteral("不能写入 Paradox 文件：%1").arg(detail)};
    }

    QList<ExportField> m_fields;
    QList<int> m_offsets;
    QList<int> m_lengths;
    pxdoc_t *m_doc = nullptr;
    std::unique_ptr<ChunkedFile> m_file;
    FILE *m_fp = nullptr;
    bool m_created = false;
    ParadoxError m_error;
    QByteArray m_record;
    QByteArray m_bytes;
    GbkCodec m_gbk;
};

} // namespace

std::unique_ptr<TableWriter> MakeParadoxWriter()
{
    return std::make_unique<ParadoxWriter>();
}

} // namespace qz::exportfile
