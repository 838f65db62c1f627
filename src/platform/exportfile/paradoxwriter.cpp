// One Paradox table by pxlib, marked as code page 936. pxlib's own recoding loses
// Chinese text, so it stays off and the writer hands it GBK bytes itself.
//   文本型 A(length, at most 255 bytes), 整数型 S, 长整型 I, 单精度型 and 双精度型 N,
//   货贝型 $, 是否型 L, 日期时间型 D (the day; Paradox 3 and 4 have no time stamps).
// Names are cut to 25 bytes on a character and made unique by a digit.

#include "gbkcodec.h"
#include "tablewriter.h"

// pxlib's header declares its C functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <QFile>

#include <cstring>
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
        // From here the definitions belong to the document.
        if (PX_create_file(m_doc, defs, int(fields.size()), QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0)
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
