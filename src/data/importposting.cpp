#include "data/importposting.h"

#include "data/reporter.h"
#include "data/errorreport.h"
#include "data/mainframe.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "data/stockqty.h"
#include "platform/dao/recordset.h"

namespace qz::data {

ImportedStockLine ImportedStockLine::fromRecordset(dao::Recordset& rs)
{
    const auto value = [&rs](const char* column) {
        const QString name = QString::fromUtf8(column);
        return rs.fieldIndex(name) >= 0 ? rs.field(name).value() : QVariant();
    };
    ImportedStockLine l;
    l.name = value("名称");
    l.guiGe = value("规格");
    l.origin = value("产地");
    l.unit = value("单位");
    l.quantity = value("数量");
    l.costPrice = value("进价");
    l.salePrice = value("售价");
    l.salePrice2 = value("售价2");
    l.unitPrice = value("单价");
    l.retailPrice = value("零售价");
    l.batch = value("批号");
    l.expiry = value("效期");
    l.approvalNumber = value("批准文号");
    l.maker = value("生产企业");
    l.dosageForm = value("剂型");
    l.packing = value("包装规格");
    return l;
}

bool PostImportedStockLine(qint16 iPostMode, const QString& sKuFang, const QString& sBianHao, const QString& sPiHao,
                           double dblShuLiang, const ImportedStockLine& rsLine, const QDate& dtDate)
{
    dao::Recordset* stock = nullptr;
    try {
        stock = &SharedRecordset(Shared().StockRs);
        const QString codeIndex = QStringLiteral("编号");
        if (stock->index() != codeIndex)
            stock->setIndex(codeIndex);
        const QString key = StockBatchKeyWithoutPrice(sKuFang, sBianHao, sPiHao);

        if (stock->seek(QStringLiteral("="), key)) {
            if (!StockRowIsBatch(*stock, sKuFang, sBianHao, sPiHao, std::nullopt)) {
                Alert(StockKeyCollisionText(sKuFang, sBianHao, sPiHao), 3000,
                                     AlertSound::Stop);
                return false;
            }
            stock->edit();
            const QVariant held = stock->field(QStringLiteral("数量")).value();
            const double current = held.isNull() ? 0.0 : held.toDouble();
            double next = dblShuLiang;
            if (iPostMode == -1)
                next = current + dblShuLiang;
            else if (iPostMode == 0)
                next = current - dblShuLiang;
            stock->field(QStringLiteral("数量")).setValue(next);
            stock->update();
            return true;
        }

        QString looseUnit;
        const double qty = ToLooseQty(sBianHao, rsLine.unit.toString(), rsLine.quantity.toDouble(), looseUnit);
        const auto set = [stock](const char* column, const QVariant& value) {
            stock->field(QString::fromUtf8(column)).setValue(value);
        };
        stock->addNew();
        set("Index", key);
        set("库房", sKuFang);
        set("编号", sBianHao);
        set("条码", QStringLiteral("Null"));
        set("名称", rsLine.name);
        set("规格", rsLine.guiGe);
        set("产地", rsLine.origin);
        set("数量", iPostMode == 0 ? -qty : qty);
        set("进价", rsLine.costPrice);
        set("售价", iPostMode == 0 ? rsLine.unitPrice : rsLine.salePrice);
        set("售价2", iPostMode == 0 ? rsLine.unitPrice : rsLine.salePrice2);
        set("零售价", rsLine.retailPrice);
        set("批号", rsLine.batch);
        set("效期", rsLine.expiry);
        set("批准文号", rsLine.approvalNumber);
        set("生产企业", rsLine.maker);
        set("剂型", rsLine.dosageForm);
        set("包装规格", rsLine.packing);
        set("单位", looseUnit.isNull() ? QVariant() : QVariant(looseUnit));
        set("进货日期", dtDate.isValid() ? QVariant(dtDate) : QVariant());
        stock->update();
        stock->setBookmark(stock->lastModified());
        return true;
    } catch (...) {
        CancelEditAndShowError(stock);
        return false;
    }
}

} // namespace qz::data
