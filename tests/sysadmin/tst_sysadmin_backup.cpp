#include <QtTest>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <zip.h>

#include "common/config.h"
#include "sysadmin/accountsets.h"
#include "sysadmin/backup.h"
#include "sysadmin/bakfile.h"
#include "sysadmin/maintenance.h"
#include "sysadmin/vqaarchive.h"
#include "tests/sysadmin/adminfixture.h"

using namespace SysAdmin;

// Backup archives and restore: what the archive holds, what a restore accepts
// from it, that a failed restore leaves the old databases alone, and the trip
// from one engine to the other and back with every row intact.
class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void archiveHoldsEveryDatabase_data() { TestEnv::addEngineRows(); }
    void archiveHoldsEveryDatabase();
    void missingFolderIsRefused();
    void hostileEntriesAreIgnored();
    void archiveWithoutBackups();
    void largeEntriesRoundTrip_data();
    void largeEntriesRoundTrip();
    void damagedCopyIsRefused_data();
    void damagedCopyIsRefused();
    void failureHalfWayKeepsOldDatabase_data() { TestEnv::addEngineRows(); }
    void failureHalfWayKeepsOldDatabase();
    void deletedSetComesBackListedOnlyWhenAsked_data() { TestEnv::addEngineRows(); }
    void deletedSetComesBackListedOnlyWhenAsked();
    void roundTripBetweenEngines();
    void copyCarryingMoreIsNotTakenWhole();
    void transferMarksKept_data() { TestEnv::addEngineRows(); }
    void transferMarksKept();

private:
    void deletedSetInner();
};

// Every row of every table, as text, sorted: equal dumps mean equal databases.
static QStringList dump(Database db, const QString& kind)
{
    QStringList out;
    for (const QString& table : SchemaTables(kind)) {
        Query q = db.exec("select * from " + table);
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.columnCount(); ++c) {
                const QVariant v = q.value(c);
                cells << q.columnName(c) + '=' + (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            rows << table + ':' + cells.join('|');
        }
        rows.sort();
        out += rows;
    }
    return out;
}

// The tables, indexes, views and triggers of an embedded database, by name.
static QStringList schemaOf(Database db)
{
    QStringList names;
    Query q = db.exec("select type || ' ' || name from sqlite_master order by 1");
    while (q.next())
        names << q.str(0);
    return names;
}

static AccountSetInput newSet(const QString& code, const QString& name)
{
    AccountSetInput in;
    in.code = code;
    in.name = name;
    in.master = QStringLiteral("李主管");
    in.start = QDate(2026, 1, 1);
    in.levels = 3;
    in.lengths = {4, 2, 2, 0, 0, 0};
    in.clsid = 1;
    return in;
}

static QStringList entriesOf(const QString& archive)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        names << QString::fromUtf8(st.name);
        if (st.comp_method != ZIP_CM_DEFLATE)
            names << "not deflated";
    }
    zip_discard(z);
    names.sort();
    return names;
}

// A hand-made archive: entry name -> content; a name starting with "@" is a symbolic link.
static QString makeArchive(const QString& folder, const QList<QPair<QString, QByteArray>>& entries)
{
    const QString path = folder + "/hand.vqa";
    QFile::remove(path);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& e : entries) {
        const bool link = e.first.startsWith('@');
        const QByteArray name = (link ? e.first.mid(1) : e.first).toUtf8();
        auto* copy = new QByteArray(e.second);
        zip_source_t* src = zip_source_buffer(z, copy->constData(), zip_uint64_t(copy->size()), 0);
        const zip_int64_t idx = zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (link)
            zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    zip_close(z);
    return path;
}

static QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Runs statements on a copy file, as a hand editing it would; false when one fails.
static bool editCopy(const QString& bak, const QStringList& statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "edit");
        db.setDatabaseName(bak);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString& sql : statements)
            ok = ok && q.exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase("edit");
    return ok;
}

// ---- backup ----------------------------------------------------------------------

void TstBackup::archiveHoldsEveryDatabase()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "一号"));
    CreateAccountSet(a.dm, newSet("002", "二号"));
    QTemporaryDir target;
    // Something left in the working folder does not go into the archive.
    QFile stray(BackupWorkFolder() + "/zt999.bak");
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    QStringList seen;
    const BackupResult r = Backup(a.dm, target.path(), [&](const QString& what, int, int) { seen << what; });
    QVERIFY(QRegularExpression("^bk\\d{8}_\\d{6}\\.vqa$").match(r.archive).hasMatch());
    QCOMPARE(r.entries, 4);
    QCOMPARE(entriesOf(r.path), (QStringList{"sys.bak", "zt000.bak", "zt001.bak", "zt002.bak"}));
    QVERIFY(seen.contains("kvtdemo.zz_pzdetail"));
    QCOMPARE(a.sys().scalar("select mm from xlog order by xh desc limit 1").toString(), QStringLiteral("备份帐套"));
    QVERIFY(!QFile::exists(r.path + ".part"));
    // Each copy holds its database row for row.
    const BakInfo demo = CheckBak(BackupWorkFolder() + "/zt000.bak", "zt");
    QCOMPARE(demo.database, QStringLiteral("kvtdemo"));
    QCOMPARE(demo.engine, a.f.engine().settings().engineName());
    QCOMPARE(demo.rows.value("zz_pzmaster"), a.open("000").scalar("select count(*) from zz_pzmaster").toLongLong());
    QCOMPARE(demo.listing.value("ztname"), QStringLiteral("明远商贸演示帐套"));
}

void TstBackup::missingFolderIsRefused()
{
    AdminFixture a("sqlite");
    const QString gone = a.f.home() + "/removed";
    QDir().mkpath(gone);
    SetBackupFolderSetting(gone + '/');
    QDir(gone).removeRecursively();
    const int logged = a.count("select count(*) from xlog where mm='备份帐套'");
    try {
        Backup(a.dm, BackupFolderSetting());
        QFAIL("backed up into a missing folder");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("备份位置不存在"));
    }
    QCOMPARE(a.count("select count(*) from xlog where mm='备份帐套'"), logged + 1);
    QVERIFY(!QFileInfo::exists(gone));
}

// ---- what a restore accepts ------------------------------------------------------

void TstBackup::hostileEntriesAreIgnored()
{
    AdminFixture a("sqlite");
    QTemporaryDir box;
    const QByteArray payload("not a database");
    const QString archive = makeArchive(box.path(), {{"../x.bak", payload},
                                                     {"/etc/x", payload},
                                                     {"zt1/../../x.bak", payload},
                                                     {"sub/zt5.bak", payload},
                                                     {"@zt7.bak", QByteArray("/etc/passwd")},
                                                     {"readme.txt", payload},
                                                     {"ZT8.BAK", payload},
                                                     {"zt001.bak", QByteArray("first")},
                                                     {"zt001.bak", QByteArray("second")}});
    QCOMPARE(UnpackArchive(archive), QStringList{"[001]"});
    QCOMPARE(QDir(RestoreWorkFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"zt001.bak"});
    QCOMPARE(readFile(RestoreWorkFolder() + "/zt001.bak"), QByteArray("first"));
    QVERIFY(!QFileInfo::exists(a.f.home() + "/x.bak"));
    QVERIFY(!QFileInfo::exists(QFileInfo(a.f.home()).path() + "/x.bak"));

    // An entry larger than allowed is refused before anything of it is written.
    const QString big = makeArchive(box.path(), {{"zt002.bak", QByteArray(4096, 'x')}});
    QVERIFY_THROWS_EXCEPTION(VelmarError, Vqa::ExtractBakEntries(big, RestoreWorkFolder(), 1024));
}

void TstBackup::archiveWithoutBackups()
{
    AdminFixture a("sqlite");
    QTemporaryDir box;
    const QString archive = makeArchive(box.path(), {{"readme.txt", "x"}, {"../sys.bak", "x"}});
    try {
        UnpackArchive(archive);
        QFAIL("nothing to restore went unreported");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("备份文件中没有可恢复的帐套"));
    }
    QFile notZip(box.path() + "/plain.vqa");
    QVERIFY(notZip.open(QIODevice::WriteOnly));
    notZip.write("plain text");
    notZip.close();
    QVERIFY_THROWS_EXCEPTION(VelmarError, UnpackArchive(notZip.fileName()));
}

void TstBackup::largeEntriesRoundTrip_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    const qint64 block = Vqa::DeflateBlock;
    QTest::newRow("empty and one block") << QList<qint64>{0, block};
    QTest::newRow("a block and a byte") << QList<qint64>{block + 1};
    QTest::newRow("several blocks, exact and not") << QList<qint64>{4 * block, 5 * block + 12345, 100};
}

// Content that compresses like a database file: runs of repeated rows that
// reach back across block boundaries, with noise in between.
static QByteArray sampleContent(qint64 size, quint32 seed)
{
    QByteArray out;
    out.reserve(size);
    quint32 x = seed;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        if (x % 3 == 0 && out.size() > 40000)
            out.append(out.mid(out.size() - 40000 + qsizetype(x >> 20) % 30000, 2000 + (x >> 8) % 5000));
        else
            out.append(QStringLiteral("凭证%1|摘要%2|").arg(x % 100000).arg(x >> 16).toUtf8());
    }
    out.truncate(size);
    return out;
}

// Large entries are deflated in blocks on several threads: every entry comes
// back byte for byte, through this program and through other readers.
void TstBackup::largeEntriesRoundTrip()
{
    QFETCH(QList<qint64>, sizes);
    AdminFixture a("sqlite");
    QTemporaryDir box;
    QStringList files;
    QList<QByteArray> contents;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString file = box.path() + QStringLiteral("/zt%1.bak").arg(i + 1);
        contents << sampleContent(sizes[i], quint32(i + 7));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(contents.last()), qint64(contents.last().size()));
        f.close();
        files << file;
    }
    const QString archive = box.path() + "/big.vqa";
    QCOMPARE(Vqa::Write(archive, files), int(files.size()));
    QVERIFY(!QFileInfo::exists(archive + ".part"));
    QCOMPARE(entriesOf(archive).filter("not deflated"), QStringList());

    const QString out = box.path() + "/out";
    QVERIFY(QDir().mkpath(out));
    try {
        QCOMPARE(Vqa::ExtractBakEntries(archive, out).size(), files.size());
    } catch (const VelmarError& e) {
        QFAIL(qPrintable(e.message()));
    }
    for (int i = 0; i < files.size(); ++i)
        QVERIFY2(readFile(out + '/' + QFileInfo(files[i]).fileName()) == contents[i], qPrintable(files[i]));

    // Readers of their own check every entry's CRC and sizes.
    int readers = 0;
    for (const QStringList& tool : {QStringList{"python3", "-m", "zipfile", "-t", archive},
                                    QStringList{"unzip", "-tqq", archive}}) {
        if (QStandardPaths::findExecutable(tool[0]).isEmpty())
            continue;
        QProcess p;
        p.start(tool[0], tool.mid(1));
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable(tool[0] + ": " + p.readAllStandardOutput() + p.readAllStandardError()));
        ++readers;
    }
    if (readers == 0)
        qWarning("neither python3 nor unzip found: the archive was read by this program only");
}

void TstBackup::damagedCopyIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated") << "truncate";
    QTest::newRow("no manifest") << "manifest";
    QTest::newRow("a table missing") << "table";
    QTest::newRow("rows removed") << "rows";
    QTest::newRow("system copy under an account-set name") << "kind";
}

void TstBackup::damagedCopyIsRefused()
{
    QFETCH(QString, damage);
    AdminFixture a("sqlite");
    const QStringList before = dump(a.open("000"), "zt");
    QTemporaryDir box;
    const QString bak = box.path() + "/zt000.bak";
    WriteBak(a.f.engine(), damage == "kind" ? "kvtsys" : "kvtdemo", bak);
    if (damage == "truncate") {
        QFile f(bak);
        QVERIFY(f.resize(f.size() / 2));
    } else {
        const QMap<QString, QString> edits{{"manifest", "drop table velmar_manifest"},
                                           {"table", "drop table zz_hsye"},
                                           {"rows", "delete from zz_pzdetail where pid=1"}};
        if (edits.contains(damage))
            QVERIFY(editCopy(bak, {edits.value(damage)}));
    }
    const QString archive = box.path() + "/d.vqa";
    QCOMPARE(Vqa::Write(archive, {bak}), 1);
    QCOMPARE(UnpackArchive(archive), QStringList{"[000]"});
    try {
        Restore(a.dm, false, {"000"}, false);
        QFAIL("a damaged copy was restored");
    } catch (const VelmarError& e) {
        QVERIFY2(e.message().startsWith("zt000.bak不是有效的帐套备份("), qPrintable(e.message()));
    }
    QCOMPARE(dump(a.open("000"), "zt"), before);
    QVERIFY(!a.f.engine().databaseExists("kvtnewdemo"));
}

void TstBackup::failureHalfWayKeepsOldDatabase()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "一号"));
    a.open("001").exec("insert into zz_brief(xh,brief) values(1,'old')");
    const QStringList before = dump(a.open("001"), "zt");
    QTemporaryDir box;
    const QString bak = box.path() + "/zt001.bak";
    WriteBak(a.f.engine(), "kvt001", bak);
    {
        // Rows the copy's check lets through but the database refuses, late in the load:
        // the last table holds the same key twice.
        QVERIFY(editCopy(
            bak, {"drop table zz_jzdetail",
                  "create table zz_jzdetail (pid integer, xh integer, brief varchar(200), kmcode varchar(40), "
                  "hscode varchar(400), dfx varchar(1), skmcode varchar(40), shscode varchar(400), sfx varchar(1), "
                  "stype varchar(1), svalue double precision)",
                  "insert into zz_jzdetail values(1,1,'','','','J','','','J','0',0),(1,1,'','','','J','','','J','0',0)",
                  "update velmar_manifest set value='2' where item='rows.zz_jzdetail'"}));
    }
    const QString archive = box.path() + "/late.vqa";
    Vqa::Write(archive, {bak});
    UnpackArchive(archive);
    QVERIFY_THROWS_EXCEPTION(VelmarError, Restore(a.dm, false, {"001"}, false));
    QCOMPARE(dump(a.open("001"), "zt"), before);
    QVERIFY(!a.f.engine().databaseExists("kvtnew001"));
    QVERIFY(!a.f.engine().databaseExists("kvtold001"));
}

void TstBackup::deletedSetComesBackListedOnlyWhenAsked()
{
    try { deletedSetInner(); } catch (const VelmarError& e) { QFAIL(qPrintable(e.message())); }
}

void TstBackup::deletedSetInner()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    CreateAccountSet(a.dm, newSet("001", "一号"));
    Database one = a.open("001");
    one.exec("insert into zz_brief(xh,brief) values(7,'提现')");
    const QStringList before = dump(one, "zt");
    one = Database();
    const QStringList demoBefore = dump(a.open("000"), "zt");
    QTemporaryDir box;
    const BackupResult r = Backup(a.dm, box.path());
    DeleteAccountSet(a.dm, "001");
    a.open("000").exec("delete from zz_pzdetail");

    QCOMPARE(UnpackArchive(r.path), (QStringList{SystemRestoreItem(), "[000]", "[001]"}));
    QCOMPARE(UnlistedCodes(a.sys(), {"000", "001"}, false), QStringList{"001"});
    QCOMPARE(UnlistedCodes(a.sys(), {"000", "001"}, true), QStringList{});
    try {
        Restore(a.dm, false, {"000", "001"}, false);
        QFAIL("an unlisted set was restored without asking");
    } catch (const VelmarError& e) {
        QCOMPARE(e.message(), QStringLiteral("帐套[001]不在帐套列表中"));
    }
    QVERIFY(!a.exists("001"));
    QCOMPARE(a.count("select count(*) from ztparam"), 1);

    Restore(a.dm, false, {"000", "001"}, true);
    QCOMPARE(dump(a.open("001"), "zt"), before);
    QCOMPARE(dump(a.open("000"), "zt"), demoBefore);
    QCOMPARE(a.sys().scalar("select ztname from ztparam where ztcode='001'").toString(), QStringLiteral("一号"));
    QCOMPARE(a.sys().scalar("select kmc1 from ztparam where ztcode='001'").toInt(), 4);
    QVERIFY(a.sys().scalar("select kmc4 from ztparam where ztcode='001'").isNull());

    // The system database with them: the list comes back from the archive.
    a.sys().exec("delete from ztparam where ztcode='001'");
    a.sys().exec("insert into operator(operno,opername) values('050','后来者')");
    Restore(a.dm, true, {"001"}, false);
    QCOMPARE(a.count("select count(*) from ztparam"), 2);
    QCOMPARE(a.count("select count(*) from operator where opername='后来者'"), 0);
    QVERIFY(!a.f.engine().databaseExists("kvtoldsys") && !a.f.engine().databaseExists("kvtnewsys"));
}

void TstBackup::roundTripBetweenEngines()
{
    if (!TestEnv::engines().contains("postgres"))
        QSKIP("needs a PostgreSQL server (VELMAR_TEST_PG)");
    QTemporaryDir box;
    QStringList sysRows, demoRows, oneRows;
    QString archive;
    {
        AdminFixture lite("sqlite");
        CreateAccountSet(lite.dm, newSet("001", "一号"));
        Database one = lite.open("001");
        one.exec("insert into zz_bb(bbcode,bbname,hl) values('USD','美元',7.1234567891)");
        // Values a text stream between the engines could bend: separators, escapes,
        // a text that reads like NULL, NULL against empty, doubles at their last
        // bit, integers beyond a double's reach.
        one.exec("insert into zz_hsxm(tpcode,hscode,hsname,f1,f2,f3,f4,mm) values(?,?,?,?,?,?,?,?)",
                 {"01", "tab\there", "line\nbreak\r\nend", QVariant(), "", "\\N", "back\\slash\\t", "全角　空格"});
        // Enough such rows that the server's copy takes them in several at a time, and some left over.
        const QVariantList odd{"a\tb", QVariant(), "", "\\N", "x\\y\n", "全角"};
        for (int i = 0; i < 75; ++i)
            one.exec("insert into zz_hsxm(tpcode,hscode,hsname,f1,f2) values(?,?,?,?,?)",
                     {"02", QString::number(i) + odd[i % 6].toString(), odd[(i + 2) % 6].toString() + "名", odd[i % 6],
                      odd[(i + 1) % 6]});
        one.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,jje,dje,sl,price) values(?,?,?,?,?,?,?,?)",
                 {qint64(9007199254740993LL), 1, "\\", "1001", 0.1 + 0.2, 1e-300, -123456789.125,
                  1.7976931348623157e308});
        one.exec("insert into zz_pzdetail(pid,xh,brief,kmcode,jje,dje) values(?,?,?,?,?,?)",
                 {qint64(-1), 2, "", "1001", -0.0, 5e-324});
        sysRows = dump(lite.sys(), "sys");
        demoRows = dump(lite.open("000"), "zt");
        oneRows = dump(lite.open("001"), "zt");
        archive = Backup(lite.dm, box.path()).path;
    }
    QString back;
    {
        AdminFixture pg("postgres");
        UnpackArchive(archive);
        Restore(pg.dm, true, {"000", "001"}, false);
        QCOMPARE(dump(pg.open("000"), "zt"), demoRows);
        QCOMPARE(dump(pg.open("001"), "zt"), oneRows);
        QDir(box.path()).mkdir("pg");
        back = Backup(pg.dm, box.path() + "/pg").path;
        QCOMPARE(CheckBak(BackupWorkFolder() + "/zt001.bak", "zt").engine, QStringLiteral("postgres"));
        pg.dm.conSys = Database();
        pg.f.engine().dropDatabase("kvt001");
    }
    AdminFixture lite("sqlite");
    UnpackArchive(back);
    Restore(lite.dm, true, {"000", "001"}, false);
    QCOMPARE(dump(lite.open("000"), "zt"), demoRows);
    QCOMPARE(dump(lite.open("001"), "zt"), oneRows);
    // The system database made the trip too, less the log entries the trip wrote.
    QStringList sysNow = dump(lite.sys(), "sys");
    sysNow.removeIf([](const QString& r) { return r.startsWith("xlog:"); });
    sysRows.removeIf([](const QString& r) { return r.startsWith("xlog:"); });
    QCOMPARE(sysNow, sysRows);
    // The server's copy leaves the secondary indexes out; the restore builds them.
    CreateAccountSet(lite.dm, newSet("002", "二号"));
    QCOMPARE(schemaOf(lite.open("001")), schemaOf(lite.open("002")));
}

// On the embedded engine a copy is used as the database file itself only when it
// holds exactly this program's schema; one carrying a trigger (that would run on
// the books ever after), a view or an index of its own is rebuilt row by row.
void TstBackup::copyCarryingMoreIsNotTakenWhole()
{
    AdminFixture a("sqlite");
    CreateAccountSet(a.dm, newSet("001", "一号"));
    a.open("001").exec("insert into zz_brief(xh,brief) values(1,'old')");
    const QStringList rows = dump(a.open("001"), "zt");
    const QStringList schema = schemaOf(a.open("001"));
    QTemporaryDir box;
    const QString bak = box.path() + "/zt001.bak";
    WriteBak(a.f.engine(), "kvt001", bak);
    QVERIFY(editCopy(bak, {"create trigger wipe after insert on zz_pzmaster begin delete from zz_kmye; end",
                           "create view v_brief as select * from zz_brief",
                           "create index zz_brief_extra on zz_brief(brief)"}));
    const QString archive = box.path() + "/more.vqa";
    QCOMPARE(Vqa::Write(archive, {bak}), 1);
    a.open("001").exec("delete from zz_brief");
    UnpackArchive(archive);
    Restore(a.dm, false, {"001"}, false);
    QCOMPARE(dump(a.open("001"), "zt"), rows);
    QCOMPARE(schemaOf(a.open("001")), schema);
}

// A definition's profit-and-loss mark and the definition a voucher was made
// by come back with a restored set, and the mark goes on into the next year.
void TstBackup::transferMarksKept()
{
    QFETCH(QString, engine);
    AdminFixture a(engine);
    a.open("000").exec("update zz_pzmaster set jzpid=1 where pid=3");
    QTemporaryDir box;
    const BackupResult r = Backup(a.dm, box.path());
    a.open("000").exec("update zz_pzmaster set jzpid=0");
    a.open("000").exec("update zz_jzmaster set jzsy=0");
    UnpackArchive(r.path);
    Restore(a.dm, false, {"000"}, false);
    Database demo = a.open("000");
    QCOMPARE(demo.scalar("select count(*) from zz_pzmaster where jzpid=1 and pid=3").toInt(), 1);
    QCOMPARE(demo.scalar("select count(*) from zz_pzmaster where jzpid<>0").toInt(), 1);
    QCOMPARE(demo.scalar("select brief from zz_jzmaster where jzsy=1").toString(), QStringLiteral("结转损益"));
    demo = Database();

    CarryInput in;
    in.source = "000";
    in.code = "002";
    in.name = QStringLiteral("下年");
    in.year = QString::number(LoadAccountSet(a.sys(), "000").xyear.toInt() + 1);
    in.unfinishedAccepted = true;
    a.postDemo();
    CarryForward(a.dm, in);
    QCOMPARE(a.open("002").scalar("select brief from zz_jzmaster where jzsy=1").toString(), QStringLiteral("结转损益"));
}

QTEST_MAIN(TstBackup)
#include "tst_sysadmin_backup.moc"
