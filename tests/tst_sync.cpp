#include "boxanswerer.h"
#include "chaincheck.h"
#include "commands.h"
#include "elidedlabel.h"
#include "fixturesession.h"
#include "pgcluster.h"
#include "recordslog.h"
#include "recordsprogram.h"
#include "recordsreading.h"
#include "recordssender.h"
#include "register.h"
#include "registerwindow.h"
#include "samplerun.h"
#include "serverregister.h"
#include "settingsdialog.h"
#include "tamperer.h"
#include "testfiles.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
constexpr char owner[] = "test-owner";
constexpr char benchPassword[] = "right-password";
constexpr auto drainPatience = std::chrono::seconds(60);

// Runs of the sample sensor, their serials counting up from the given one, written as a bench
// writes them: each run's events in one go.
bool writeRuns(const QString &path, int runs, int firstSerial = 1000)
{
    const QString connection = QStringLiteral("test-writer");
    QString error;
    bool written = RecordsDatabase::openForWriting(path, connection, &error);
    {
        QSqlDatabase db = QSqlDatabase::database(connection);
        for (int run = 0; written && run < runs; ++run)
            written = RecordsDatabase::appendEvents(
                db, sampleRunEvents(runReporting(QByteArray::number(firstSerial + run))), &error);
    }
    RecordsDatabase::close(connection);
    if (!written)
        qWarning("cannot write the runs: %s", qPrintable(error));
    return written;
}

QByteArray sourceOf(const QString &path)
{
    const QString connection = QStringLiteral("test-identity");
    QString error;
    QByteArray source;
    if (RecordsDatabase::openForReading(path, connection, &error)) {
        QSqlDatabase db = QSqlDatabase::database(connection);
        source = RecordsDatabase::databaseIdentity(db);
    }
    RecordsDatabase::close(connection);
    return source;
}

QSqlDatabase ownerDatabase()
{
    return QSqlDatabase::database(QLatin1String(owner));
}

// A statement run as the server's owner, its values bound; false and the reason warned when it
// failed. PostgreSQL prepares no statement that makes roles or databases: those have no values.
bool asOwner(const QString &statement, const QVariantList &values = {})
{
    QSqlQuery query(ownerDatabase());
    bool done = false;
    if (values.isEmpty()) {
        done = query.exec(statement);
    } else {
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (done)
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    return false;
}

qint64 serverCount(const QByteArray &source)
{
    QSqlQuery count(ownerDatabase());
    count.prepare(QStringLiteral("SELECT count(*) FROM events WHERE source = ?"));
    count.addBindValue(source);
    return count.exec() && count.next() ? count.value(0).toLongLong() : -1;
}

// Where the server's copy of a bench's records first differs from the bench's own, in the
// server's order of arrival; empty when every event is there once, in order, byte for byte.
QString differenceOnServer(const QString &path)
{
    const QList<RecordsDatabase::StoredEvent> local = storedEvents(path);
    QSqlQuery rows(ownerDatabase());
    rows.prepare(
        QStringLiteral("SELECT id, run, kind, sensor_serial, fixture_serial, payload, hash,"
                       " source_seq FROM events WHERE source = ? ORDER BY seq"));
    rows.addBindValue(sourceOf(path));
    if (local.isEmpty() || !rows.exec())
        return QStringLiteral("cannot compare: %1").arg(rows.lastError().text());
    qsizetype at = 0;
    for (; rows.next(); ++at) {
        if (at >= local.size())
            return QStringLiteral("the server has more events than the bench: %1").arg(at + 1);
        const RecordsDatabase::StoredEvent &stored = local.at(at);
        const RecordEvent &event = stored.event;
        if (rows.value(0).toByteArray() != event.id.toRfc4122()
            || rows.value(1).toByteArray() != event.run.toRfc4122()
            || rows.value(2).toString() != event.kind
            || rows.value(3).toByteArray() != event.sensorSerial
            || rows.value(4).toByteArray() != event.fixtureSerial
            || rows.value(5).toByteArray() != stored.storedPayload
            || rows.value(6).toByteArray() != stored.hash
            || rows.value(7).toLongLong() != stored.seq)
            return QStringLiteral("event %1 (%2) differs").arg(at + 1).arg(event.kind);
    }
    return at == local.size()
        ? QString()
        : QStringLiteral("the server has %1 of %2 events").arg(at).arg(local.size());
}

bool waitUntilSent(const RecordsSender &sender, std::chrono::milliseconds patience = drainPatience)
{
    const bool sent = QTest::qWaitFor(
        [&] {
            const SyncStatus status = sender.status();
            return status.waiting == 0 && status.lastError.isEmpty();
        },
        int(patience.count()));
    if (!sent)
        qWarning("still %lld waiting: %s", sender.status().waiting,
            qPrintable(sender.status().lastError));
    return sent;
}

int commandStatus(const std::function<int(QTextStream &, QTextStream &)> &command, QString *said)
{
    QTextStream out(said);
    QTextStream err(said);
    return command(out, err);
}
}

// The records of several benches flowing to the lab's PostgreSQL server: each event there once,
// in its bench's order and byte for byte, whatever stopped in between; the register read from
// there; and what the server refuses a bench.
class SyncTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useTestSettings();
        removeRecords();
        setSenderRetryForTesting(std::chrono::milliseconds(20), std::chrono::milliseconds(200));
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
        QVERIFY2(openOwner(), "the owner cannot connect");
    }

    void cleanupTestCase() { RecordsDatabase::close(QLatin1String(owner)); }

    // The register's owner made as the README says may set it up; one without the right to make
    // roles, or a database already holding other things of the register's names, is told what
    // is in the way, and the server keeps nothing of the attempt.
    void settingUpTheRegisterSaysWhatStopsIt()
    {
        QVERIFY(asOwner(QStringLiteral("CREATE ROLE lab_owner LOGIN")));
        QVERIFY(asOwner(QStringLiteral("CREATE DATABASE lab OWNER lab_owner")));
        const QString labOwner = m_cluster.socketServer("lab_owner", "lab");
        Said said = runRecordsProgram({ "server-init", "--server", labOwner });
        QCOMPARE(said.status, 1);
        QVERIFY2(said.err.contains("failed (DO $$ BEGIN): permission denied to create role "
                                   "The owner may not create roles. A superuser "
                                   "gives it that right with: ALTER ROLE <owner> CREATEROLE; (or "
                                   "makes it with createuser --createrole)."),
            qPrintable(said.all()));
        QCOMPARE(said.out, QString());
        QCOMPARE(tablesOf("lab"), QStringList());

        // As the README makes it: createuser --createrole.
        QVERIFY(asOwner(QStringLiteral("ALTER ROLE lab_owner CREATEROLE")));
        said = runRecordsProgram({ "server-init", "--server", labOwner });
        QCOMPARE(said.status, 0);
        QCOMPARE(
            said.out, QStringLiteral("the lab's calibration register is set up on the server\n"));
        QCOMPARE(tablesOf("lab"), (QStringList { "admissions", "events", "sources" }));
        // Again: nothing changes, and the server's notices stay off the terminal.
        said = runRecordsProgram({ "server-init", "--server", labOwner });
        QCOMPARE(said.status, 0);
        QCOMPARE(said.err, QString());
        // The owner makes its benches' roles, as the README shows.
        QString error;
        QVERIFY(openServerConnection(labOwner, "lab-owner", &error));
        QVERIFY2(QSqlQuery(QSqlDatabase::database("lab-owner"))
                     .exec("CREATE ROLE lab_bench1 LOGIN IN ROLE cvu_bench"),
            "the owner cannot make a bench's role");
        RecordsDatabase::close("lab-owner");

        // A database that holds another table events, or another owner's function of the
        // register's name.
        QVERIFY(asOwner(QStringLiteral("CREATE DATABASE other OWNER lab_owner")));
        QVERIFY(asOwner(QStringLiteral("CREATE DATABASE clash OWNER lab_owner")));
        QVERIFY(inDatabase("other", "CREATE TABLE events (note text)"));
        QVERIFY(inDatabase("other", "ALTER TABLE events OWNER TO lab_owner"));
        QVERIFY(inDatabase("clash",
            "CREATE FUNCTION events_only_added_to() RETURNS trigger LANGUAGE plpgsql AS"
            " $$ BEGIN RETURN NEW; END $$"));
        said = runRecordsProgram(
            { "server-init", "--server", m_cluster.socketServer("lab_owner", "other") });
        QCOMPARE(said.status, 1);
        QVERIFY2(said.err.contains("The database already holds a table events that is not the "
                                   "register. Set the register up in a database of its own."),
            qPrintable(said.all()));
        QCOMPARE(tablesOf("other"), QStringList("events"));
        said = runRecordsProgram(
            { "server-init", "--server", m_cluster.socketServer("lab_owner", "clash") });
        QCOMPARE(said.status, 1);
        QVERIFY2(said.err.contains("must be owner of function events_only_added_to An object of "
                                   "that name in this database belongs to another role."),
            qPrintable(said.all()));
        QCOMPARE(tablesOf("clash"), QStringList());
        const QString otherShape = testServer(m_cluster.socketServer("lab_bench1", "other"));
        QCOMPARE(otherShape,
            QStringLiteral("The server's table events is not the lab's calibration register (it "
                           "lacks seq, id, run, kind, utc_ms, utc_offset_s, sensor_serial, "
                           "fixture_serial, verdict, payload, hash, bench, source, source_seq, "
                           "received, sent_by): its owner sets the register up with cvu-records "
                           "server-init, in a database of its own."));

        // The register the other tests use.
        QString setUp;
        QCOMPARE(commandStatus(
                     [&](QTextStream &out, QTextStream &err) {
                         return RecordsCommand::serverInit(m_cluster.ownerServer(), out, err);
                     },
                     &setUp),
            0);
        QVERIFY(asOwner(QStringLiteral(
            "CREATE ROLE bench_a LOGIN PASSWORD 'right-password' IN ROLE cvu_bench")));
        for (const char *role : { "bench_b", "bench_c", "bench_d", "bench_e", "bench_f", "bench_g",
                 "bench_h", "bench_i", "bench_j" })
            QVERIFY(asOwner(QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE cvu_bench").arg(role)));
        // A bench given more than it should have: the trigger still keeps the register whole.
        QVERIFY(asOwner(QStringLiteral("CREATE ROLE careless LOGIN IN ROLE cvu_bench")));
        QVERIFY(asOwner(QStringLiteral("GRANT UPDATE, DELETE ON events TO careless")));
        QVERIFY(asOwner(QStringLiteral("CREATE DATABASE unprepared")));
    }

    // Two benches send at once; each event arrives once, and an acknowledgement lost after the
    // server committed makes the batch go again without doubling anything.
    void twoBenchesSendAtOnce()
    {
        const QString benchA = m_dir.filePath(QStringLiteral("bench-a.sqlite"));
        const QString benchB = m_dir.filePath(QStringLiteral("bench-b.sqlite"));
        QVERIFY(writeRuns(benchA, 400));
        QVERIFY(writeRuns(benchB, 300, 5000));
        {
            RecordsSender senderA(benchA, m_cluster.socketServer(QStringLiteral("bench_a")));
            RecordsSender senderB(benchB, m_cluster.socketServer(QStringLiteral("bench_b")));
            QVERIFY(waitUntilSent(senderA));
            QVERIFY(waitUntilSent(senderB));
        }
        QCOMPARE(differenceOnServer(benchA), QString());
        QCOMPARE(differenceOnServer(benchB), QString());

        const QString connection = QStringLiteral("test-forget");
        QString error;
        QVERIFY(RecordsDatabase::openForWriting(benchA, connection, &error));
        {
            QSqlQuery forget(QSqlDatabase::database(connection));
            QVERIFY(forget.exec(QStringLiteral("DELETE FROM sent")));
        }
        RecordsDatabase::close(connection);
        QString said;
        QCOMPARE(commandStatus(
                     [&](QTextStream &out, QTextStream &err) {
                         return RecordsCommand::sync(
                             benchA, m_cluster.socketServer(QStringLiteral("bench_a")), out, err);
                     },
                     &said),
            0);
        QCOMPARE(said.trimmed(), QStringLiteral("all records are on the server"));
        QCOMPARE(differenceOnServer(benchA), QString());

        said.clear();
        QCOMPARE(commandStatus(
                     [&](QTextStream &out, QTextStream &err) {
                         return RecordsCommand::verifyServer(m_cluster.ownerServer(), out, err);
                     },
                     &said),
            0);
        QCOMPARE(said.count(QStringLiteral(") intact: ")), 2);
        // Two benches on one computer are told apart by their records' own identity.
        for (const QString &path : { benchA, benchB })
            QVERIFY2(said.contains(QString::fromLatin1(sourceOf(path).toHex())), qPrintable(said));
    }

    // The server stops dead while a batch is on its way: the batch is gone from the server, the
    // bench keeps it and sends it again once the server is back.
    void aServerStoppedMidBatchLosesAndDoublesNothing()
    {
        const QString bench = m_dir.filePath(QStringLiteral("cut-off.sqlite"));
        QVERIFY(writeRuns(bench, 1500));
        const qint64 total = storedEvents(bench).size();
        {
            RecordsSender sender(bench, m_cluster.socketServer(QStringLiteral("bench_c")));
            QVERIFY2(QTest::qWaitFor([] { return benchInTransaction("bench_c"); }, 20000),
                "no batch seen on its way");
            QVERIFY2(m_cluster.stop(true), qPrintable(m_cluster.error()));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return sender.status().lastError.contains(QLatin1String("cannot be reached"));
                },
                10000));
            QVERIFY(sender.status().waiting > 0);
            QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error()));
            QVERIFY(openOwner());
            const qint64 arrived = serverCount(sourceOf(bench));
            QVERIFY2(arrived % senderBatch == 0 && arrived < total,
                qPrintable(QString::number(arrived)));
            QVERIFY(waitUntilSent(sender));
        }
        QCOMPARE(differenceOnServer(bench), QString());
    }

    // A bench calibrates on while the server is gone; its records wait, are counted and said to
    // wait, and reach the server once it is back, where the register and the window show them.
    void aBenchWorksOnWhileTheServerIsDownAndCatchesUp()
    {
        const QString records = RecordsDatabase::defaultPath();
        const QString server = m_cluster.socketServer(QStringLiteral("bench_d"));
        QVERIFY(m_cluster.stop());
        RecordsSender sender(records, server);
        QVERIFY(runAtTheBench(calibratableSensor(), true));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const SyncStatus status = sender.status();
                return status.waiting > 0
                    && status.lastError.contains(QLatin1String("cannot be reached"));
            },
            10000));
        const QString waiting = m_dir.filePath(QStringLiteral("waiting.sqlite"));
        QVERIFY(writeRuns(waiting, 2));
        QString said;
        QCOMPARE(commandStatus(
                     [&](QTextStream &out, QTextStream &err) {
                         return RecordsCommand::sync(waiting, server, out, err);
                     },
                     &said),
            1);
        QVERIFY2(said.startsWith(QLatin1String(
                     "8 records waiting for the server: The server cannot be reached")),
            qPrintable(said));
        {
            RegisterWindow window(records, server);
            QVERIFY(!window.showsServer());
            QVERIFY(window.findChild<ElidedLabel *>(QStringLiteral("registerLBL_source"))
                        ->fullText()
                        .contains(QLatin1String(
                            "the lab's server is not shown: The server cannot be reached")));
        }

        QVERIFY(m_cluster.start());
        QVERIFY(openOwner());
        QVERIFY(waitUntilSent(sender));
        QCOMPARE(differenceOnServer(records), QString());

        const QByteArray serial = lastRecorded(EventKind::identified, records).sensorSerial;
        RegisterWindow window(records, server);
        QVERIFY(window.showsServer());
        auto *sync = window.findChild<ElidedLabel *>(QStringLiteral("registerLBL_sync"));
        QTRY_COMPARE_WITH_TIMEOUT(sync->fullText(),
            QStringLiteral("All records of this computer are on the server."), 5000);
        QString error;
        Register onServer(ownerDatabase());
        const QList<RunSummary> runs = onServer.runsOf(serial, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().computer, RunContext::ofThisProgram().computer);
        QVERIFY(runs.first().adjustment.has_value());
        // A recall on the server finds the run by its fixture, as on the bench.
        const RecordEvent identified = lastRecorded(EventKind::identified, records);
        const QList<RecalledRun> recalled
            = onServer.recall(identified.fixtureSerial, QDate(2000, 1, 1), std::nullopt, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(std::any_of(recalled.cbegin(), recalled.cend(), [&](const RecalledRun &run) {
            return run.run.run == runs.first().run && run.made.sensorSerial == serial;
        }));
        QVERIFY(std::is_sorted(recalled.cbegin(), recalled.cend(),
            [](const RecalledRun &a, const RecalledRun &b) { return a.made.at > b.made.at; }));
    }

    // Serials with quotes, SQL, a NUL byte or bytes that are no UTF-8 reach the server exactly,
    // and the register there finds the sensor by them.
    void hostileSerialsArriveExactly()
    {
        const QString bench = m_dir.filePath(QStringLiteral("hostile.sqlite"));
        const QList<QByteArray> serials { "5\"1'7\"", "'; DROP TABLE events; --",
            QByteArray("51\0"
                       "7",
                4),
            "\xff\xfe\xc3\x28\x80" };
        QList<RecordEvent> events;
        for (const QByteArray &serial : serials)
            events += sampleRunEvents(runReporting(serial));
        // The first sensor comes again, and passes.
        events += passedRunEvents(runReporting(serials.first()));
        QVERIFY(writeRecords(bench, events));
        SyncStatus status;
        QVERIFY2(RecordsSender::sendAll(
                     bench, m_cluster.socketServer(QStringLiteral("bench_e")), &status),
            qPrintable(status.lastError));
        QCOMPARE(differenceOnServer(bench), QString());
        QString error;
        const QList<SensorSummary> sensors = Register(ownerDatabase()).sensors(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const RecordEvent &identified : recordedEvents(bench)) {
            if (identified.kind != QLatin1String(EventKind::identified))
                continue;
            QVERIFY(std::any_of(sensors.cbegin(), sensors.cend(), [&](const SensorSummary &sensor) {
                return sensor.serial == identified.sensorSerial;
            }));
        }
        // Each answer read whole on the server too: both runs, and how the latest ended.
        const Register onServer(ownerDatabase());
        QCOMPARE(onServer.runsOf(serials.first(), &error).size(), 2);
        const auto again = std::find_if(sensors.cbegin(), sensors.cend(),
            [&](const SensorSummary &sensor) { return sensor.serial == serials.first(); });
        QVERIFY(again != sensors.cend());
        QCOMPARE(again->lastResult, RunResult::Passed);
    }

    // What cannot be reached or is refused is said in words, for the settings' test button and
    // for a bench's status.
    void whatFailedIsSaidInWords()
    {
        QTemporaryDir home;
        const QString passwords = home.filePath(QStringLiteral("pgpass"));
        const auto passwordIs = [&](const QByteArray &password) {
            QFile file(passwords);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("127.0.0.1:" + QByteArray::number(m_cluster.port())
                + ":*:bench_a:" + password + "\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        };
        qputenv("PGPASSFILE", QFile::encodeName(passwords));
        const QString overTcp = m_cluster.tcpServer(QStringLiteral("bench_a"));
        passwordIs("wrong-password");
        QVERIFY2(testServer(overTcp).startsWith(
                     QLatin1String("The server refused the account's name or password")),
            qPrintable(testServer(overTcp)));
        passwordIs(benchPassword);
        QVERIFY2(
            testServer(overTcp).startsWith(QLatin1String("Connected: the lab's register holds")),
            qPrintable(testServer(overTcp)));
        qunsetenv("PGPASSFILE");

        QVERIFY(testServer(
            m_cluster.socketServer(QStringLiteral("bench_a"), QStringLiteral("unprepared")))
                    .startsWith(QLatin1String("The server has no calibration register yet")));
        QVERIFY(
            testServer(m_cluster.socketServer(QStringLiteral("bench_a"), QStringLiteral("absent")))
                .startsWith(QLatin1String("The server has no database of that name")));
        QVERIFY(testServer(QStringLiteral("host=127.0.0.1 port=1 user=bench_a"))
                    .startsWith(QLatin1String("The server cannot be reached")));
        QCOMPARE(
            describeServerError(QStringLiteral("SSL error: certificate verify failed")).left(36),
            QStringLiteral("The secure connection (TLS) to the s"));
    }

    // A bench may add and read, nothing more, even one granted more by mistake; the owner's
    // own change is found by the check of the chains.
    void benchesMayOnlyAdd()
    {
        for (const char *role : { "bench_a", "careless" }) {
            const QString connection = QStringLiteral("test-%1").arg(QLatin1String(role));
            QString error;
            QVERIFY2(openServerConnection(
                         m_cluster.socketServer(QLatin1String(role)), connection, &error),
                qPrintable(error));
            QSqlQuery change(QSqlDatabase::database(connection));
            QVERIFY(!change.exec(QStringLiteral("UPDATE events SET verdict = 'passed'")));
            QVERIFY(!change.exec(QStringLiteral("DELETE FROM events")));
            QVERIFY(!change.exec(QStringLiteral("TRUNCATE events")));
            QVERIFY(change.exec(QStringLiteral("SELECT count(*) FROM events")));
            RecordsDatabase::close(connection);
        }
        QCOMPARE(differenceOnServer(m_dir.filePath(QStringLiteral("bench-b.sqlite"))), QString());

        const QByteArray tampered = sourceOf(m_dir.filePath(QStringLiteral("bench-b.sqlite")));
        QVERIFY(asOwner(QStringLiteral("UPDATE events SET utc_ms = utc_ms + 1 WHERE seq ="
                                       " (SELECT max(seq) FROM events WHERE source = ?)"),
            { tampered }));
        QString said;
        QCOMPARE(commandStatus(
                     [&](QTextStream &out, QTextStream &err) {
                         return RecordsCommand::verifyServer(m_cluster.ownerServer(), out, err);
                     },
                     &said),
            1);
        QCOMPARE(said.count(QStringLiteral(") not intact (")), 1);
    }

    // "All records are on the server" is the server's word: asked even when nothing waits
    // here, and given only when it holds every event; what it lost is sent again, what it does
    // not keep is said.
    void syncTakesTheServersWordForIt()
    {
        const QString bench = m_dir.filePath(QStringLiteral("asked.sqlite"));
        QVERIFY(writeRuns(bench, 3));
        const QStringList sync { "sync", "--database", bench, "--server",
            m_cluster.socketServer("bench_f") };
        QCOMPARE(runRecordsProgram(sync).out, QStringLiteral("all records are on the server\n"));

        QVERIFY(m_cluster.stop());
        Said said = runRecordsProgram(sync);
        QCOMPARE(said.status, 1);
        QVERIFY2(said.err.startsWith("0 records waiting for the server: The server cannot be "
                                     "reached"),
            qPrintable(said.all()));
        QVERIFY(m_cluster.start());
        QVERIFY(openOwner());

        // The owner empties the register, as a restore of an older backup would.
        QVERIFY(asOwner("DELETE FROM events WHERE source = ?", { sourceOf(bench) }));
        said = runRecordsProgram(sync);
        QCOMPARE(said.status, 0);
        QCOMPARE(differenceOnServer(bench), QString());

        // A rule on the server that discards what it is sent.
        QVERIFY(asOwner("CREATE FUNCTION discard() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RETURN NULL; END $$"));
        QVERIFY(asOwner("CREATE TRIGGER a_discard BEFORE INSERT ON events"
                        " FOR EACH ROW EXECUTE FUNCTION discard()"));
        QVERIFY(asOwner("DELETE FROM events WHERE source = ?", { sourceOf(bench) }));
        said = runRecordsProgram(sync);
        QCOMPARE(said.status, 1);
        QCOMPARE(said.err,
            QStringLiteral("12 records waiting for the server: The server takes these events but "
                           "does not keep them (a rule on the server may discard them): it holds "
                           "this bench's records only up to an earlier event.\n"));
        QVERIFY(asOwner("DROP TRIGGER a_discard ON events"));
        QCOMPARE(runRecordsProgram(sync).status, 0);

        // A server that dies in the middle: the reason in words, and no driver's chatter.
        const QString backlog = m_dir.filePath(QStringLiteral("backlog.sqlite"));
        QVERIFY(writeRuns(backlog, 1500, 20000));
        QProcess program;
        program.start(QStringLiteral(CVU_RECORDS_PROGRAM),
            { "sync", "--database", backlog, "--server", m_cluster.socketServer("bench_g") });
        QVERIFY2(QTest::qWaitFor([] { return benchInTransaction("bench_g"); }, 20000),
            "no batch seen on its way");
        QVERIFY(m_cluster.stop(true));
        QVERIFY(program.waitForFinished(60000));
        const QString terminal = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(terminal.contains("records waiting for the server: The server cannot be reached")
                && !terminal.contains("QPSQLDriver") && !terminal.contains("Unable to free")
                && !terminal.contains("WARNING"),
            qPrintable(terminal));
        QVERIFY(m_cluster.start());
        QVERIFY(openOwner());
    }

    // A sync or a window never begins records: a mistyped path or an empty file is named as
    // such, and left as it was.
    void syncNeverBeginsRecords()
    {
        const QString server = m_cluster.socketServer("bench_f");
        const QString missing = m_dir.filePath(QStringLiteral("typo/records.sqlite"));
        Said said = runRecordsProgram({ "sync", "--database", missing, "--server", server });
        QCOMPARE(said.status, 1);
        QCOMPARE(said.err,
            QStringLiteral("There are no records at %1.\n").arg(QDir::toNativeSeparators(missing)));
        const QString empty = m_dir.filePath(QStringLiteral("empty.sqlite"));
        QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
        said = runRecordsProgram({ "sync", "--database", empty, "--server", server });
        QCOMPARE(said.status, 1);
        QCOMPARE(said.err,
            QStringLiteral("The file %1 is damaged or is not a calibration records database.\n")
                .arg(QDir::toNativeSeparators(empty)));
        QCOMPARE(QFileInfo(empty).size(), 0);
        {
            RegisterWindow window(missing, server);
            QTest::qWait(200);
        }
        QVERIFY(!QFileInfo::exists(QFileInfo(missing).absolutePath()));

        // A lock file that cannot be made is not another program sending.
        if (geteuid() != 0)
            QSKIP("only root can sync as another account here");
        const QString shared = m_dir.filePath(QStringLiteral("shared"));
        const QString blocked = shared + QStringLiteral("/records.sqlite");
        QVERIFY(writeRuns(blocked, 1));
        const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
            | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(m_dir.path(), readable));
        QVERIFY(QFile::setPermissions(shared, readable));
        said = runRecordsProgram(
            { "sync", "--database", blocked, "--server", server }, becomeNobody);
        QCOMPARE(said.status, 1);
        QCOMPARE(said.err,
            QStringLiteral("Cannot make the lock file %1.sending beside the records: the folder "
                           "cannot be written.\n")
                .arg(QDir::toNativeSeparators(blocked)));
    }

    // A password written into the server's address connects, in either form, and is never
    // shown, printed or kept.
    void passwordsAreNeverShownOrKept()
    {
        QVERIFY(asOwner(
            QStringLiteral("CREATE ROLE pw_bench LOGIN PASSWORD 'se;cr''et' IN ROLE cvu_bench")));
        const QString port = QString::number(m_cluster.port());
        QVERIFY(testServer(
            "host=127.0.0.1 port=" + port + " dbname=postgres user=pw_bench password='se;cr\\'et'")
                    .startsWith("Connected: the lab's register holds"));
        const QString uri = "postgresql://bench_a:right-password@127.0.0.1:" + port + "/postgres";
        QVERIFY2(testServer(uri).startsWith("Connected"), qPrintable(testServer(uri)));
        for (const QString &wrong :
            { "postgresql://bench_a:wrong-secret@127.0.0.1:" + port + "/postgres",
                QStringLiteral("postgresql://bench_a:wrong-secret@127.0.0.1:notaport/postgres"),
                QStringLiteral("host=127.0.0.1 password=wrong-secret port=x'") }) {
            const QString said = testServer(wrong);
            QVERIFY2(
                !said.contains("wrong-secret") && !said.startsWith("Connected"), qPrintable(said));
        }
        QCOMPARE(
            serverWithoutPassword(uri), "user=bench_a dbname=postgres host=127.0.0.1 port=" + port);

        const QString bench = m_dir.filePath(QStringLiteral("passworded.sqlite"));
        QVERIFY(writeRuns(bench, 1));
        const QString benchUri
            = "postgresql://pw_bench:se%3Bcr%27et@127.0.0.1:" + port + "/postgres";
        const Said said = runRecordsProgram({ "sync", "--database", bench, "--server", benchUri });
        QCOMPARE(said.status, 0);
        QVERIFY(!fileContents(bench).contains("cr'et"));
        {
            RegisterWindow window(bench, benchUri);
            const QString shown = window.findChild<ElidedLabel *>("registerLBL_source")->fullText();
            QVERIFY2(
                shown.contains("host=127.0.0.1") && !shown.contains("cr'et"), qPrintable(shown));
        }

        // The settings keep no password: OK is answered with why.
        RegisterConfig config;
        SettingsDialog dialog(LabSettings(), config);
        dialog.findChild<QLineEdit *>("settingsLE_server")->setText(benchUri);
        BoxAnswerer answerer;
        SeenBox seen;
        answerer.pressButton(QMessageBox::Ok, &seen);
        QTimer::singleShot(0, &dialog,
            [&] { dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click(); });
        QTimer::singleShot(2000, &dialog, &QDialog::reject);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(seen.text,
            QStringLiteral("A password is never kept in the settings. Put it in the account's "
                           ".pgpass file (or the file PGPASSFILE names) and leave it out here."));
    }

    // Records an earlier version kept with a password in the server's name forget it when they
    // are brought up to date.
    void anOlderFilesPasswordIsForgotten()
    {
        const QString bench = m_dir.filePath(QStringLiteral("older.sqlite"));
        QVERIFY(writeRuns(bench, 1));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "older");
            db.setDatabaseName(bench);
            QVERIFY(db.open());
            QSqlQuery query(db);
            for (const char *statement : { "DROP INDEX events_lab",
                     "ALTER TABLE sent DROP COLUMN server_seq", "ALTER TABLE sent DROP COLUMN hash",
                     "ALTER TABLE identity DROP COLUMN computer",
                     "INSERT INTO sent VALUES ('host=lab password=topsecret user=bench', 7)",
                     "PRAGMA user_version=1" })
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        RecordsDatabase::close("older");
        QString error;
        QVERIFY(RecordsDatabase::openForWriting(bench, "older", &error));
        RecordsDatabase::close("older");
        QVERIFY(!fileContents(bench).contains("topsecret"));
        QVERIFY(fileContents(bench).contains(
            serverWithoutPassword("host=lab password=topsecret user=bench").toUtf8()));
    }

    // The server keeps each bench's chain whole: another bench's role cannot add to it, a
    // bench cannot add what does not continue it, and what is sent again unchanged is skipped.
    // A rewrite made before it reached the server is found by comparing with the server.
    void theServerKeepsEachBenchsChain()
    {
        const QString bench = m_dir.filePath(QStringLiteral("anchored.sqlite"));
        QVERIFY(writeRuns(bench, 3));
        const QString server = m_cluster.socketServer("bench_h");
        QCOMPARE(runRecordsProgram({ "sync", "--database", bench, "--server", server }).status, 0);
        QString said;
        QCOMPARE(commandStatus(
                     [&](QTextStream &out, QTextStream &err) {
                         return RecordsCommand::verify(bench, server, out, err);
                     },
                     &said),
            0);
        QCOMPARE(said,
            "records intact: 12 events\nas the lab's server (" + serverWithoutPassword(server)
                + ") holds them intact: 12 events\n");

        // The next event of bench_h's records, as another bench's login would add it.
        const QList<RecordsDatabase::StoredEvent> events = storedEvents(bench);
        RecordEvent next = newEvent(EventKind::identified, QUuid::createUuid());
        const QByteArray payload = encodedPayload(next.payload);
        const auto insertAs = [&](const QString &role, const QByteArray &hash, qint64 seq,
                                  const RecordEvent &event, const QByteArray &stored) {
            const QString connection = "insert-as-" + role;
            QString error;
            bool inserted = openServerConnection(m_cluster.socketServer(role), connection, &error);
            {
                QSqlQuery insert(QSqlDatabase::database(connection));
                insert.prepare(
                    "INSERT INTO events (id, run, kind, utc_ms, utc_offset_s, payload,"
                    " hash, bench, source, source_seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                    " ON CONFLICT (id) DO NOTHING");
                for (const QVariant &value : { QVariant(event.id.toRfc4122()),
                         QVariant(event.run.toRfc4122()), QVariant(event.kind),
                         QVariant(event.utcMs), QVariant(event.utcOffsetSeconds), QVariant(stored),
                         QVariant(hash), QVariant(QSysInfo::machineHostName()),
                         QVariant(sourceOf(bench)), QVariant(seq) })
                    insert.addBindValue(value);
                inserted = inserted && insert.exec();
                said = insert.lastError().databaseText();
            }
            RecordsDatabase::close(connection);
            return inserted;
        };
        const QByteArray continuing = chainHash(events.last().hash, next, payload);
        QVERIFY(!insertAs("bench_b", continuing, 13, next, payload));
        QVERIFY2(said.contains("are sent by role bench_h; role bench_b may not add to them"),
            qPrintable(said));
        QVERIFY(!insertAs("bench_h", chainHash("forged", next, payload), 13, next, payload));
        QVERIFY2(said.contains("event 13 of the records " + sourceOf(bench).toHex()
                     + " does not continue their chain from the server's event 12"),
            qPrintable(said));
        QVERIFY(!insertAs("bench_h", continuing, 14, next, payload));
        QVERIFY2(said.contains("event 14 of the records " + sourceOf(bench).toHex()
                     + " does not continue their chain from the server's event 12"),
            qPrintable(said));
        QVERIFY(!insertAs("bench_h", continuing, 12, next, payload));
        QVERIFY2(said.contains("events_source_source_seq_key"), qPrintable(said));
        QVERIFY(!insertAs("bench_h", continuing, 0, next, payload));
        QVERIFY2(said.contains("event 0 of the records " + sourceOf(bench).toHex()
                     + " does not come after the server's event 12"),
            qPrintable(said));
        const RecordsDatabase::StoredEvent &last = events.last();
        QVERIFY2(insertAs("bench_h", last.hash, last.seq, last.event, last.storedPayload),
            qPrintable(said));
        QCOMPARE(serverCount(sourceOf(bench)), 12);
        QSqlQuery seen(ownerDatabase());
        QVERIFY(seen.exec("SELECT DISTINCT sent_by FROM events WHERE source = '\\x"
            + sourceOf(bench).toHex() + "'"));
        QVERIFY(seen.next());
        QCOMPARE(seen.value(0).toString(), QStringLiteral("bench_h"));
        // The server's own columns are the server's: a bench names no other sender or time.
        {
            QString error;
            QVERIFY(openServerConnection(m_cluster.socketServer("bench_h"), "forger", &error));
            QSqlQuery forged(QSqlDatabase::database("forger"));
            QVERIFY(!forged.exec("INSERT INTO events (id, run, kind, utc_ms, utc_offset_s,"
                                 " payload, hash, bench, source, source_seq, sent_by, received)"
                                 " VALUES ('\\x01', '\\x01', 'identified', 0, 0, '\\x', '\\x',"
                                 " 'b', '\\x01', 1, 'bench_b', now() - interval '1 year')"));
            QVERIFY2(forged.lastError().databaseText().contains("permission denied"),
                qPrintable(forged.lastError().databaseText()));
        }
        RecordsDatabase::close("forger");

        // Rewritten and rechained after it reached the server, and its mark of the server's
        // word taken away too: the file alone looks whole, the server's copy tells.
        {
            Tamperer tamperer(bench);
            RunRecord passing = runReporting("1001");
            passing.validation->steps[3]->text = QStringLiteral("1000");
            QVERIFY(tamperer.run("UPDATE events SET payload = ? WHERE seq = 6",
                { encodedPayload(validationEvent(passing).payload) }));
            QVERIFY(tamperer.rechainFrom(6));
            QVERIFY(tamperer.run("DELETE FROM sent"));
        }
        said.clear();
        QCOMPARE(commandStatus(
                     [&](QTextStream &out, QTextStream &err) {
                         return RecordsCommand::verify(bench, server, out, err);
                     },
                     &said),
            1);
        QVERIFY2(said.startsWith("records intact: 12 events\n")
                && said.contains("holds them not intact (12 events read):\n  event 6 differs "
                                 "from the one the lab's server holds\n"),
            qPrintable(said));

        // A second bench's records under the same login are the owner's decision.
        const QString second = m_dir.filePath(QStringLiteral("second.sqlite"));
        QVERIFY(writeRuns(second, 1));
        Said synced = runRecordsProgram({ "sync", "--database", second, "--server", server });
        QCOMPARE(synced.status, 1);
        const QString host = QSysInfo::machineHostName();
        QVERIFY2(synced.err.contains("role bench_h already sends the records of a bench; a second "
                                     "one is admitted by the register's owner (cvu-records "
                                     "server-admit --role bench_h --bench "
                     + host + ")"),
            qPrintable(synced.all()));
        const Said admitted = runRecordsProgram({ "server-admit", "--server",
            m_cluster.ownerServer(), "--role", "bench_h", "--bench", host });
        QCOMPARE(admitted.out,
            "role bench_h may send the records of one more bench, or its records under the "
            "computer name "
                + host + ", once\n");
        synced = runRecordsProgram({ "sync", "--database", second, "--server", server });
        QCOMPARE(synced.status, 0);
    }

    // A bench whose last events were removed, or whose file was put back from an older copy,
    // goes on recording, loses nothing and says what happened; a copy on another computer is told
    // apart.
    void aTruncatedOrRestoredBenchLosesNothing()
    {
        const QString truncated = m_dir.filePath(QStringLiteral("truncated.sqlite"));
        QVERIFY(writeRuns(truncated, 2));
        const QString server = m_cluster.socketServer("bench_i");
        QCOMPARE(
            runRecordsProgram({ "sync", "--database", truncated, "--server", server }).status, 0);
        {
            Tamperer tamperer(truncated);
            QVERIFY(tamperer.run("DELETE FROM events WHERE seq > 5"));
        }
        {
            RecordsLog log(truncated);
            QSignalSpy notices(&log, &RecordsLog::notice);
            for (const RecordEvent &event : passedRunEvents(runReporting("3000")))
                log.append(event);
            QVERIFY(log.waitUntilWritten(std::chrono::seconds(10)));
            QTRY_COMPARE(notices.size(), 1);
            QVERIFY2(notices.first().first().toString().contains(
                         "do not reach as far as the lab's server confirmed: the records end "
                         "before event 8, which the lab's server ("),
                qPrintable(notices.first().first().toString()));
        }
        QCOMPARE(recordedKinds(truncated).mid(5),
            (QStringList { "resumed", "identified", "validation: passed", "ended: passed" }));
        QCOMPARE(storedEvents(truncated).at(5).seq, 9);
        Said said = runRecordsProgram({ "sync", "--database", truncated, "--server", server });
        QCOMPARE(said.status, 0);
        QCOMPARE(serverCount(sourceOf(truncated)), 12);
        said = runRecordsProgram({ "verify", "--database", truncated, "--server", server });
        QCOMPARE(said.status, 1);
        QVERIFY2(said.out.contains("the records ended at event 5, before event 8 that the lab's "
                                   "server holds (")
                && said.out.contains("the lab's server holds events 6 to 8 of these records, "
                                     "which the file does not"),
            qPrintable(said.all()));

        // Put back from a backup: its own new events differ from the server's.
        const QString restored = m_dir.filePath(QStringLiteral("restored.sqlite"));
        const QString backup = m_dir.filePath(QStringLiteral("restored.backup"));
        const QString restoredServer = m_cluster.socketServer("bench_j");
        QVERIFY(writeRuns(restored, 2));
        QCOMPARE(runRecordsProgram({ "sync", "--database", restored, "--server", restoredServer })
                     .status,
            0);
        QVERIFY(QFile::copy(restored, backup));
        QVERIFY(writeRuns(restored, 2, 4000));
        QCOMPARE(runRecordsProgram({ "sync", "--database", restored, "--server", restoredServer })
                     .status,
            0);
        QVERIFY(QFile::remove(restored));
        QVERIFY(QFile::copy(backup, restored));
        QVERIFY(writeRuns(restored, 1, 5000));
        said = runRecordsProgram({ "sync", "--database", restored, "--server", restoredServer });
        QCOMPARE(said.status, 0);
        QVERIFY2(said.err.contains("differ from what the lab's server holds after event 8: the "
                                   "file was put back from an older copy, or changed. The file's "
                                   "events since are kept, as they are, in event 17, which goes on "
                                   "from the server's event 16."),
            qPrintable(said.all()));
        QCOMPARE(said.out, QStringLiteral("all records are on the server\n"));
        QCOMPARE(serverCount(sourceOf(restored)), 17);

        // The same records on another computer: told apart, never sent as the bench's.
        const QString copy = m_dir.filePath(QStringLiteral("copied.sqlite"));
        QVERIFY(QFile::copy(backup, copy));
        {
            Tamperer elsewhere(copy);
            QVERIFY(elsewhere.run("UPDATE identity SET computer = 'bench-elsewhere'"));
        }
        said = runRecordsProgram({ "sync", "--database", copy, "--server", restoredServer });
        QCOMPARE(said.status, 1);
        QVERIFY2(said.err.contains("were begun on the computer bench-elsewhere (records "
                     + sourceOf(copy).toHex() + "); this is " + QSysInfo::machineHostName()
                     + ": they are a copy"),
            qPrintable(said.all()));
        QVERIFY(!said.all().contains("all records are on the server"));
    }

private:
    bool openOwner()
    {
        RecordsDatabase::close(QLatin1String(owner));
        QString error;
        return openServerConnection(m_cluster.ownerServer(), QLatin1String(owner), &error);
    }

    // A bench's batch is on its way: its transaction is open on the server.
    static bool benchInTransaction(const QString &role)
    {
        QSqlQuery look(ownerDatabase());
        look.prepare(QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE usename = ? AND xact_start IS NOT NULL"));
        look.addBindValue(role);
        return look.exec() && look.next() && look.value(0).toInt() > 0;
    }

    // The tables of a database of the cluster, by name.
    QStringList tablesOf(const QString &database)
    {
        QStringList tables;
        const QString connection = QStringLiteral("test-tables");
        QString error;
        if (openServerConnection(
                m_cluster.socketServer(ownerRole(), database), connection, &error)) {
            QSqlQuery query(QSqlDatabase::database(connection));
            query.exec(QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public'"
                                      " ORDER BY tablename"));
            while (query.next())
                tables.append(query.value(0).toString());
        }
        RecordsDatabase::close(connection);
        return tables;
    }

    // A statement run by the cluster's superuser in another database.
    bool inDatabase(const QString &database, const QString &statement)
    {
        const QString connection = QStringLiteral("test-in-database");
        QString error;
        bool done = openServerConnection(
            m_cluster.socketServer(ownerRole(), database), connection, &error);
        if (done) {
            QSqlQuery query(QSqlDatabase::database(connection));
            done = query.exec(statement);
            if (!done)
                qWarning("%s", qPrintable(query.lastError().text()));
        }
        RecordsDatabase::close(connection);
        return done;
    }

    QString ownerRole() const
    {
        return parseServerAddress(m_cluster.ownerServer()).value(QStringLiteral("user"));
    }

    QTemporaryDir m_dir;
    PgCluster m_cluster;
};

QTEST_MAIN(SyncTest)
#include "tst_sync.moc"
