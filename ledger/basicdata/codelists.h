#pragma once
#include <QList>
#include <QString>

class Database;

// Currencies, settlement methods and abstracts: the three small code lists of
// an account set. Refusals are the texts the user is shown.

struct CurrencyRow {
    QString bbcode;
    QString bbname;
    double hl = 0;
    int zsfs = 0; // 0 原币*汇率=本位币, 1 原币/汇率=本位币
    int hlfs = 0; // 0 固定汇率, 1 浮动汇率
    QString zsfs2;
    QString hlfs2;
};
QList<CurrencyRow> ReadCurrencies(Database& db);

struct CurrencyRecord {
    QString bbcode;
    QString bbname;
    QString hlText; // the rate as typed; empty counts as 0
    int hlfs = 1;
    int zsfs = 0;
};
QString CheckCurrencySave(Database& db, bool adding, const CurrencyRecord& rec);
// One transaction. A rate that is not a number raises VelmarError before anything is written.
void SaveCurrency(Database& db, bool adding, const QString& origCode, const CurrencyRecord& rec);
QString CurrencyDeleteRefusal(Database& db, const QString& code);
// The currency goes with its period-end rates, which mean nothing without it.
void DeleteCurrency(Database& db, const QString& code);

// Period-end rates (期末汇率): one per currency and period of the account
// year, typed by the user; the exchange adjustment values foreign balances at them.
constexpr int RatePeriods = 12;
struct PeriodRate {
    int month = 0;
    double hl = 0;
    bool set = false; // false: no rate entered for the period
};
// Periods 1 to 12 of the year, in order, each with its rate when there is one.
QList<PeriodRate> ReadPeriodRates(Database& db, const QString& bbcode, int year);
// The rate of the currency at the end of the period; 0 when none was entered.
double PeriodEndRate(Database& db, const QString& bbcode, int year, int month);
// The typed rates of periods 1, 2, … (empty text: no rate). The refusal of
// the first that is not a positive number; empty when all may be saved.
QString CheckPeriodRates(const QStringList& typed);
// Replaces the year's rates of the currency by the typed ones, in one
// transaction. Throws VelmarError with CheckPeriodRates' refusal, or when the
// currency is gone, before anything is written.
void SavePeriodRates(Database& db, const QString& bbcode, int year, const QStringList& typed);

struct JsTypeRow {
    QString tpcode;
    QString tpname;
};
QList<JsTypeRow> ReadJsTypes(Database& db);
// origCode is empty for a new row.
QString CheckJsTypeSave(Database& db, bool isNew, const QString& origCode, const JsTypeRow& row);
void SaveJsType(Database& db, bool isNew, const QString& origCode, const JsTypeRow& row);
QString JsTypeDeleteRefusal(Database& db, const QString& code);
void DeleteJsType(Database& db, const QString& code);

struct BriefRow {
    int xh = 0;
    QString brief;
};
QList<BriefRow> ReadBriefs(Database& db);
int NextBriefNo(Database& db);
QString CheckBriefSave(const QString& text);
// Every save, new or changed, puts the abstract last; returns its new number.
// Changing one that is no longer at origXh is refused (VelmarError).
int SaveBrief(Database& db, bool isNew, int origXh, const QString& text);
void DeleteBrief(Database& db, int xh);

// The text shown when a row cannot be deleted because something still needs it.
QString InUseDeleteText();
