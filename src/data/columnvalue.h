// A value that comes from outside the data file's own rules, checked against the live column it
// goes into: the one check of the store's door (documentcheck.h), the exchange-file reader
// (exchangefile.h), the master-data import (masterimport.h) and the record windows
// (lists/boxrefusal.h). Use ValueForColumn wherever a value of a window, a file or another data
// file is about to be written into a column, and LookUpTyped or FindTyped wherever a typed code
// is sought.
#pragma once

#include "data/schema.h"
#include "platform/dao/fieldinfo.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace qz::dao {
class Database;
class Recordset;
}

namespace qz::data {

// The rules a text keeps by the role its column declares (TextRoleOf, schema.h):
// - Code: no blank at either end, no control character (below U+0020, DEL, U+0080..U+009F, the
//   line and paragraph separators), no invisible format character (Unicode category Cf:
//   zero-width spaces and joiners, direction marks, the byte-order mark …) and no invalid
//   Unicode (an unpaired surrogate); a new one is written with its full-width forms folded
//   (FoldedText), so that a code typed in an input method's full-width mode is the code it
//   looks like; the batch number " ", which marks a drug kept without batch numbers, passes;
// - Initials: a new text is written with its full-width forms folded, even where the file holds
//   it already as it is (nothing names initials, so no reference needs the stored form), and
//   none is refused;
// - Name: no control character (as a code's) and no invisible format character; kept as typed;
// - Free: anything.

// Full-width ASCII forms (U+FF01..U+FF5E) as their ASCII characters and the ideographic space
// (U+3000) as a blank.
QString HalfWidth(const QString& text);

// A character a code or a name may not hold because nobody sees it: a control character (line
// and paragraph separators too) or an invisible format character (a zero-width space, a
// direction mark).
bool IsUnseenCharacter(char32_t c);

// A new text of column as the data file keeps it: a code or initials half-width (HalfWidth), any
// other text as it is.
QString FoldedText(const QString& column, const QString& text);

// The texts that find what a clerk typed into a look-up of column, in the order to try them:
// the text as typed (a code stored before codes were folded is found as it is), then its fold
// when that differs.
QStringList LookUpTexts(const QString& column, const QString& text);

// The texts stored in column of table that are what a clerk typed but for full-width forms: a
// code or initials stored full-width, wholly or in part (by the master-data import, or before
// they were folded), typed half-width. Their folds equal the fold of typed, ASCII letters
// without regard to case as the column compares them; in the column's order, each once; none
// for a column whose role folds nothing. Ask for them only once the text as typed and its fold
// have found nothing: it costs an index seek or two per character typed. Engine errors throw.
QStringList StoredLookAlikes(dao::Database& db, const QString& table, const QString& column, const QString& typed);

// A look-up of what a clerk typed into column of table: calls found with each text to seek,
// until it returns true: LookUpTexts, then StoredLookAlikes. True when one was found.
bool LookUpTyped(dao::Database& db, const QString& table, const QString& column, const QString& typed,
                 const std::function<bool(const QString& text)>& found);

// Makes current the first row of rs whose column equals what a clerk typed, tried as
// LookUpTyped tries it (the look-alikes in the table rs reads, when it reads one); false when
// none does.
bool FindTyped(dao::Recordset& rs, const QString& column, const QString& typed);

// What a door takes beyond the column's own type.
struct ValueDoor {
    // Above zero: no number beyond it either way (a document's amounts and quantities stay within
    // the engine's currency); zero: the column type's own range only.
    double numberLimit = 0;
    // A line's expiry as the grid holds it: an empty text or one of the grid's date forms
    // ("2027/6/30"), which the store turns into a date as it writes the line.
    bool expiryTexts = false;
    // Whether the data file already holds a code or name (of a column of that name) that its
    // role refuses or would fold: such a text was stored before the rules and is kept as it is,
    // so that what names it can be stored and still finds it. Initials, which nothing names, are
    // folded all the same. Empty: every text the rules refuse is refused, every code folded.
    std::function<bool(const QString& column, const QString& text)> storedAlready;
    // The texts of another data file of this system copied whole (the master-data import): kept
    // as that file holds them, never folded; its rules still refuse.
    bool keepForms = false;
};

// For ValueDoor::storedAlready at a door into table of db: the text is stored in that column of
// table, or where that column of table is looked up (HomesOf: a line's 编号 and 名称 in the
// catalogue, its batch number in FCKC, a room in 库房资料, a partner or a person by name).
// Engine errors throw.
std::function<bool(const QString& column, const QString& text)> StoredTextLookup(dao::Database& db, const QString& table);

// The value as the live column takes it; Null stays Null. None, with why set ("不是日期",
// "超过20个字符" …), when it does not fit:
// - a date column: a date, a date and time, or their stored text;
// - a number column: a finite number, or a text that is one, within the column type's range
//   (and door.numberLimit); whole-number columns take it rounded to the nearest whole;
// - a yes/no column: yes or no only — a yes/no value (the engine reads any yes/no cell of a file
//   as one), or exactly 1 or 0 as a number or text, the two values the engine stores; it takes
//   1 or 0. Anything else (2, 0.5, "是", a date) is refused with "不是是/否值";
// - a text column: any value but bytes, keeping the rules of its role (TextRoleOf):
//   "前后不能有空格", "不能含有控制字符", "不能含有不可见字符", "不能含有无效字符", and then at
//   most the column's size in characters (a code with a zero-width space is refused for the
//   character nobody sees, not for a length the clerk cannot count); a new code or initials come
//   back folded (FoldedText), a code door.storedAlready finds comes back as it is.
std::optional<QVariant> ValueForColumn(const QVariant& value, const dao::FieldInfo& live, QString* why,
                                       const ValueDoor& door = {});

// Whether a value is a number as the engine holds one (typeof 'integer' or 'real') or a yes/no,
// not a text that reads as one.
bool IsNumberValue(const QVariant& v);

} // namespace qz::data
