#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/session.h"

class Database;

// Vouchers from a sheet: one line a row (日期, 类别, 凭证号, 摘要, 科目代码,
// 借方, 贷方, 核算项目 "类别:项目,...", 数量, 外币金额, 汇率, 结算方式). Adjacent rows
// of the same date, type and number make one voucher; without a number a
// voucher also ends where its lines balance. Every voucher goes through the
// same checks and numbering as one typed by hand, all of them in one
// transaction, so the books take the whole sheet or nothing of it.

struct SheetRow {
    int number = 0; // the row as a spreadsheet numbers it, from 1
    QStringList cells;
};

// The rows of a .csv (RFC 4180 quoting) or .xlsx file (its first sheet; a
// date cell as a date); rows whose cells are all blank are left out. A CSV is
// UTF-8, with or without the byte-order mark, or GB18030 (and so GBK), as
// Excel on Chinese Windows saves it. Throws VelmarError when it cannot be
// read, or names the row ("第3行：…") where the text is neither.
QList<SheetRow> ReadVoucherSheet(const QString& path);
// The same rows handed to take one at a time, as they are read: a sheet of a
// year's vouchers is never held as rows.
void ReadVoucherSheet(const QString& path, const std::function<void(SheetRow&)>& take);
// Any sheet read so: of an .xlsx its first columnCount columns, a number in
// dateColumn (from 1; 0 for none) as the date it stands for; a CSV's cells as
// they are.
void ReadSheetRows(const QString& path, int columnCount, int dateColumn, const std::function<void(SheetRow&)>& take);
// The text of a CSV's bytes, as ReadVoucherSheet reads it.
QString DecodeSheetText(QByteArray bytes);

struct ImportFault {
    int row = 0;
    QString message;
};

struct ImportOutcome {
    int saved = 0;              // vouchers saved (or, on a trial, that would be)
    QList<ImportFault> faults;  // every fault of the sheet, in row order; nothing saved when any
    // The sheet's vouchers that the books already hold (same date, type, and
    // the same lines: accounts, items and amounts), at the voucher's first row,
    // naming the voucher held. Faults as well unless repeats are allowed.
    QList<ImportFault> repeats;
    QStringList logTexts;       // the "新增凭证" entries to write once committed
    bool ok() const { return faults.isEmpty(); }
};

// Checks every row and voucher of the sheet, then saves the vouchers for the
// session's operator, all or none. A voucher the books already hold is
// refused as a likely second import of the sheet unless allowRepeat. With
// trial nothing is kept even when every voucher passes. Throws VelmarError
// "文件中没有凭证行" for a sheet without a single voucher line or fault.
ImportOutcome ImportVouchers(Database& zt, const SessionContext& session, const QList<SheetRow>& rows, bool trial,
                             const QDate& today, bool allowRepeat = false);
// The same for rows handed on as they are read (the source calls its argument
// once per row): each voucher is checked as soon as its rows are in and
// written in batches while the sheet is sound, so memory does not grow with
// the sheet. Whatever the source throws ends the import with nothing saved.
using SheetSource = std::function<void(const std::function<void(SheetRow&)>& take)>;
ImportOutcome ImportVouchersFrom(Database& zt, const SessionContext& session, const SheetSource& sheet, bool trial,
                             const QDate& today, bool allowRepeat = false);
