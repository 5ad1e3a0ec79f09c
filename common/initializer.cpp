/*
 * Builds the system database kvtsys and the demonstration account set kvtdemo from compiled-in
 * schema scripts and seed rows, and lays the empty account-set template. Each database is created,
 * adopted by a HalfBuiltDatabase guard, filled inside one transaction and kept only after the
 * commit, so any throw drops it again. The initial password and the demo finisher are file-level
 * state that must be set before creation runs.
 */
#include "common/initializer.h"

#include <QDate>
#include <QFile>

#include "common/cashflowseed.h"
#include "common/database.h"
#include "common/engine.h"
#include "common/errors.h"
#include "common/passwords.h"
#include "common/posting.h"
#include "common/schemaversion.h"
#include "common/seedloader.h"

namespace Initializer {

namespace {
// g_passwordSet tells an explicitly set empty password apart from none, so SetInitialPassword("")
// still overrides the environment variable.
QString g_password;
bool g_passwordSet = false;
DemoFinisher g_demoFinisher;

int currentYear() { return QDate::currentDate().year(); }

// Builds one database; on any failure the half-made database is dropped.
template <typename Fill>
void buildDatabase(Engine& engine, const QString& name, Fill fill)
{
    // Created before the guard exists: if creation itself throws, nothing is dropped, so a
    // database that was already there is never removed here.
    engine.createDatabase(name);
    HalfBuiltDatabase made(engine, name);
    {
        // The connection and the uncommitted transaction are destroyed before the guard, so on a
        // failed fill they are gone before the guard drops the database.
        Database db = engine.open(name);
        Transaction t(db);
        fill(db);
        t.commit();
    }
    made.keep();
}
} // namespace

QString InitialPassword()
{
    if (g_passwordSet)
        return g_password;
    // Read on every call while nothing has been set, so a change to the environment is seen.
    return qEnvironmentVariable("VELMAR_ADMIN_PASSWORD");
}

void SetInitialPassword(const QString& password)
{
    g_password = password;
    g_passwordSet = true;
}

void SetDemoFinisher(DemoFinisher f) { g_demoFinisher = std::move(f); }

QString SchemaScript(const QString& which)
{
    QFile f(QStringLiteral(":/schema/") + which + QStringLiteral(".sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw VelmarError(QStringLiteral("缺少数据库结构脚本 ") + which);
    return QString::fromUtf8(f.readAll());
}

void WritePeriods(Database& db, int year)
{
    // Deleting first lets this replace periods that seed rows may already have written.
    db.exec(QStringLiteral("delete from zz_kjq"));
    for (int m = 1; m <= 12; ++m) {
        const QDate s(year, m, 1);
        // For year 2024, month 2: start 2024-02-01, end 2024-03-01 minus one day, which is
        // 2024-02-29.
        db.exec(QStringLiteral("insert into zz_kjq(kjq,sdt,edt,ended) values(?,?,?,0)"),
                {m, s.toString(Qt::ISODate), s.addMonths(1).addDays(-1).toString(Qt::ISODate)});
    }
}

void LayAccountSetTemplate(Database& db, int year)
{
    SchemaVersion::LaySchema(db, SchemaVersion::Kind::AccountSet);
    SeedLoader::loadFolder(db, QStringLiteral("template"), year);
    WritePeriods(db, year);
}

void CreateSystemDatabase(Engine& engine)
{
    const int year = currentYear();
    buildDatabase(engine, QStringLiteral("kvtsys"), [&](Database& db) {
        SchemaVersion::LaySchema(db, SchemaVersion::Kind::System);
        SeedLoader::loadFolder(db, QStringLiteral("sys"), year, [&](const QString& table, QMap<QString, QString>& row) {
            // The configured password is the administrator's alone; the other
            // seeded operators start without one and set their own at their
            // first login. Each hash has a salt of its own.
            if (table == QLatin1String("operator"))
                row.insert(QStringLiteral("pwd"), HashPassword(row.value(QStringLiteral("opername")) == QLatin1String("admin")
                                                                   ? InitialPassword()
                                                                   : QString()));
        });
    });
}

void CreateDemoDatabase(Engine& engine)
{
    const int year = currentYear();
    buildDatabase(engine, QStringLiteral("kvtdemo"), [&](Database& db) {
        SchemaVersion::LaySchema(db, SchemaVersion::Kind::AccountSet);
        SeedLoader::loadFolder(db, QStringLiteral("demo"), year);
        // The demonstration company keeps 小企业会计准则.
        CashFlowSeed::LayItems(db, 1);
        // Periods are written only when the demo seed brought none.
        if (db.scalar(QStringLiteral("select count(*) from zz_kjq")).toLongLong() == 0)
            WritePeriods(db, year);
        // A new user should find books with content: the first two months are
        // posted by the set's chief accountant, the third is left to try posting.
        QString poster = QStringLiteral("admin");
        AccountCodeLayout layout;
        // Only rows for set 000 count; if several match, the last one's poster and layout win.
        for (const auto& row : SeedLoader::readTable(QStringLiteral(":/seed/sys/ztparam.tsv"), year)) {
            if (row.value(QStringLiteral("ztcode")) != QLatin1String("000"))
                continue;
            if (!row.value(QStringLiteral("master")).isEmpty())
                poster = row.value(QStringLiteral("master"));
            QList<int> levels;
            // At most six levels are read, e.g. kmjs 3 reads kmc1 to kmc3.
            for (int k = 1; k <= row.value(QStringLiteral("kmjs")).toInt() && k <= 6; ++k)
                levels << row.value(QStringLiteral("kmc%1").arg(k)).toInt();
            layout = AccountCodeLayout::fromLevels(levels, row.value(QStringLiteral("kmc0")).toInt());
        }
        for (int month = 1; month <= 2; ++month)
            Posting::PostPeriod(db, layout, year, month, poster);
    });
    // The guard adopts the already kept kvtdemo, so a failing finisher drops the finished demo
    // set, while kvtsys stays.
    if (g_demoFinisher) {
        HalfBuiltDatabase made(engine, QStringLiteral("kvtdemo"));
        {
            Database demo = engine.open(QStringLiteral("kvtdemo"));
            Database sys = engine.open(QStringLiteral("kvtsys"));
            g_demoFinisher(demo, sys);
        }
        made.keep();
    }
}

bool EnsureSystemDatabases(Engine& engine)
{
    bool created = false;
    // kvtsys comes first because the demo finisher opens it beside kvtdemo.
    if (!engine.databaseExists(QStringLiteral("kvtsys"))) {
        CreateSystemDatabase(engine);
        created = true;
    }
    if (!engine.databaseExists(QStringLiteral("kvtdemo"))) {
        CreateDemoDatabase(engine);
        created = true;
    }
    return created;
}

} // namespace Initializer
