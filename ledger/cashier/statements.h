#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "common/reportvalue.h"
#include "common/session.h"

class Database;

// A bank account's statement lines as the bank sends them, kept in the set.
// The sides are the bank's: its debit (借方) is money paid out of the account,
// its credit (贷方) money received, so a line answers a voucher line of the
// bank account on the opposite side.
namespace Cashier {

struct StatementLine {
    qint64 id = 0;
    QString kmcode;
    QDate date;
    QString jstp; // the settlement method as the bank writes it
    QString jsno;
    double jje = 0; // paid out
    double dje = 0; // received
    QString brief;
    qint64 fileid = 0; // the import it came with; 0 entered by hand
};

// Where each field stands in a statement file: column numbers from 1, 0 for
// a field the file has not; headerRows rows at the top are titles.
struct StatementMapping {
    int date = 1, method = 2, number = 3, debit = 4, credit = 5, brief = 6;
    int headerRows = 1;
    QString toText() const;
    static StatementMapping fromText(const QString& text); // the default for empty or unreadable text
    bool operator==(const StatementMapping&) const = default;
};

// The account's remembered mapping (the default until an import keeps one).
StatementMapping ReadStatementMapping(Database& db, const QString& kmcode);

struct StatementFault {
    int row = 0;
    QString message;
};

struct StatementImport {
    int saved = 0;
    QList<StatementFault> faults; // nothing saved when any
    qint64 fileid = 0;
    bool ok() const { return faults.isEmpty(); }
};

// Imports a .csv (UTF-8 or GBK) or .xlsx statement into the bank account with
// the mapping, which the account then keeps. The whole file or nothing: a
// faulty row refuses it with the row number. A file already imported into
// the account (the same bytes, or every line already held) is refused.
StatementImport ImportStatement(Database& db, const SessionContext& session, const QString& kmcode, const QString& path,
                                const StatementMapping& mapping, const QString& operatorName);

// The account's statement lines in date order, from..to (invalid: open).
QList<StatementLine> StatementLines(Database& db, const QString& kmcode, const QDate& from = {}, const QDate& to = {});
// Adds (id 0) or changes a line typed by hand; returns its id. Amounts to
// the cent; exactly one side not zero; the date within the account year.
qint64 SaveStatementLine(Database& db, const SessionContext& session, StatementLine line);
// Removes lines and their matches.
void DeleteStatementLines(Database& db, const QList<qint64>& ids);

// The statement's balance at the start of the year (the bank's figure the
// lines continue from), kept per account.
double StatementOpening(Database& db, const QString& kmcode);
void SetStatementOpening(Database& db, const QString& kmcode, double balance);

QList<ReportColumn> StatementColumns();
ReportTable StatementTable(const QList<StatementLine>& lines);

} // namespace Cashier
