// Delimited text: the field names, then one line per row; "," between fields,
// names and texts in double quotes (a quote inside doubled), numbers bare, dates
// yyyy-MM-dd (with " HH:mm:ss" when the time is not midnight), Booleans True or
// False, an empty field for a Null. CRLF after every line, code page 936, no BOM.

#include "bufferedfile.h"
#include "gbkcodec.h"
#include "tablewriter.h"

#include "platform/runtime/format.h"

namespace qz::exportfile {

namespace {

class TextWriter final : public TableWriter
{
public:
    void open(const QString &path, const QString &, const QList<ExportField> &fields) override
    {
        m_fields = fields;
        m_file.open(path);
        for (int k = 0; k < fields.size(); ++k) {
            if (k > 0)
                m_buffer += ',';
            appendQuoted(fields.at(k).name, 0, k);
        }
        m_buffer += "\r\n";
    }

    void writeRow(const QList<CellValue> &values, qint64 rowNumber) override
    {
        for (int k = 0; k < values.size(); ++k) {
            if (k > 0)
                m_buffer += ',';
            const CellValue &v = values.at(k);
            switch (v.kind) {
            case CellValue::Kind::Null: break;
            case CellValue::Kind::Text: appendQuoted(v.text, rowNumber, k); break;
            case CellValue::Kind::Integer: m_buffer += QByteArray::number(v.integer); break;
            case CellValue::Kind::Number: m_buffer += rt::NumberText(v.number).toLatin1(); break;
            case CellValue::Kind::Boolean: m_buffer += v.boolean ? "True" : "False"; break;
            case CellValue::Kind::DateTime:
                m_buffer += v.date.toString(u"yyyy-MM-dd").toLatin1();
                if (v.hasTime())
                    m_buffer += ' ' + v.time.toString(u"HH:mm:ss").toLatin1();
                break;
            }
        }
        m_buffer += "\r\n";
        m_file.flushWhenFull();
    }

    void finish() override
    {
        m_file.close();
    }

    void abandon() override { m_file.abandon(); }

private:
    void appendQuoted(const QString &text, qint64 row, int field)
    {
        m_buffer += '"';
        const qsizetype start = m_buffer.size();
        const qsizetype bad = m_gbk.encode(text, m_buffer);
        if (bad >= 0)
            throw GbkFailure(text, bad, row, field, m_fields.at(field).name);
        if (m_buffer.indexOf('"', start) >= 0) {
            QByteArray tail = m_buffer.mid(start);
            tail.replace('"', "\"\"");
            m_buffer.truncate(start);
            m_buffer += tail;
        }
        m_buffer += '"';
    }

    QList<ExportField> m_fields;
    BufferedFile m_file;
    QByteArray &m_buffer = m_file.bytes();
    GbkCodec m_gbk;
};

} // namespace

std::unique_ptr<TableWriter> MakeTextWriter()
{
    return std::make_unique<TextWriter>();
}

} // namespace qz::exportfile
