// One dBASE III table (also what the FoxPro kinds write), by shapelib, marked as
// code page 936 (language driver 0x7A) and holding GBK bytes:
//   文本型 C(length, at most 254 bytes), 整数型 N(6,0), 长整型 N(11,0),
//   单精度型 and 双精度型 N(20,6), 货贝型 N(20,4), 是否型 L, 日期时间型 D (the day;
//   the time of day has no place in a D field).
// Names are cut to 10 bytes on a character and made unique by a digit.

#include "gbkcodec.h"
#include "tablewriter.h"

#include <shapefil.h>

#include <QFile>

#include <cstdio>

namespace qz::exportfile {

namespace {

constexpr int TooLong = 3163;
constexpr int NameBytes = 10;

// shapelib reports through hooks without a context pointer; one export runs at a
// time per thread, so a thread's own record of the first failure will do.
thread_local bool t_ioFailed = false;
thread_local QString t_libraryError;

SAOffset CheckedWrite(void *p, SAOffset size, SAOffset nmemb, SAFile file)
{
    const SAOffset written = std::fwrite(p, size, nmemb, reinterpret_cast<FILE *>(file));
    if (written != nmemb)
        t_ioFailed = true;
    return written;
}

int CheckedClose(SAFile file)
{
    const int r = std::fclose(reinterpret_cast<FILE *>(file));
    if (r != 0)
        t_ioFailed = true;
    return r;
}

int NoRemove(const char *)
{
    // shapelib removes a ".cpg" companion of the same name; the hidden name has none.
    return 0;
}

void RecordError(const char *message)
{
    if (t_libraryError.isEmpty())
        t_libraryError = QString::fromLocal8Bit(message);
}

struct Layout
{
    char type;
    int width;
    int decimals;
};

Layout LayoutOf(const ExportField &f)
{
    switch (f.type) {
    case FieldType::Text: return {'C', qMin(f.length, 254), 0};
    case FieldType::Integer: return {'N', 6, 0};
    case FieldType::Long: return {'N', 11, 0};
    case FieldType::Single:
    case FieldType::Double: return {'N', 20, 6};
    case FieldType::Currency: return {'N', 20, 4};
    case FieldType::Boolean: return {'L', 1, 0};
    case FieldType::DateTime: return {'D', 8, 0};
    }
    return {'C', qMin(f.length, 254), 0};
}

class DBaseWriter final : public TableWriter
{
public:
    ~DBaseWriter() override { abandon(); }

    void open(const QString &path, const QString &, const QList<ExportField> &fields) override
    {
        m_fields = fields;
        const QList<QByteArray> names = ShortFieldNames(fields, NameBytes);
        t_ioFailed = false;
        t_libraryError.clear();
        SAHooks hooks;
        SASetupDefaultHooks(&hooks);
        hooks.FWrite = CheckedWrite;
        hooks.FClose = CheckedClose;
        hooks.Remove = NoRemove;
        hooks.Error = RecordError;
        m_dbf = DBFCreateLL(QFile::encodeName(path).constData(), "LDID/122", &hooks);
        if (!m_dbf)
            throw failure();
        for (int k = 0; k < fields.size(); ++k) {
            const Layout l = LayoutOf(fields.at(k));
            m_widths.append(l.width);
            if (DBFAddNativeFieldType(m_dbf, names.at(k).constData(), l.type, l.width, l.decimals) < 0)
                throw failure();
        }
    }

    void writeRow(const QList<CellValue> &values, qint64 rowNumber) override
    {
        const int record = int(rowNumber - 1);
        for (int k = 0; k < values.size(); ++k) {
            const CellValue &v = values.at(k);
            int ok = 1;
            switch (v.kind) {
            case CellValue::Kind::Null: ok = DBFWriteNULLAttribute(m_dbf, record, k); break;
            case CellValue::Kind::Text: {
                m_bytes.clear();
                const qsizetype bad = m_gbk.encode(v.text, m_bytes);
                if (bad >= 0)
                    throw GbkFailure(v.text, bad, rowNumber, k, m_fields.at(k).name);
                if (m_bytes.size() > m_widths.at(k))
                    throw ExportFailure{EngineMessage(TooLong), TooLong, rowNumber, k};
                ok = DBFWriteStringAttribute(m_dbf, record, k, m_bytes.constData());
                break;
            }
            case CellValue::Kind::Integer:
                ok = DBFWriteDoubleAttribute(m_dbf, record, k, double(v.integer));
                break;
            case CellValue::Kind::Number: ok = DBFWriteDoubleAttribute(m_dbf, record, k, v.number); break;
            case CellValue::Kind::Boolean: ok = DBFWriteLogicalAttribute(m_dbf, record, k, v.boolean ? 'T' : 'F'); break;
            case CellValue::Kind::DateTime:
                // shapelib takes a D field's value only as the number YYYYMMDD.
                ok = DBFWriteDoubleAttribute(m_dbf, record, k,
                                             double(v.date.year() * 10000 + v.date.month() * 100 + v.date.day()));
                break;
            }
            if (!ok) {
                if (t_ioFailed || !t_libraryError.isEmpty())
                    throw failure();
                // A number wider than its N field.
                throw ExportFailure{EngineMessage(TooLong), TooLong, rowNumber, k};
            }
        }
        if (t_ioFailed)
            throw failure();
    }

    void finish() override
    {
        DBFClose(m_dbf);
        m_dbf = nullptr;
        if (t_ioFailed)
            throw failure();
    }

    void abandon() override
    {
        if (m_dbf) {
            DBFClose(m_dbf);
            m_dbf = nullptr;
        }
    }

private:
    static ExportFailure failure()
    {
        const QString detail = t_libraryError.isEmpty() ? QStringLiteral("磁盘已满或不能写入。") : t_libraryError;
        return ExportFailure{QStringLiteral("不能写入 dBASE 文件：%1").arg(detail)};
    }

    QList<ExportField> m_fields;
    QList<int> m_widths;
    DBFHandle m_dbf = nullptr;
    GbkCodec m_gbk;
    QByteArray m_bytes;
};

} // namespace

std::unique_ptr<TableWriter> MakeDBaseWriter()
{
    return std::make_unique<DBaseWriter>();
}

} // namespace qz::exportfile
