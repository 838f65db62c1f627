// The rules of the three drug category levels (大类 `Prod_Dept`, 中类 `Prod_Type`, 小类
// `Prod_Seek`) and of the drug-code picker, without widgets: which rows a level shows, the
// filter of a level under its chosen parents, the code-length check of the code box and the
// next free drug code under a 小类. The category window reads its boxes and calls these.
//
// A drug code is the 大类 code (1 character), the 中类 code (1), the 小类 code (2) and a
// serial of three digits: seven characters, as the catalogue demands.
#pragma once

#include "lists/stockrules.h"

#include <QString>
#include <QStringList>

namespace qz::dao { class Database; }

namespace qz::masterdata {

enum class CategoryLevel { DaLei = 0, ZhongLei = 1, XiaoLei = 2 };

// "Prod_Dept", "Prod_Type", "Prod_Seek".
QString CategoryTable(CategoryLevel level);
// The columns the window shows and edits, code first and name second, then the parent codes:
// 编号, 名称, 备注 [, Dept_No [, Prod_Type]].
QStringList CategoryColumns(CategoryLevel level);

// The rows of a level: every 大类; the 中类 of the chosen 大类; the 小类 of the chosen 大类 and
// 中类. Values bound; an empty parent code finds no rows.
lists::BoundQuery CategoryLevelQuery(CategoryLevel level, const QString& daLei, const QString& zhongLei);

// The query designer's statement on the level's table ("SELECT * FROM "t" [WHERE …] [ORDER BY
// …]"), narrowed to the chosen parents: the parents' conditions ANDed in front of the designer's
// (which keep their own grouping), the window's columns selected, the designer's order kept.
// A statement of another shape is refused with EngineError 3075.
lists::BoundQuery CategoryFilterQuery(CategoryLevel level, const QString& daLei, const QString& zhongLei,
                                      const lists::BoundQuery& designed);

// The longest code a level takes: 2 for 小类, 1 for the others; longer texts are refused with
// CategoryCodeLengthText when the code box is left.
int CategoryCodeMaxLength(CategoryLevel level);
bool CategoryCodeTooLong(CategoryLevel level, const QString& code);
extern const QString CategoryCodeLengthText;

extern const QString NeedDaLeiText;
extern const QString NeedZhongLeiText;

// The serial of a drug code: three digits.
inline constexpr int DrugSerialWidth = 3;

// The 小类 part of a drug code from the 小类 code box: "00" when empty (the 中类 has no 小类),
// else the code's number without leading zeros, one "0" in front when that is one character:
// "5" and "05" give "05", "12" gives "12", "0" gives "00".
QString SmallClassPart(const QString& codeBox);

// prefix & the next serial: one more than the greatest serial among the drug codes that are
// exactly the prefix followed by three digits (codes of other lengths under the prefix do not
// count), 1 when there is none; written with three digits, more when it outgrows them.
QString NextDrugCode(dao::Database& db, const QString& prefix);

// What "获得编码" does with the chosen parents and the shown tab.
struct PickerOutcome {
    enum Step {
        NeedDaLei,    // alert NeedDaLeiText, show the 大类 tab
        NeedZhongLei, // alert NeedZhongLeiText, show the 中类 tab
        ShowXiaoLei,  // show the 小类 tab; the operator picks a 小类 and presses again
        Code,         // code holds the computed drug code
    };
    Step step = NeedDaLei;
    QString code;
};
PickerOutcome PickDrugCode(dao::Database& db, const QString& daLei, const QString& zhongLei, bool xiaoLeiShown,
                           const QString& codeBox);

} // namespace qz::masterdata
