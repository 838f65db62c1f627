// One .xlsx workbook by libxlsxwriter in constant-memory mode (rows streamed to
// disk, so a long list costs no more memory than a short one): one sheet named
// after the file, the field names as its first row, then typed cells: texts stay
// texts ("0101001" keeps its zero), numbers are numbers, 是否型 are Booleans and
// 日期时间型 are dates shown as yyyy-mm-dd (with the time when it is not midnight).

#include "tablewriter.h"

#include <xlsxwriter.h>

#include <QFile>

#include <cstring>

namespace qz::exportfile {

namespace {

constexpr qint64 MaxRows = 1048576; // the heading row included

// A sheet's name: at most 31 characters, none of []:*?/\ and no apostrophe at
// either end; Excel reserves "History".
QString SheetName(const QString &tableName)
{
    QString name;
    int count = 0;
    for (qsizetype i = 0; i < tableName.size() && count < 31; ++i, ++count) {
        QChar c = tableName.at(i);
        if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = u'_';
        name += c;
        if (c.isHighSurrogate() && i + 1 < tableName.size())
            name += tableName.at(++i);
    }
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.endsWith(u'\''))
        name[name.size() - 1] = u'_';
    if (name.compare(u"History", Qt::CaseInsensitive) == 0)
        name += u'_';
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

class ExcelWriter final : public TableWriter
{
public:
    ~ExcelWriter() override { abandon(); }

    void check(const QList<ExportField> &fields, qint64 rowCount) override
    {
        if (rowCount + 1 > MaxRows || fields.size() > 16384)
            throw ExportFailure{QStringLiteral("Excel 工作表最多 %1 行、16384 列，请分批导出。").arg(MaxRows)};
    }

    void open(const QString &path, const QString &tableName, const QList<ExportField> &fields) override
    {
        lxw_workbook_options options;
        std::memset(&options, 0, sizeof options);
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            throw ExportFailure{QStringLiteral("不能创建 Excel 文件。")};
        m_sheet = workbook_add_worksheet(m_book, SheetName(tableName).toUtf8().constData());
        if (!m_sheet)
            throw ExportFailure{QStringLiteral("不能创建工作表“%1”。").arg(SheetName(tableName))};
        m_date = workbook_add_format(m_book);
        format_set_num_format(m_date, "yyyy-mm-dd");
        m_dateTime = workbook_add_format(m_book);
        format_set_num_format(m_dateTime, "yyyy-mm-dd hh:mm:ss");
        lxw_format *heading = workbook_add_format(m_book);
        format_set_bold(heading);
        for (int k = 0; k < fields.size(); ++k) {
            const ExportField &f = fields.at(k);
            check(worksheet_write_string(m_sheet, 0, lxw_col_t(k), f.name.toUtf8().constData(), heading));
            const double width = f.type == FieldType::Text ? qBound(8, f.length, 40) : 12;
            check(worksheet_set_column(m_sheet, lxw_col_t(k), lxw_col_t(k), width, nullptr));
        }
    }

    void writeRow(const QList<CellValue> &values, qint64 rowNumber) override
    {
        const lxw_row_t row = lxw_row_t(rowNumber);
        for (int k = 0; k < values.size(); ++k) {
            const CellValue &v = values.at(k);
            const lxw_col_t col = lxw_col_t(k);
            switch (v.kind) {
            case CellValue::Kind::Null: break;
            case CellValue::Kind::Text:
                m_utf8 = v.text.toUtf8();
                check(worksheet_write_string(m_sheet, row, col, m_utf8.constData(), nullptr));
                break;
            case CellValue::Kind::Integer: check(worksheet_write_number(m_sheet, row, col, double(v.integer), nullptr)); break;
            case CellValue::Kind::Number: check(worksheet_write_number(m_sheet, row, col, v.number, nullptr)); break;
            case CellValue::Kind::Boolean: check(worksheet_write_boolean(m_sheet, row, col, v.boolean, nullptr)); break;
            case CellValue::Kind::DateTime: {
                lxw_datetime dt{v.date.year(), v.date.month(), v.date.day(), v.time.hour(), v.time.minute(),
                                double(v.time.second())};
                check(worksheet_write_datetime(m_sheet, row, col, &dt, v.hasTime() ? m_dateTime : m_date));
                break;
            }
            }
        }
    }

    void finish() override
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        check(workbook_close(book));
    }

    void abandon() override
    {
        if (m_book) {
            // Closing writes the (unwanted) file and frees everything; the file is
            // removed by the caller.
            workbook_close(m_book);
            m_book = nullptr;
        }
    }

private:
    static void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR)
            throw ExportFailure{QStringLiteral("不能写入 Excel 文件：%1").arg(QString::fromUtf8(lxw_strerror(error)))};
    }

    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
    QByteArray m_utf8;
};

} // namespace

std::unique_ptr<TableWriter> MakeExcelWriter()
{
    return std::make_unique<ExcelWriter>();
}

} // namespace qz::exportfile
