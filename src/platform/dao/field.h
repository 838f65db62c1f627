#pragma once

// A field of a recordset's current row, by position: name, type, size and a value that
// may be Null. setValue() is allowed between addNew()/edit() and update() and checks the
// value against the column (3421). The strict accessors (toDouble() …) refuse a Null with
// error 94, as assigning a Null to a plain number would.

#include "fieldinfo.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace qz::dao {

class Recordset;

class Field
{
public:
    QString name() const;
    FieldType type() const;
    int size() const;
    bool required() const;
    bool updatable() const;

    QVariant value() const;
    bool isNull() const { return value().isNull(); }
    void setValue(const QVariant &value);

    double toDouble() const;
    int toInt() const;
    qint64 toLongLong() const;
    bool toBool() const;
    QString toString() const;
    QDateTime toDateTime() const;
    QDate toDate() const;

private:
    friend class Recordset;
    friend class Fields;
    Field(Recordset *rs, int index)
        : m_rs(rs)
        , m_index(index)
    {
    }
    QVariant strictValue() const;

    Recordset *m_rs;
    int m_index;
};

// The fields of a recordset in column order; an unknown name is error 3265.
class Fields
{
public:
    int count() const;
    Field operator[](int index) const;
    Field operator[](const QString &name) const;
    bool contains(const QString &name) const;

private:
    friend class Recordset;
    explicit Fields(Recordset *rs)
        : m_rs(rs)
    {
    }
    Recordset *m_rs;
};

} // namespace qz::dao
