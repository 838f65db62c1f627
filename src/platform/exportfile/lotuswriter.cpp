// A Lotus 1-2-3 release 2 worksheet (.WK1), written here: no maintained library
// writes the format. Row 1 holds the field names, then one row per data row:
// texts as left-aligned labels in code page 936, 整数型 as integer cells, the other
// numbers as floating cells, 是否型 as the labels True and False, 日期时间型 as
// date serials (days from 1899-12-30, the time as the fraction) shown as dates.
// The format holds at most 8,192 rows and 256 columns; a larger table is refused
// before anything is written.
//
// Records: a 16-bit opcode, a 16-bit length, the body; all little-endian.

#include "bufferedfile.h"
#include "gbkcodec.h"
#include "tablewriter.h"

#include <QDate>

#include <cstring>

namespace qz::exportfile {

namespace {

constexpr int MaxRows = 8192; // the heading row included
constexpr int MaxColumns = 256;

enum Opcode : quint16 {
    Bof = 0x0000,
    Eof = 0x0001,
    Dimensions = 0x0006,
    ColumnWidth = 0x0008,
    IntegerCell = 0x000D,
    NumberCell = 0x000E,
    LabelCell = 0x000F,
};

// Cell format byte: bit 7 protection, bits 6-4 the kind (7 special), bits 3-0
// the special format: 0xFF the worksheet's default (general, as 1-2-3 writes an
// unformatted cell), 0x79 the long international date. The date formats show
// the day only; the serial keeps the time.
constexpr quint8 GeneralFormat = 0xFF;
constexpr quint8 DateFormat = 0x79;

class LotusWriter final : public TableWriter
{
public:
    void check(const QList<ExportField> &fields, qint64 rowCount) override
    {
        if (rowCount + 1 > MaxRows || fields.size() > MaxColumns)
            throw ExportFailure{QStringLiteral("Lotus WK1 工作表最多 %1 行、%2 列，本表有 %3 行、%4 列：请选择其他格式。")
                                    .arg(MaxRows)
                                    .arg(MaxColumns)
                                    .arg(rowCount + 1)
                                    .arg(fields.size())};
        m_rowCount = rowCount;
    }

    void open(const QString &path, const QString &, const QList<ExportField> &fields) override
    {
        m_fields = fields;
        m_file.open(path);
        record(Bof, 2);
        put16(0x0406);
        record(Dimensions, 8);
        put16(0);
        put16(0);
        put16(quint16(fields.size() - 1));
        put16(quint16(m_rowCount));
        for (int k = 0; k < fields.size(); ++k) {
            const ExportField &f = fields.at(k);
            record(ColumnWidth, 3);
            put16(quint16(k));
            m_buffer += char(f.type == FieldType::Text ? qBound(9, f.length, 40) : 12);
        }
        for (int k = 0; k < fields.size(); ++k)
            label(k, 0, fields.at(k).name, 0);
    }

    void writeRow(const QList<CellValue> &values, qint64 rowNumber) override
    {
        const int row = int(rowNumber);
        for (int k = 0; k < values.size(); ++k) {
            const CellValue &v = values.at(k);
            switch (v.kind) {
            case CellValue::Kind::Null: break;
            case CellValue::Kind::Text: label(k, row, v.text, rowNumber); break;
            case CellValue::Kind::Integer:
                if (m_fields.at(k).type == FieldType::Integer) {
                    cellHeader(IntegerCell, 7, GeneralFormat, k, row);
                    put16(quint16(qint16(v.integer)));
                } else {
                    number(k, row, double(v.integer), GeneralFormat);
                }
                break;
            case CellValue::Kind::Number: number(k, row, v.number, GeneralFormat); break;
            case CellValue::Kind::Boolean:
                label(k, row, v.boolean ? QStringLiteral("True") : QStringLiteral("False"), rowNumber);
                break;
            case CellValue::Kind::DateTime: {
                const double serial = double(QDate(1899, 12, 30).daysTo(v.date)) + v.time.msecsSinceStartOfDay() / 86400000.0;
                number(k, row, serial, DateFormat);
                break;
            }
            }
        }
        m_file.flushWhenFull();
    }

    void finish() override
    {
        record(Eof, 0);
        m_file.close();
    }

    void abandon() override { m_file.abandon(); }

private:
    void put16(quint16 v)
    {
        m_buffer += char(v & 0xFF);
        m_buffer += char(v >> 8);
    }

    void record(quint16 opcode, quint16 length)
    {
        put16(opcode);
        put16(length);
    }

    void cellHeader(quint16 opcode, quint16 length, quint8 format, int col, int row)
    {
        record(opcode, length);
        m_buffer += char(format);
        put16(quint16(col));
        put16(quint16(row));
    }

    void number(int col, int row, double value, quint8 format)
    {
        cellHeader(NumberCell, 13, format, col, row);
        char bytes[8];
        std::memcpy(bytes, &value, 8); // IEEE 754, little-endian like the file
        m_buffer.append(bytes, 8);
    }

    void label(int col, int row, const QString &text, qint64 rowNumber)
    {
        m_bytes.clear();
        const qsizetype bad = m_gbk.encode(text, m_bytes);
        if (bad >= 0)
            throw GbkFailure(text, bad, rowNumber, col, m_fields.at(col).name);
        // The apostrophe prefix aligns the label left, as typed text is.
        cellHeader(LabelCell, quint16(5 + 1 + m_bytes.size() + 1), GeneralFormat, col, row);
        m_buffer += '\'';
        m_buffer += m_bytes;
        m_buffer += '\0';
    }

    QList<ExportField> m_fields;
    qint64 m_rowCount = 0;
    BufferedFile m_file;
    QByteArray &m_buffer = m_file.bytes();
    QByteArray m_bytes;
    GbkCodec m_gbk;
};

} // namespace

std::unique_ptr<TableWriter> MakeLotusWriter()
{
    return std::make_unique<LotusWriter>();
}

} // namespace qz::exportfile
