#pragma once
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <functional>
#include <memory>

#include "common/database.h"
#include "common/session.h"
#include "ledger/customreports/recalc.h"
#include "ledger/customreports/workbook.h"

// Month reports: the template sheet "模版" copied into a sheet per month whose
// "?" cells are replaced by their values, computed from the posted balances.
namespace CashFlow {
class Amounts;
}

namespace Reports {

// The accounting functions of report formulas over one account year:
// jqc dqc jnc dnc jqm dqm jfs dfs jfsl dfsl jsy dsy jsyl dsyl xjl xjll date dw. The
// balance rows are read once up to the month (accounts) or once per account
// (items) and kept, so a report of many cells costs a few queries.
//
// jsy dsy jsyl dsyl are the movements of jfs dfs jfsl dfsl without the posted
// vouchers of a profit-and-loss close (a transfer definition marked jzsy): an
// income statement reads the business of the month, which the close reverses
// in the same month, whether it is run monthly, quarterly or once a year.
//
// xjl xjll take a cash-flow item's code and give its amount for the month and
// from the start of the year to the month (posted lines, as the balances).
class AccountingFunctions {
public:
    // The layout decides which accounts a voucher line rolls into, as posting
    // rolled the balance rows up; without one, every code the line's begins with.
    AccountingFunctions(Database& db, int year, const AccountCodeLayout& layout = {});
    ~AccountingFunctions();

    int year() const { return m_year; }
    int month = 1; // FMonth: the report month, 1 to 12

    // Whether a function of report formulas gives an amount of money: every
    // balance and movement does; date and dw give text.
    static bool IsAmountFunction(const QString& name);

    // Figures come to the cent.
    // Debit ("j") or credit ("d") balance at the end of month m (0: the opening balance).
    double GetYe(const QString& kmcode, const QString& item, int m, QChar side);
    // Debit or credit movement of months a to b.
    double Movement(const QString& kmcode, const QString& item, int a, int b, QChar side);
    // The same, leaving out the vouchers of profit-and-loss closes.
    double ProfitAndLossMovement(const QString& kmcode, const QString& item, int a, int b, QChar side);
    // "2026年3月31日": the end of the period, or empty text when it is not set up.
    QString EndDate(int m);
    QString CompanyName();

    // The evaluator's callback. Unknown names give an invalid QVariant (the
    // caller reports them); a wrong argument count throws ExParser::Error.
    QVariant call(const QString& name, const QVariantList& args);

    // Forget what was read (after posting, for instance).
    void reset();

private:
    struct Sums {
        std::array<double, 13> debit{};
        std::array<double, 13> credit{};
    };
    struct ItemRow {
        QStringList pairs; // "type:code" of the row's hscode
        Sums sums;
    };
    // A posted line of a profit-and-loss close.
    struct CloseLine {
        QString kmcode;
        QStringList pairs; // "type:code" of its hscode
        int month = 0;
        double debit = 0, credit = 0;
    };
    const Sums* accountSums(const QString& kmcode);
    Sums itemSums(const QString& kmcode, const QString& item);
    const QList<CloseLine>& closeLines();

    Database& m_db;
    int m_year;
    AccountCodeLayout m_layout;
    int m_accountsLoadedTo = -1; // the last month of m_accounts
    QHash<QString, Sums> m_accounts;
    QHash<QString, QList<ItemRow>> m_items; // by account, read when first asked
    QList<CloseLine> m_closeLines;
    bool m_closeLinesRead = false;
    QHash<int, QString> m_endDates;
    QString m_company;
    bool m_companyRead = false;
    std::unique_ptr<CashFlow::Amounts> m_cashFlow;
};

// What generating needs of its caller: the yes/no question and the error box.
struct MonthReportCallbacks {
    std::function<bool(const QString& question)> ask;
    std::function<void(const QString& message)> error;
    // Optional: every "?" formula that names an unknown function or cannot be
    // worked out, with its place, beside the error box's message.
    std::function<void(const FormulaProblem& problem)> problem;
};

enum class MonthReportOutcome {
    NoTemplate, // no sheet "模版": nothing happened
    Declined,   // the month sheet exists and the user kept it
    Done,
    Failed      // a formula failed; the cells before it hold values, the rest their formulas
};

// The month sheet's name: "3月".
QString MonthSheetName(int month);
// The month of a sheet named like a month sheet ("12月" -> 12); 1 for any other name
// (also for a number that is no month, such as "13月").
int MonthOfSheet(const QString& sheetName);

// Creates or refreshes the sheet of functions.month from the template, makes
// it the current sheet and evaluates its formulas.
MonthReportOutcome GenerateMonthReport(Workbook& wb, AccountingFunctions& fn, const MonthReportCallbacks& cb);
// "重新计算": on the template the ordinary cell formulas; on any other sheet
// the month its name gives (month 1 for a name that is none) is generated
// again. Sets functions.month.
MonthReportOutcome RecalculateSheet(Workbook& wb, AccountingFunctions& fn, const MonthReportCallbacks& cb);
// Replaces the "?" cells of a sheet by their values, row by row; stops at
// the first failure ("第r行第c列公式分析失败"). Returns false then.
bool EvaluateSheet(Workbook& wb, int sheet, AccountingFunctions& fn, const MonthReportCallbacks& cb);

// The data names of the formula builder, in list order, and the function
// call each one appends: indexes 0 to 9 and 12 to 15 take an account code and
// an optional item reference ("01:001"); 10 and 11 ("日期", "单位") take none;
// 16 and 17 take a cash-flow item's code in place of the account.
const QStringList& FormulaDataNames();
// What the data name of the index gives, with its function, for the builder to show.
QString FormulaDataMeaning(int dataIndex);
QString FormulaCall(int dataIndex, const QString& kmcode, const QString& itemRef);
// Whether the data name of the index takes a cash-flow item rather than an account.
bool FormulaTakesCashFlowItem(int dataIndex);

} // namespace Reports
