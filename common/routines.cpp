#include "common/routines.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "common/assetbookings.h"
#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"

// ---- text and numbers --------------------------------------------------------

int SplitList(const QString& text, QChar separator, QStringList& parts)
{
    parts.clear();
    QString rest = text;
    while (!rest.isEmpty()) {
        const int at = rest.indexOf(separator);
        if (at < 0) {
            parts << rest;
            rest.clear();
        } else {
            parts << rest.left(at);
            rest = rest.mid(at + 1);
        }
    }
    return int(parts.size());
}

bool ItemPairsFitTypes(const QString& accountTypes, const QString& hscode)
{
    QStringList types, pairs;
    SplitList(accountTypes, ',', types);
    types.removeAll(QString());
    SplitList(hscode, ',', pairs);
    if (pairs.size() != types.size())
        return false;
    for (int i = 0; i < types.size(); ++i)
        if (!pairs[i].startsWith(types[i] + ':') || pairs[i].size() == types[i].size() + 1)
            return false;
    return true;
}

int IndexOfContaining(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].contains(text))
            return i;
    return -1;
}

QString ZeroPad(qint64 number, int width)
{
    const QString digits = QString::number(number);
    if (width <= digits.size())
        return digits;
    return QString(width - digits.size(), '0') + digits;
}

double RoundDecimals(double value, int decimals)
{
    // Rounded on the decimal digits the user sees, half away from zero: the
    // value is first read at 15 significant digits, so 2.675 (stored as
    // 2.67499999...) becomes 2.68, as on paper.
    if (!std::isfinite(value) || value == 0)
        return value;
    // Nearly every figure is already a sum of cents give or take the float
    // noise: then the digit after the last kept one is 0 or 9 at any reading,
    // and the nearest whole number of units is the answer. Only a value near
    // a half unit takes the textual reading below.
    if (decimals >= 0 && decimals <= 9) {
        static constexpr double scales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
        const double scaled = value * scales[decimals];
        const double nearest = std::round(scaled);
        if (std::fabs(scaled) < 1e12 && std::fabs(scaled - nearest) < 1e-6)
            return nearest == 0 ? 0.0 : nearest / scales[decimals];
    }
    const QString sci = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±x
    const int ePos = int(sci.indexOf('e'));
    const QString digits = sci.left(1) + sci.mid(2, ePos - 2);
    const int exponent = sci.mid(ePos + 1).toInt();
    const int keep = exponent + 1 + decimals;
    if (keep >= digits.size())
        return value;
    if (keep < 0)
        return 0.0;
    qint64 n = keep == 0 ? 0 : digits.left(keep).toLongLong();
    if (digits[keep] >= '5')
        ++n;
    const QString text = QString::number(n) + QStringLiteral("e") + QString::number(-decimals);
    const double r = text.toDouble();
    return value < 0 ? -r : r;
}

qint64 TextToInt(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        throw VelmarError(QStringLiteral("“%1”不是有效的整数").arg(text));
    return n;
}

double TextToFloat(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw VelmarError(QStringLiteral("“%1”不是有效的数值").arg(text));
    return v;
}

bool IsAllDigits(const QString& text)
{
    for (QChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int BusinessMonth(const SessionContext& session)
{
    return QDate::fromString(session.BusinessDate, Qt::ISODate).month();
}

qint64 VariantToInt(const QVariant& value) { return value.isNull() ? 0 : value.toLongLong(); }

QString CodeOfListItem(const QString& item)
{
    const int open = item.indexOf('[');
    const int close = item.indexOf(']');
    if (open < 0 || close < open)
        return {};
    return item.mid(open + 1, close - open - 1);
}

QString NameOfListItem(const QString& item)
{
    const int close = item.indexOf(']');
    return close < 0 ? item : item.mid(close + 1);
}

QString ListItem(const QString& code, const QString& name) { return '[' + code + ']' + name; }

QString DirectionText(const QString& fx, double balance)
{
    if (IsZeroAmount(balance))
        return QStringLiteral("平");
    const bool debit = fx == QLatin1String("J");
    return (balance > 0) == debit ? QStringLiteral("借") : QStringLiteral("贷");
}

// ---- parameters -----------------------------------------------------------------

QString DirectionWord(const QString& fx) { return fx == QLatin1String("J") ? QStringLiteral("借") : QStringLiteral("贷"); }

QString YesNoWord(bool flag) { return flag ? QStringLiteral("是") : QStringLiteral("否"); }

QString ReadParam(Database& db, int pid)
{
    return db.scalar(QStringLiteral("select pvalue from params where pid=?"), {pid}).toString();
}

void WriteParam(Database& db, int pid, const QString& value)
{
    // A parameter a set's template or an older version never had is added,
    // not lost without a word.
    if (db.exec(QStringLiteral("select pid from params where pid=?"), {pid}).next())
        db.exec(QStringLiteral("update params set pvalue=? where pid=?"), {value, pid});
    else
        db.exec(QStringLiteral("insert into params(pid,pvalue) values(?,?)"), {pid, value});
}

// ---- accounts -----------------------------------------------------------------------

QString NextAccountCode(Database& db, const AccountCodeLayout& layout, const QString& prefix, bool child)
{
    // A code beside the given one is a new child of its parent (of its type at level 1).
    if (!child && prefix.size() > 1) {
        const QString parent = layout.ParentCode(prefix);
        return NextAccountCode(db, layout, parent.isEmpty() ? prefix.left(1) : parent, true);
    }
    const int level = layout.AccountLevel(prefix);
    int target;
    if (prefix.size() == 1)
        target = layout.CumulativeLength[1];
    else if (child)
        target = level + 1 <= layout.LevelCount ? layout.CumulativeLength[level + 1] : 0;
    else
        target = layout.CumulativeLength[level];
    if (target <= 0)
        return {};
    QVariant max;
    if (prefix.size() == 1)
        max = db.scalar(QStringLiteral("select max(cast(kmcode as bigint)) from zz_kmzd where length(kmcode)=? and kmtype=?"),
                        {target, prefix});
    else
        max = db.scalar(QStringLiteral("select max(cast(kmcode as bigint)) from zz_kmzd where length(kmcode)=? and kmcode like ?")
                            + Database::likeEscapeClause(),
                        {target, Database::likePrefix(prefix)});
    if (!max.isNull())
        return QString::number(max.toLongLong() + 1);
    if (prefix.size() == 1)
        return prefix + ZeroPad(1, layout.LevelLength[1] - 1);
    return prefix + ZeroPad(1, level + 1 <= layout.LevelCount ? layout.LevelLength[level + 1] : 1);
}

QStringList CheckAccountCode(Database& db, const AccountCodeLayout& layout, const QString& code)
{
    QStringList messages;
    if (code.size() > layout.MaxLength)
        messages << QStringLiteral("科目代码超过最大长度");
    const int level = layout.AccountLevel(code);
    if (level == 0)
        messages << QStringLiteral("科目代码长度非法");
    if (code.size() <= layout.CumulativeLength[1])
        return messages;
    const int cut = level == 0 ? layout.MaxLength : layout.LevelLength[level];
    const QString parent = code.left(qMax(0, int(code.size()) - cut));
    if (!AccountExists(db, parent))
        messages << QStringLiteral("未找到父级科目");
    return messages;
}

bool AccountExists(Database& db, const QString& code)
{
    return db.exec(QStringLiteral("select kmcode from zz_kmzd where kmcode=?"), {code}).next();
}

bool AccountInUse(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select count(*) from zz_pzdetail where kmcode=?"), {code}).toLongLong() > 0;
}

QString AccountName(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select kmname from zz_kmzd where kmcode=?"), {code}).toString();
}


QString AccountFullName(Database& db, const QString& code)
{
    // Every account whose code is a leading part of the given one, shortest first.
    QStringList prefixes;
    for (int n = 1; n <= code.size(); ++n)
        prefixes << code.left(n);
    if (prefixes.isEmpty())
        return {};
    QStringList marks;
    QVariantList values;
    for (const QString& p : prefixes) {
        marks << QStringLiteral("?");
        values << p;
    }
    Query q = db.exec(QStringLiteral("select kmname from zz_kmzd where kmcode in (") + marks.join(',')
                          + QStringLiteral(") order by kmcode"),
                      values);
    QStringList names;
    while (q.next())
        names << q.str(0);
    return names.join('_');
}

bool HasSubAccounts(Database& db, const QString& code)
{
    return db.exec(QStringLiteral("select kmcode from zz_kmzd where kmcode like ?") + Database::likeEscapeClause()
                       + QStringLiteral(" and length(kmcode)>? limit 1"),
                   {Database::likePrefix(code), int(code.size())})
        .next();
}

bool AccountFlag(Database& db, const QString& code, int which)
{
    if (code.isEmpty())
        return false;
    Query q = db.exec(QStringLiteral("select iscash,isbank,isqty,isfc,hscode from zz_kmzd where kmcode=?"), {code});
    if (!q.next())
        return false;
    switch (which) {
    case 1: return q.b(QStringLiteral("iscash"));
    case 2: return q.b(QStringLiteral("isbank"));
    case 3: return q.b(QStringLiteral("isqty"));
    case 4: return q.b(QStringLiteral("isfc"));
    case 5: return !q.str(QStringLiteral("hscode")).isEmpty();
    default: return false;
    }
}

QString AccountHsTypes(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select hscode from zz_kmzd where kmcode=?"), {code}).toString();
}

QString HsTypeNames(const QString& codes, const QList<QPair<QString, QString>>& types)
{
    auto nameOf = [&](const QString& code, bool& found) {
        for (const auto& t : types)
            if (t.first == code) {
                found = true;
                return t.second;
            }
        found = false;
        return QString();
    };
    if (!codes.contains(',')) {
        bool found;
        const QString n = nameOf(codes, found);
        return found ? n : codes;
    }
    QStringList parts, names;
    SplitList(codes, ',', parts);
    for (const QString& p : parts) {
        bool found;
        const QString n = nameOf(p, found);
        if (found)
            names << n;
    }
    return names.isEmpty() ? codes : names.join(',');
}

// ---- auxiliary items and currencies ------------------------------------------------

static QString nextPaddedCode(Database& db, const QString& sql, int widthParam)
{
    const QVariant last = db.scalar(sql);
    const int width = int(TextToInt(ReadParam(db, widthParam)));
    if (!last.isValid() || last.isNull())
        return ZeroPad(1, width);
    return ZeroPad(TextToInt(last.toString()) + 1, width);
}

QString NextHsTypeCode(Database& db)
{
    return nextPaddedCode(db, QStringLiteral("select tpcode from zz_hstype order by tpcode desc limit 1"), Param::ItemTypeCodeWidth);
}

QString NextHsItemCode(Database& db, const QString& type)
{
    QString result = ZeroPad(1, int(TextToInt(ReadParam(db, Param::ItemCodeWidth))));
    Query q = db.exec(QStringLiteral("select hscode from zz_hsxm where tpcode=? order by hscode desc limit 1"), {type});
    if (q.next()) {
        const QString last = q.str(0);
        if (IsAllDigits(last) && !last.isEmpty())
            result = ZeroPad(TextToInt(last) + 1, int(last.size()));
    }
    return result;
}

bool HsTypeExists(Database& db, const QString& type)
{
    return db.exec(QStringLiteral("select tpcode from zz_hstype where tpcode=?"), {type}).next();
}

bool HsItemExists(Database& db, const QString& type, const QString& item)
{
    return db.exec(QStringLiteral("select hscode from zz_hsxm where tpcode=? and hscode=?"), {type, item}).next();
}

QString HsTypeName(Database& db, const QString& type)
{
    return db.scalar(QStringLiteral("select tpname from zz_hstype where tpcode=?"), {type}).toString();
}

QString HsItemName(Database& db, const QString& type, const QString& item)
{
    return db.scalar(QStringLiteral("select hsname from zz_hsxm where tpcode=? and hscode=?"), {type, item}).toString();
}

QString NextCurrencyCode(Database& db)
{
    return nextPaddedCode(db, QStringLiteral("select bbcode from zz_bb order by bbcode desc limit 1"), Param::CurrencyCodeWidth);
}

bool CurrencyExists(Database& db, const QString& code)
{
    return db.exec(QStringLiteral("select bbcode from zz_bb where bbcode=?"), {code}).next();
}

QString CurrencyName(Database& db, const QString& code)
{
    return db.scalar(QStringLiteral("select bbname from zz_bb where bbcode=?"), {code}).toString();
}

// ---- vouchers and periods -----------------------------------------------------------

qint64 NextVoucherId(Database& db)
{
    return db.scalar(QStringLiteral("select coalesce(max(pid),0) from zz_pzmaster")).toLongLong() + 1;
}

qint64 VoucherIdByNumber(Database& db, const QString& type, const QString& number, int month)
{
    return db.scalar(QStringLiteral("select pid from zz_pzmaster where pztp=? and pzno=? and xmonth=?"),
                     {type, number, month})
        .toLongLong();
}

QString VoucherTypeCode(Database& db, const QString& name)
{
    return db.scalar(QStringLiteral("select tpcode from zz_pztype where tpname=?"), {name}).toString();
}

bool DeleteVoucher(Database& db, qint64 pid)
{
    try {
        Transaction t(db);
        // The fixed assets would be left pointing at a voucher that is gone.
        if (!AssetVoucherRefusal(db, pid).isEmpty())
            return false;
        db.exec(QStringLiteral("delete from zz_pzdetail where pid=?"), {pid});
        db.exec(QStringLiteral("delete from zz_pzmaster where pid=?"), {pid});
        t.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool IsPeriodEnded(Database& db, int period)
{
    Query q = db.exec(QStringLiteral("select ended from zz_kjq where kjq=?"), {period});
    return q.next() && q.b(QStringLiteral("ended"));
}

int CurrentOpenPeriod(Database& db, const SessionContext& session)
{
    Query q = db.exec(QStringLiteral("select kjq,ended from zz_kjq order by kjq"));
    while (q.next()) {
        const int kjq = int(q.i(QStringLiteral("kjq")));
        if (!q.b(QStringLiteral("ended")) && kjq >= session.StartMonth)
            return kjq;
    }
    return 0;
}

int DefaultPeriod(Database& db, const SessionContext& session)
{
    if (const int open = CurrentOpenPeriod(db, session); open > 0)
        return open;
    const int last = int(db.scalar(QStringLiteral("select max(kjq) from zz_kjq")).toInt());
    return last >= 1 && last <= 12 ? last : 12;
}

QDate DefaultCutOff(const SessionContext& session) { return QDate::fromString(session.BusinessDate, Qt::ISODate); }

bool OpeningBalancesUnbalanced(Database& db, const SessionContext& session)
{
    const QString sql = QStringLiteral("select %1 jje,%2 dje,%3 jsl,%4 dsl from zz_kmye where xmonth=0 and xyear=? and length(kmcode)=?")
                            .arg(db.roundExpr(QStringLiteral("coalesce(sum(jje),0)"), 2),
                                 db.roundExpr(QStringLiteral("coalesce(sum(dje),0)"), 2),
                                 db.roundExpr(QStringLiteral("coalesce(sum(jsl),0)"), 2),
                                 db.roundExpr(QStringLiteral("coalesce(sum(dsl),0)"), 2));
    Query q = db.exec(sql, {session.AccountYear, session.CodeLayout.LevelLength[1]});
    if (!q.next())
        return false;
    const double dj = std::fabs(q.d(QStringLiteral("jje")) - q.d(QStringLiteral("dje")));
    const double ds = std::fabs(q.d(QStringLiteral("jsl")) - q.d(QStringLiteral("dsl")));
    return !(dj <= MoneyEpsilon && ds <= MoneyEpsilon);
}

QString PairValue(const QString& list, const QString& key)
{
    QStringList pairs;
    SplitList(list, ',', pairs);
    for (const QString& p : pairs) {
        const int colon = p.indexOf(':');
        const QString k = colon < 0 ? p : p.left(colon);
        if (k == key)
            return colon < 0 ? QString() : p.mid(colon + 1);
    }
    return {};
}

// ---- administration ------------------------------------------------------------------

void DeleteFilesInFolder(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::remove(fi.absoluteFilePath());
}

void KillDatabaseSessions(Engine& engine, const QString& name) { engine.endSessions(name); }
