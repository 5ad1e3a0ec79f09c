#include "common/schemaversion.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QThread>

#include "common/activitylog.h"
#include "common/cashflowseed.h"
#include "common/claims.h"
#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/initializer.h"
#include "common/schemascript.h"

namespace SchemaVersion {

namespace {

const QString VersionTable = QStringLiteral("velmar_schema");

// A database made before versions were recorded counts as the first schema,
// yet it may already have what the early steps add (each program since laid
// the schema of its day). So a step's script leaves alone what is already
// there: tables and indexes are made only when missing, a column added only
// when the table lacks it.
void script(Database& db, const char* name)
{
    QFile f(QStringLiteral(":/schema/steps/") + QLatin1String(name) + QStringLiteral(".sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("缺少数据库升级脚本 ") + QLatin1String(name));
    static const QRegularExpression leadingComments(QStringLiteral("^(\\s*--[^\\n]*\\n)*\\s*"));
    static const QRegularExpression create(QStringLiteral("^(create\\s+(?:unique\\s+)?(?:table|index)\\s+)(?!if\\s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression addColumn(QStringLiteral("^alter\\s+table\\s+(\\w+)\\s+add\\s+column\\s+(\\w+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    for (QString stmt : ScriptStatements(QString::fromUtf8(f.readAll()), db.dialect().kind())) {
        stmt.remove(leadingComments);
        const QRegularExpressionMatch column = addColumn.match(stmt);
        if (column.hasMatch() && db.handle().record(column.captured(1)).contains(column.captured(2)))
            continue;
        stmt.replace(create, QStringLiteral("\\1if not exists "));
        db.exec(stmt);
    }
}

struct Step {
    int version;
    Kind kind;
    void (*run)(Database&);
};

// The steps, in order: each brings a database of its kind to its number. A new
// step takes the next number, and whatever it adds goes into the schema script
// (or the seed rows) of new databases as well.
const Step Steps[] = {
    // The books' covering indexes; the posted flag out of the period index.
    {2, Kind::AccountSet, [](Database& db) { script(db, "002-zt"); }},
    // Profit-and-loss transfers marked; a voucher records the transfer that made it.
    {3, Kind::AccountSet, [](Database& db) { script(db, "003-zt"); }},
    // The chart a set was made from (parameter 25): empty, read from its accounts.
    {4, Kind::AccountSet,
     [](Database& db) {
         if (!db.exec(QStringLiteral("select pid from params where pid=?"), {25}).next())
             db.exec(QStringLiteral("insert into params(pid,pvalue) values(?,?)"), {25, QString()});
     }},
    // Each currency's rate at the end of each period.
    {5, Kind::AccountSet, [](Database& db) { script(db, "005-zt"); }},
    // 期末调汇 is a command that can be granted.
    {6, Kind::System,
     [](Database& db) { db.exec(QStringLiteral("update roles set flag=? where roleid=?"), {0, 1701}); }},
    // The cashier's bank statements, their imports, the accounts' mappings and the matches.
    {7, Kind::AccountSet, [](Database& db) { script(db, "007-zt"); }},
    // The cashier's commands can be granted.
    {8, Kind::System,
     [](Database& db) {
         const QList<QPair<int, QString>> roles{{1311, QStringLiteral("现金日记账")},
                                                {1313, QStringLiteral("银行日记账")},
                                                {1315, QStringLiteral("银行对账单")},
                                                {1317, QStringLiteral("银行对账")},
                                                {1319, QStringLiteral("余额调节表")}};
         for (const auto& [id, name] : roles)
             if (!db.exec(QStringLiteral("select roleid from roles where roleid=?"), {id}).next())
                 db.exec(QStringLiteral("insert into roles(roleid,rolename,flag) values(?,?,?)"), {id, name, 0});
     }},
    // Bank lines carried into the next year unreconciled.
    {9, Kind::AccountSet, [](Database& db) { script(db, "009-zt"); }},
    // Cash-flow items on the cash and bank lines, with the items and rules of the
    // set's chart: the one it was made from, else the one its accounts show
    // (本年利润 under 4103 is 企业会计准则).
    {10, Kind::AccountSet,
     [](Database& db) {
         script(db, "010-zt");
         bool ok = false;
         int chart = db.scalar(QStringLiteral("select pvalue from params where pid=?"), {25}).toString().toInt(&ok);
         if (!ok || (chart != 1 && chart != 2)) {
             auto has = [&](const char* code) {
                 return db.exec(QStringLiteral("select kmcode from zz_kmzd where kmcode=?"), {QLatin1String(code)}).next();
             };
             chart = has("4103") && !has("3103") ? 2 : 1;
         }
         CashFlowSeed::LayItems(db, chart);
     }},
    // Fixed assets: code lists, cards, departments' shares, work units, the monthly depreciation, runs, changes.
    {11, Kind::AccountSet, [](Database& db) { script(db, "011-zt"); }},
    // The fixed assets' commands can be granted; 资产盘点 and 固定资产转帐凭证 stay reserved.
    {12, Kind::System,
     [](Database& db) {
         for (int id = 2101; id <= 2133; id += 2)
             if (id != 2129 && id != 2131)
                 db.exec(QStringLiteral("update roles set flag=? where roleid=?"), {0, id});
     }},
    // A password reset by an administrator is replaced at the next login; failed logins are paced.
    {13, Kind::System, [](Database& db) { script(db, "013-sys"); }},
    // The books' order of vouchers, read from an index by a busy account's detail ledger.
    {14, Kind::AccountSet, [](Database& db) { script(db, "014-zt"); }},
    // That order led by the period as one key: the lookups of a period keep to the number index.
    {15, Kind::AccountSet, [](Database& db) { script(db, "015-zt"); }},
};

QMutex g_notesLock;
QStringList g_notes;
int g_claimWaitMs = 30000;

bool hasTable(const QStringList& tables, const QString& name)
{
    return tables.contains(name, Qt::CaseInsensitive);
}

// The table whose presence makes a database one of its kind, of the first schema on.
QString baseTable(Kind kind) { return kind == Kind::System ? QStringLiteral("ztparam") : QStringLiteral("zz_pzmaster"); }

void record(Database& db, int version)
{
    if (db.exec(QStringLiteral("select version from velmar_schema")).next())
        db.exec(QStringLiteral("update velmar_schema set version=?"), {version});
    else
        db.exec(QStringLiteral("insert into velmar_schema(version) values(?)"), {version});
}

QString whatIs(const QString& dbName)
{
    if (dbName == QLatin1String("kvtsys"))
        return QStringLiteral("系统帐套");
    if (dbName == QLatin1String("kvtdemo"))
        return QStringLiteral("帐套[000]");
    return QStringLiteral("帐套[") + dbName.mid(3) + ']';
}

// The set's name as the log shows it; the code when the system database does not list it.
QString logNameOf(Database& sys, const QString& dbName)
{
    if (dbName == QLatin1String("kvtsys"))
        return SysAdminLogName();
    const QString code = dbName == QLatin1String("kvtdemo") ? QStringLiteral("000") : dbName.mid(3);
    const QString name = sys.scalar(QStringLiteral("select ztname from ztparam where ztcode=?"), {code}).toString();
    return name.isEmpty() ? code : name;
}

} // namespace

Kind KindOf(const QString& dbName)
{
    return dbName.endsWith(QLatin1String("sys")) ? Kind::System : Kind::AccountSet;
}

int Current()
{
    int last = 1;
    for (const Step& s : Steps)
        last = std::max(last, s.version);
    return last;
}

int VersionOf(Database& db, Kind kind)
{
    const QStringList tables = db.handle().tables();
    // A creation that never finished is the creation's to clear away.
    if (hasTable(tables, QStringLiteral("velmar_halfbuilt")))
        return 0;
    if (hasTable(tables, VersionTable)) {
        const QVariant v = db.scalar(QStringLiteral("select max(version) from velmar_schema"));
        if (v.isValid() && !v.isNull())
            return v.toInt();
    }
    return hasTable(tables, baseTable(kind)) ? 1 : 0;
}

void LaySchema(Database& db, Kind kind)
{
    db.execScript(Initializer::SchemaScript(kind == Kind::System ? QStringLiteral("sys") : QStringLiteral("zt")));
    record(db, Current());
}

bool HasStepsAfter(int version, Kind kind)
{
    for (const Step& s : Steps)
        if (s.version > version && s.kind == kind)
            return true;
    return false;
}

QString NewerRefusal(const QString& dbName, int found)
{
    return QStringLiteral("%1的数据库结构版本为%2，本程序只能打开版本%3及以前的数据库，请安装新版本的程序")
        .arg(whatIs(dbName))
        .arg(found)
        .arg(Current());
}

int Upgrade(Database& db, Kind kind)
{
    const int found = VersionOf(db, kind);
    if (found == 0)
        return found;
    if (found > Current())
        throw VelmarError(NewerRefusal(db.name(), found));
    if (found == Current())
        return found;
    {
        // The first schema had no version table: it comes with the first bump.
        Transaction t(db);
        if (!hasTable(db.handle().tables(), VersionTable)) {
            db.exec(QStringLiteral("create table velmar_schema (version integer not null)"));
            record(db, found);
        }
        t.commit();
    }
    int at = found;
    for (const Step& s : Steps) {
        if (s.version <= at)
            continue;
        Transaction t(db);
        if (s.kind == kind)
            s.run(db);
        record(db, s.version);
        t.commit();
        at = s.version;
    }
    return found;
}

void OnOpen(Engine& engine, const QString& dbName, Database& db)
{
    const Kind kind = KindOf(dbName);
    int found = VersionOf(db, kind);
    if (found == 0 || found == Current())
        return;
    if (found > Current())
        throw VelmarError(NewerRefusal(dbName, found));

    // Nobody else may read the tables while they change shape: the claim, or a
    // wait for the programs that hold the database (another may be upgrading it).
    DatabaseClaim claim;
    const qint64 giveUp = QDateTime::currentMSecsSinceEpoch() + g_claimWaitMs;
    for (;;) {
        try {
            claim = engine.claimExclusive(dbName);
            break;
        } catch (const VelmarError& e) {
            // Only the other programs are worth waiting for; a failure is reported as it is.
            if (e.message() != InUseRefusal(dbName))
                throw;
            if (QDateTime::currentMSecsSinceEpoch() >= giveUp)
                throw VelmarError(QStringLiteral("%1需要由数据库结构版本%2升级到版本%3，但它正在被其他程序使用，请先退出使用该帐套的程序")
                                      .arg(whatIs(dbName))
                                      .arg(found)
                                      .arg(Current()));
            QThread::msleep(200);
        }
        found = VersionOf(db, kind);
        if (found == Current())
            return;
    }
    found = VersionOf(db, kind);
    if (found == Current())
        return;
    if (found > Current())
        throw VelmarError(NewerRefusal(dbName, found));
    QString copy;
    if (HasStepsAfter(found, kind))
        copy = engine.keepCopyBeforeUpgrade(db, dbName, found);
    Upgrade(db, kind);

    QString note = QStringLiteral("%1的数据库结构已由版本%2升级到版本%3").arg(whatIs(dbName)).arg(found).arg(Current());
    if (!copy.isEmpty())
        note += QStringLiteral("，升级前的数据库保存在") + copy;
    {
        QMutexLocker lock(&g_notesLock);
        g_notes << note;
    }
    claim.release();
    if (kind == Kind::System) {
        WriteActivityLog(db, QString(), SysAdminLogName(), note);
    } else if (engine.databaseExists(QStringLiteral("kvtsys"))) {
        Database sys = engine.open(QStringLiteral("kvtsys"));
        WriteActivityLog(sys, QString(), logNameOf(sys, dbName), note);
    }
}

QStringList TakeNotes()
{
    QMutexLocker lock(&g_notesLock);
    QStringList notes;
    notes.swap(g_notes);
    return notes;
}

void SetClaimWait(int milliseconds) { g_claimWaitMs = milliseconds; }

}
